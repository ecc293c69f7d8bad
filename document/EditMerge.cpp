/*
 * Merges two edits of the same record, field by field, against the version both started from. Each
 * record type has a table of Field entries that know how to show, compare and copy one member, and
 * the generic Merge and Take walk that table. Merge takes over what only the other side changed
 * and lists real clashes, keeping the user's value for them. TakeTheirs may then be called on that
 * result to settle all the clashes the other way. A member absent from the table is not compared
 * and stays as the user has it.
 */
#include "EditMerge.h"

#include "ProjectStore.h"
#include "fields/FieldRules.h"

#include <QDate>
#include <functional>

namespace novarel {
namespace {

// How one field of a record is read, compared and copied.
template <class Record> struct Field {
    // Serves both as the label shown and as the key by which Take finds the field again, so
    // captions must be unique within a table.
    const char* caption;
    std::function<QString(const Record&)> show;
    std::function<bool(const Record&, const Record&)> same;
    std::function<void(const Record& from, Record& to)> take;
};

// A date written either way ("7/1/2009", "07-01-2009") is one date: a form that only rewrote its
// shape has not changed it.
QDate DateOf(const QString& text) {
    // The first format that gives a valid date wins. Text that fits neither, an empty one
    // included, gives an invalid date, which the caller has to check for.
    for (const char* format : {"M/d/yyyy", "M-d-yyyy"})
        if (const QDate date = QDate::fromString(text.trimmed(), QLatin1String(format)); date.isValid())
            return date;
    return {};
}

// Compares the text exactly, so a change of case or an added space counts as an edit.
template <class Record> Field<Record> Text(const char* caption, QString Record::*member) {
    return {caption, [member](const Record& r) { return r.*member; },
            [member](const Record& a, const Record& b) { return a.*member == b.*member; },
            [member](const Record& from, Record& to) { to.*member = from.*member; }};
}

template <class Record> Field<Record> Date(const char* caption, QString Record::*member) {
    return {caption, [member](const Record& r) { return r.*member; },
            [member](const Record& a, const Record& b) {
                const QDate x = DateOf(a.*member), y = DateOf(b.*member);
                // Dates are compared as dates only when both can be read; otherwise the trimmed
                // texts decide, so two empty fields are equal and an empty one differs from a
                // filled one. Copying takes the text as written, without bringing it to one shape.
                return x.isValid() && y.isValid() ? x == y : (a.*member).trimmed() == (b.*member).trimmed();
            },
            [member](const Record& from, Record& to) { to.*member = from.*member; }};
}

// The stored numbers are compared, not their formatted text, so formatting affects only what a
// conflict shows.
template <class Record> Field<Record> Money(const char* caption, float Record::*member) {
    return {caption, [member](const Record& r) { return fields::FormatMoney(r.*member); },
            [member](const Record& a, const Record& b) { return a.*member == b.*member; },
            [member](const Record& from, Record& to) { to.*member = from.*member; }};
}

// The code is what gets compared and copied; its name is only for display. Two different codes
// therefore still differ when both have an empty name.
template <class Record>
Field<Record> Choice(const char* caption, std::int32_t Record::*member,
                     std::function<QString(std::int32_t)> name) {
    return {caption, [member, name](const Record& r) { return name(r.*member); },
            [member](const Record& a, const Record& b) { return a.*member == b.*member; },
            [member](const Record& from, Record& to) { to.*member = from.*member; }};
}

QString YesNo(std::int32_t checked) {
    return checked ? QStringLiteral("checked") : QStringLiteral("not checked");
}

// An empty description is saved as the placeholder text: the two are one value.
Field<CProjectRec> Description() {
    // The placeholder stands in only for the comparison. Showing and copying use the description
    // as it is, so an empty one stays empty in the merged record.
    auto value = [](const CProjectRec& r) {
        return r.Description.isEmpty() ? QString::fromLatin1(store::kNoDescription) : r.Description;
    };
    return {"Description", [](const CProjectRec& r) { return r.Description; },
            [value](const CProjectRec& a, const CProjectRec& b) { return value(a) == value(b); },
            [](const CProjectRec& from, CProjectRec& to) { to.Description = from.Description; }};
}

const std::vector<Field<CProjectRec>>& ProjectFields() {
    using R = CProjectRec;
    // Built once, on the first call, and then shared. The order here is the order in which taken
    // fields and conflicts are reported.
    static const std::vector<Field<R>> fields = {
        Money<R>("Cost Center", &R::CostCenter),
        Choice<R>("Grant Status", &R::Status, GrantStatus),
        Text<R>("P.I. Name", &R::PIName),
        Text<R>("Grant No", &R::GrantNo),
        Choice<R>("Grant", &R::GrantId, [](std::int32_t id) { return QString::number(id); }),
        Text<R>("Yr Funded", &R::YrFunded),
        Date<R>("Date Submitted", &R::DateSub),
        Text<R>("Source", &R::Source),
        Text<R>("Grant Title", &R::GrantTitle),
        Text<R>("Project Title", &R::ProjectTitle),
        Choice<R>("Human Subjects", &R::HumanSubjects, YesNo),
        Choice<R>("Vertebrate Animals", &R::Animals, YesNo),
        Date<R>("Project Date", &R::ProjectStart),
        Date<R>("Project Date To", &R::ProjectEnd),
        Money<R>("TDR", &R::TDR),
        Money<R>("TFA", &R::TFA),
        Date<R>("Current Year", &R::CYStart),
        Date<R>("Current Year To", &R::CYEnd),
        Money<R>("CDR", &R::CDR),
        Money<R>("DRFA", &R::DRFA),
        Description(),
        Text<R>("Overlap", &R::Overlap),
        Text<R>("Priority Score", &R::PriorityScore),
        Text<R>("Percentile", &R::Percentile),
        Text<R>("Human Assurance", &R::HumanAssurance),
        Text<R>("Animal Assurance", &R::AnimalAssurance),
    };
    return fields;
}

const std::vector<Field<CPersonRec>>& PersonFields() {
    using R = CPersonRec;
    // FullName is left out because it is derived from the two name fields; MergePerson and
    // TakeTheirs rebuild it.
    static const std::vector<Field<R>> fields = {
        Text<R>("User Name", &R::UserName), Choice<R>("Status", &R::Status, PersonStatus),
        Text<R>("Last Name", &R::LastName), Text<R>("First Name", &R::FirstName),
        Date<R>("CITI Training", &R::CITI), Date<R>("CITI Review", &R::Review),
        Date<R>("NIH Training", &R::NIH),   Text<R>("Other Training", &R::Others),
    };
    return fields;
}

template <class Record>
MergeResult<Record> Merge(const std::vector<Field<Record>>& fields, const Record& base, const Record& mine,
                          const Record& theirs) {
    // Starting from the user's record means that a field only they changed needs no step of its
    // own.
    MergeResult<Record> result{mine, {}, {}};
    for (const Field<Record>& field : fields) {
        const bool mineChanged = !field.same(base, mine);
        const bool theirsChanged = !field.same(base, theirs);
        // Suppose the base is "A". If only theirs became "B", "B" is taken. If both became "B",
        // nothing is reported. If mine is "C" and theirs "B", it is a conflict and the merged
        // record keeps "C".
        if (!theirsChanged)
            continue;
        if (!mineChanged) {
            field.take(theirs, result.merged);
            result.taken << QString::fromLatin1(field.caption);
        } else if (!field.same(mine, theirs)) {
            result.conflicts.push_back(
                {QString::fromLatin1(field.caption), field.show(theirs), field.show(mine)});
        }
    }
    return result;
}

template <class Record>
void Take(const std::vector<Field<Record>>& fields, MergeResult<Record>& merge, const Record& theirs) {
    // Copies only the fields in conflict and leaves the conflict list as it was. The record passed
    // must be the one that was merged, or the copied values would not be those the conflicts show.
    for (const FieldConflict& conflict : merge.conflicts)
        for (const Field<Record>& field : fields)
            if (conflict.field == QLatin1String(field.caption))
                field.take(theirs, merge.merged);
}

} // namespace

MergeResult<CProjectRec> MergeProject(const CProjectRec& base, const CProjectRec& mine,
                                      const CProjectRec& theirs) {
    return Merge(ProjectFields(), base, mine, theirs);
}

void TakeTheirs(MergeResult<CProjectRec>& merge, const CProjectRec& theirs) {
    Take(ProjectFields(), merge, theirs);
}

MergeResult<CPersonRec> MergePerson(const CPersonRec& base, const CPersonRec& mine,
                                    const CPersonRec& theirs) {
    MergeResult<CPersonRec> result = Merge(PersonFields(), base, mine, theirs);
    // The last name may come from one side and the first name from the other, so neither side's
    // full name can be relied on to fit.
    result.merged.FullName = QStringLiteral("%1, %2").arg(result.merged.LastName, result.merged.FirstName);
    return result;
}

void TakeTheirs(MergeResult<CPersonRec>& merge, const CPersonRec& theirs) {
    Take(PersonFields(), merge, theirs);
    // Settling the conflicts may have replaced either name, so the full name is built again.
    merge.merged.FullName = QStringLiteral("%1, %2").arg(merge.merged.LastName, merge.merged.FirstName);
}

QString GrantStatus(std::int32_t status) {
    static const char* const names[] = {"Active",  "Closed-Funded", "Closed-Not Funded",
                                        "Pending", "Clinical",      "Completed"};
    // The range check comes before the indexing, and its limit must grow with the array. An
    // unknown code gives an empty text.
    return status >= 0 && status < 6 ? QString::fromLatin1(names[status]) : QString();
}

QString PersonStatus(std::int32_t status) {
    static const char* const names[] = {"Active", "Inactive", "Active - No Password", "Administrator"};
    // Codes run from 0 to 3 in the order of the names, so a name inserted in the middle would
    // relabel the codes after it.
    return status >= 0 && status < 4 ? QString::fromLatin1(names[status]) : QString();
}

} // namespace novarel
