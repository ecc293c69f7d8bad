/*
 * Turns stored change rows and export log rows into the texts a person reads, cell by cell or as a
 * whole comma-separated file. One static table maps the database's table and column names to
 * labels and to the way each value reads. A history cell first finds its table there, then its
 * field, and formats the value by the field's kind; names missing from the table fall back to the
 * stored text, so nothing is hidden. The two CSV functions run the same header and cell functions
 * through one template, which keeps files and cells in the same words.
 */
#include "ChangeHistory.h"

#include "ComplianceWatch.h"
#include "EditMerge.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace novarel {
namespace {

// How a field's stored text reads.
enum class Kind { Text, Date, GrantStatus, PersonStatus, ApprovalType, YesNo };

// Entries that leave out the kind are plain text and show their value as stored.
struct FieldInfo {
    const char* column; // lower case: PostgreSQL gives the names so, the embedded engine as declared
    const char* label;
    Kind kind = Kind::Text;
};

// The order of the fields matters: it is the order in which a whole added or deleted row is
// written out.
struct TableInfo {
    const char* table; // lower case
    const char* label;
    std::vector<FieldInfo> fields; // in the table's order
};

// The list is built on the first call and never changed afterwards, so the pointers that TableOf
// and FieldAt give into it stay valid for the rest of the run.
const std::vector<TableInfo>& Tables() {
    static const std::vector<TableInfo> tables = {
        {"projects",
         "Project",
         {{"grantid", "Grant Id"},
          {"cc", "Cost Center"},
          {"status", "Grant Status", Kind::GrantStatus},
          {"piname", "P.I. Name"},
          {"projecttitle", "Project Title"},
          {"projectstart", "Project Start", Kind::Date},
          {"projectend", "Project End", Kind::Date},
          {"tdir", "TDR"},
          {"cystart", "Current Year Start", Kind::Date},
          {"cyend", "Current Year End", Kind::Date},
          {"cdir", "CDR"},
          {"description", "Description"},
          {"overlap", "Overlap"},
          {"hs", "Human Subjects", Kind::YesNo},
          {"animals", "Vertebrate Animals", Kind::YesNo},
          {"priorityscore", "Priority Score"},
          {"percentile", "Percentile"},
          {"humanassurance", "Human Assurance"},
          {"animalassurance", "Animal Assurance"},
          {"tfa", "TFA"},
          {"drfa", "DRFA"},
          {"datesub", "Date Submitted", Kind::Date}}},
        {"grants2",
         "Grant",
         {{"grantno", "Grant No"},
          {"yrfunded", "Yr Funded"},
          {"granttitle", "Grant Title"},
          {"source", "Source"},
          {"status", "Grant Status", Kind::GrantStatus}}},
        {"approvals",
         "Approval",
         {{"projectid", "Project Id"},
          {"type", "Type", Kind::ApprovalType},
          {"assurance", "Assurance"},
          {"idno", "Number"},
          {"approvaldate", "Approval Date", Kind::Date},
          {"name", "Name"},
          {"review", "Review"}}},
        {"pers",
         "Person",
         {{"lastname", "Last Name"},
          {"firstname", "First Name"},
          {"fullname", "Full Name"},
          {"username", "User Name"},
          {"citi", "CITI Training", Kind::Date},
          {"nih", "NIH Training", Kind::Date},
          {"review", "CITI Review", Kind::Date},
          {"others", "Other Training"},
          {"status", "Status", Kind::PersonStatus}}},
        {"pe",
         "Effort",
         {{"persid", "Person Id"},
          {"projectid", "Project Id"},
          {"grantid", "Grant Id"},
          {"lastname", "Last Name"},
          {"ptime", "Percent Effort"},
          {"pposition", "Position"},
          {"start", "Start", Kind::Date},
          {"finish", "Finish", Kind::Date}}},
        {"pehistory",
         "Effort History",
         {{"persid", "Person Id"},
          {"projectid", "Project Id"},
          {"grantid", "Grant Id"},
          {"ptime", "Percent Effort"},
          {"pposition", "Position"},
          {"start", "Start", Kind::Date},
          {"enddate", "End Date", Kind::Date}}},
        {"releases",
         "Release",
         {{"projectid", "Project Id"}, {"title", "Title"}, {"releasedate", "Release Date", Kind::Date}}},
        {"subjects",
         "Subject",
         {{"lastname", "Last Name"},
          {"firstname", "First Name"},
          {"parent", "Parent"},
          {"birth", "Birth Date", Kind::Date},
          {"address", "Address"},
          {"city", "City"},
          {"state", "State"},
          {"zip", "Zip"},
          {"phone1", "Phone"},
          {"phone1type", "Phone Type"},
          {"phone2", "Phone 2"},
          {"phone2type", "Phone 2 Type"},
          {"email", "Email"},
          {"sex", "Gender"},
          {"contact", "Preferred Contact"}}},
    };
    return tables;
}

// The comparison ignores case because the two database engines may report the same name
// differently.
const TableInfo* TableOf(const QString& table) {
    for (const TableInfo& info : Tables())
        if (table.compare(QLatin1String(info.table), Qt::CaseInsensitive) == 0)
            return &info;
    // Callers take nullptr as "unknown table" and show the stored table and column names instead
    // of labels.
    return nullptr;
}

// The field's place in the table's order; the number of fields for a column the program does not
// know (a column added by the office's other tools), which then comes last.
std::size_t FieldIndex(const TableInfo* table, const QString& column) {
    // Without a table every column gets the same place, so the stable sort in WholeRowText leaves
    // them in the order they came; FieldAt still answers nullptr because it tests the table first.
    if (!table)
        return 0;
    for (std::size_t i = 0; i < table->fields.size(); ++i)
        if (column.compare(QLatin1String(table->fields[i].column), Qt::CaseInsensitive) == 0)
            return i;
    // One past the last field: it sorts behind all known columns, and FieldAt turns it into
    // nullptr.
    return table->fields.size();
}

// Text of another shape, empty text included, comes back unchanged. Only the length and the two
// dashes are tested, not whether the digits name a real day.
QString DateText(const QString& iso) {
    // "YYYY-MM-DD" as the program writes dates, month first; the day that stands for "does not
    // apply" as the forms show it.
    if (iso.size() != 10 || iso.at(4) != QLatin1Char('-') || iso.at(7) != QLatin1Char('-'))
        return iso;
    // This has to come before the rearranging below, which would show the marker day as
    // "01/01/1901".
    if (iso == QLatin1String("1901-01-01"))
        return QStringLiteral("NA");
    // "2010-01-15" gives "01" from position 5, "15" from position 8 and "2010" from the left:
    // "01/15/2010".
    return iso.mid(5, 2) + QLatin1Char('/') + iso.mid(8, 2) + QLatin1Char('/') + iso.left(4);
}

// Puts a stored value into words by its kind. A code that is not a number, or that has no name, is
// shown as stored rather than dropped.
QString ValueText(Kind kind, const QString& value) {
    // Empty text fails to parse and leaves the code at 0; the flag keeps it from being read as
    // "IRB" or "No", which is what a real 0 means.
    bool number = false;
    const int code = value.toInt(&number);
    switch (kind) {
    case Kind::Date:
        return DateText(value);
    case Kind::GrantStatus:
        return number && !GrantStatus(code).isEmpty() ? GrantStatus(code) : value;
    case Kind::PersonStatus:
        return number && !PersonStatus(code).isEmpty() ? PersonStatus(code) : value;
    case Kind::ApprovalType:
        // 0 is IRB and every other number IACUC, the same split that ApprovalSummary::Add makes.
        return !number ? value : code == 0 ? QStringLiteral("IRB") : QStringLiteral("IACUC");
    case Kind::YesNo:
        return !number ? value : code ? QStringLiteral("Yes") : QStringLiteral("No");
    case Kind::Text:
        break;
    }
    return value;
}

// The field at `index` in the table's order; nullptr for a column the program does not know.
const FieldInfo* FieldAt(const TableInfo* table, std::size_t index) {
    // The range check is what makes FieldIndex's "not found" answer, the number of fields, come
    // out as nullptr.
    return table && index < table->fields.size() ? &table->fields[index] : nullptr;
}

// A column without an entry is labelled with its own database name.
QString FieldLabel(const FieldInfo* field, const QString& column) {
    return field ? QString::fromLatin1(field->label) : column;
}

QString FieldValue(const FieldInfo* field, const QString& value) {
    return field ? ValueText(field->kind, value) : value;
}

// A whole row, kept as a JSON object of texts: "Label: value; ..." of the fields that hold
// something, in the table's order.
QString WholeRowText(const TableInfo* table, const QString& json) {
    // Text that is no JSON object parses to an empty object; the stored text is then shown as it
    // is instead of an empty cell.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    if (object.isEmpty())
        return json;
    // Each key is paired with its place in the table, because the JSON object does not keep the
    // table's order.
    std::vector<std::pair<std::size_t, QString>> fields;
    for (auto it = object.begin(); it != object.end(); ++it)
        fields.emplace_back(FieldIndex(table, it.key()), it.key());
    // Unknown columns all share the last place; a stable sort keeps them in the order the object
    // gave them.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList parts;
    for (const auto& [index, key] : fields) {
        const QJsonValue value = object.value(key);
        // Strings and numbers become text; any other JSON value, such as null, becomes empty and
        // its field is left out below.
        const QString text = value.isString()   ? value.toString()
                             : value.isDouble() ? value.toVariant().toString()
                                                : QString();
        const FieldInfo* field = FieldAt(table, index);
        if (!text.isEmpty())
            parts << FieldLabel(field, key) + QStringLiteral(": ") + FieldValue(field, text);
    }
    // An effort row with ptime "50", lastname "Smith" and finish "1901-01-01" reads "Last Name:
    // Smith; Percent Effort: 50; Finish: NA".
    return parts.join(QStringLiteral("; "));
}

// The rows in `order` under their header, as the History window shows them.
template <class Row>
QString TableCsv(int columns, QString (*header)(int), const std::vector<Row>& rows,
                 const std::vector<int>& order, QString (*cell)(const Row&, int)) {
    QStringList line;
    for (int column = 0; column < columns; ++column)
        line << header(column);
    QString out = WatchCsvLine(line);
    // Each entry must be a valid index into the rows. Rows not named in the order are left out,
    // and an empty order yields the header line alone.
    for (int index : order) {
        line.clear();
        for (int column = 0; column < columns; ++column)
            line << cell(rows[static_cast<std::size_t>(index)], column);
        out += WatchCsvLine(line);
    }
    return out;
}

// The row's label is preferred; its key stands in when the label is empty.
QString WhatText(const store::ChangeRow& row, const TableInfo* table) {
    const QString kind = table ? QString::fromLatin1(table->label) : row.table;
    return kind + QLatin1Char(' ') + (row.rowLabel.isEmpty() ? QString::number(row.rowKey) : row.rowLabel);
}

} // namespace

// The names must match HistoryColumn in number and order: the check tests against HistColumnCount,
// not against the array's length. A column outside the range gives an empty header.
QString HistoryHeader(int column) {
    static const char* const names[] = {"When", "Who", "What", "Field", "Old Value", "New Value"};
    return column >= 0 && column < HistColumnCount ? QString::fromLatin1(names[column]) : QString();
}

// The same rule holds here for ExportLogColumn and LogColumnCount.
QString ExportLogHeader(int column) {
    static const char* const names[] = {"When",         "Who",      "Cost Center", "Release",
                                        "Release Date", "Subjects", "File"};
    return column >= 0 && column < LogColumnCount ? QString::fromLatin1(names[column]) : QString();
}

// The conversion starts from the time spec the value carries, so it has to be marked as UTC. An
// invalid time gives an empty text.
QString LocalTimeText(const QDateTime& utc) {
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) : QString();
}

QString HistoryCell(const store::ChangeRow& row, int column) {
    // Time and login need no table, so they are answered before the lookup.
    if (column == HistWhen)
        return LocalTimeText(row.at);
    if (column == HistWho)
        return row.by;
    const TableInfo* table = TableOf(row.table);
    switch (column) {
    case HistWhat:
        return WhatText(row, table);
    case HistField:
        // A whole row was added or deleted, so there is no single field to name.
        if (row.action == 'I')
            return QStringLiteral("(added)");
        if (row.action == 'D')
            return QStringLiteral("(deleted)");
        return FieldLabel(FieldAt(table, FieldIndex(table, row.field)), row.field);
    case HistOld:
    case HistNew: {
        const QString& value = column == HistOld ? row.oldValue : row.newValue;
        // For anything but an update the value holds the whole row as JSON; a side without a value
        // stays blank.
        if (row.action != 'U')
            return value.isEmpty() ? QString() : WholeRowText(table, value);
        // An update holds a single field's value, and the column decides how it reads: "1" in hs
        // shows as "Yes", "2010-01-15" in approvaldate as "01/15/2010".
        return FieldValue(FieldAt(table, FieldIndex(table, row.field)), value);
    }
    default:
        return {};
    }
}

QString ExportLogCell(const store::ExportLogRow& row, int column) {
    switch (column) {
    case LogWhen:
        return LocalTimeText(row.at);
    case LogWho:
        return row.by;
    case LogCostCenter:
        // A negative cost center, like the -999 a project record starts with, stands for none and
        // shows blank.
        return row.costCenter < 0 ? QString() : TreeCostCenterText(row.costCenter);
    case LogRelease:
        return row.releaseTitle;
    case LogReleaseDate:
        return row.releaseDate;
    case LogSubjects:
        return QString::number(row.subjects);
    case LogFile:
        return row.fileName;
    default:
        return {};
    }
}

// The cell function is the one that serves single cells, so a change to HistoryCell changes the
// file too.
QString HistoryCsv(const std::vector<store::ChangeRow>& rows, const std::vector<int>& order) {
    return TableCsv(HistColumnCount, HistoryHeader, rows, order, HistoryCell);
}

QString ExportLogCsv(const std::vector<store::ExportLogRow>& rows, const std::vector<int>& order) {
    return TableCsv(LogColumnCount, ExportLogHeader, rows, order, ExportLogCell);
}

} // namespace novarel
