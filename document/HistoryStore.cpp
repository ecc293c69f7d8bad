/*
 * Reads the change history of a project or a person and the log of exports into plain rows, and
 * adds entries to that log. The two histories share one loader and differ only in the procedure
 * and the name of its id parameter. Each read gives Failed when its procedure does not run and
 * otherwise walks the rows to the end, so a history without changes is Found with an empty vector,
 * not NoRow.
 */
#include "HistoryStore.h"

#include "DbCall.h"

namespace novarel::store {
namespace {

// "YYYY-MM-DD HH:MM:SS.SSS" in UTC, as both engines give it; read by hand, since a history of tens
// of thousands of rows is read at once and a parse by format costs many times more. Invalid when
// the text is not in that form.
QDateTime UtcTime(const QString& text) {
    // Gives -1 for a character that is no digit or lies past the end, so a short text is refused
    // instead of read out of range. For "07" the value goes 0, 0 * 10 + 0, 0 * 10 + 7 = 7.
    const auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const QChar c = i < text.size() ? text.at(i) : QChar();
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // Milliseconds may be missing: "2024-03-05 14:07:09" has 19 characters, fewer than 23, and
    // counts as the whole second.
    const int ms = text.size() >= 23 ? number(20, 3) : 0;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || ms < 0)
        return {};
    // Digits alone do not make a date: month 13 gets this far, gives an invalid QDate and with it
    // an invalid QDateTime.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

Loaded<std::vector<ChangeRow>> LoadChanges(MyADO& ado, const char* procedure, const char* param,
                                           std::int32_t id) {
    DbCall call(ado);
    call.Int(param, id);
    if (!call.Run(procedure))
        return Loaded<std::vector<ChangeRow>>::Failed();
    std::vector<ChangeRow> rows;
    // The rows keep the order of the procedure, and nothing is sorted here.
    for (; call.HasRow(); call.Next()) {
        ChangeRow row;
        row.at = UtcTime(call.Text("ChangedAt"));
        row.by = call.Text("ChangedBy");
        const QString action = call.Text("Action");
        // at(0) needs at least one character, so an empty action becomes '?', a value beside 'I',
        // 'U' and 'D' that readers of the row can meet.
        row.action = action.isEmpty() ? '?' : action.at(0).toLatin1();
        row.table = call.Text("TableName");
        row.rowKey = call.Int("RowKey");
        row.rowLabel = call.Text("RowLabel");
        row.field = call.Text("Field");
        row.oldValue = call.Text("OldValue");
        row.newValue = call.Text("NewValue");
        rows.push_back(std::move(row));
    }
    return Loaded<std::vector<ChangeRow>>::Found(std::move(rows));
}

} // namespace

Loaded<std::vector<ChangeRow>> LoadProjectHistory(MyADO& ado, std::int32_t projectId) {
    return LoadChanges(ado, kProjectHistory, "@ProjectId", projectId);
}

Loaded<std::vector<ChangeRow>> LoadPersonHistory(MyADO& ado, std::int32_t persId) {
    return LoadChanges(ado, kPersonHistory, "@PersId", persId);
}

bool LogExport(MyADO& ado, std::int32_t projectId, const QString& releaseTitle, const QString& releaseDate,
               std::int32_t subjects, const QString& fileName) {
    DbCall call(ado);
    // Parameters travel by position, so this chain has to keep the order in which the procedure
    // takes them.
    call.Int("@ProjectId", projectId)
        .Text("@Name", releaseTitle)
        .Text("@Date", releaseDate)
        .Int("@Subjects", subjects)
        .Text("@FileName", fileName);
    return call.Run(kLogExport);
}

Loaded<std::vector<ExportLogRow>> LoadExportLog(MyADO& ado) {
    DbCall call(ado);
    if (!call.Run(kExportLog))
        return Loaded<std::vector<ExportLogRow>>::Failed();
    std::vector<ExportLogRow> rows;
    for (; call.HasRow(); call.Next()) {
        ExportLogRow row;
        row.at = UtcTime(call.Text("ExportedAt"));
        row.by = call.Text("ExportedBy");
        row.projectId = call.Int("ProjectId");
        row.costCenter = call.Float("CC");
        row.releaseTitle = call.Text("ReleaseTitle");
        row.releaseDate = call.Text("ReleaseDate");
        row.subjects = call.Int("Subjects");
        row.fileName = call.Text("FileName");
        rows.push_back(std::move(row));
    }
    return Loaded<std::vector<ExportLogRow>>::Found(std::move(rows));
}

} // namespace novarel::store
