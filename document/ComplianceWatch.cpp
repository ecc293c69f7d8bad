/*
 * Builds the list of lapsed and soon lapsing approvals and trainings from records already in
 * memory, and turns it into counts, a summary line and CSV text. ComputeWatch makes one pass over
 * the projects, collecting approvals and noting who leads what, and then one over the persons,
 * which relies on those notes. Listed decides which rows enter and SortDays orders them. Today's
 * date is passed in throughout, so the list, its counts and its CSV agree only when they get the
 * same day.
 */
#include "ComplianceWatch.h"

#include "SubjectExport.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace novarel {
namespace {

// Sort key: rows without a date come first, then by days left; a row that never lapses is never
// listed.
qint64 SortDays(const Lapse& lapse, QDate today) {
    // The smallest possible key puts undated rows ahead of even the longest lapsed one. A lapse of
    // kind Never would get the same key, so the sort relies on Listed having dropped those rows
    // first.
    return lapse.DaysLeft(today).value_or(std::numeric_limits<qint64>::min());
}

bool Listed(const Lapse& lapse, QDate today, int days) {
    if (lapse.kind == Lapse::Never)
        return false;
    if (lapse.kind == Lapse::NoDate)
        return true;
    // Only kind On gets here, and it has a day count to dereference. With days at 60, a row with
    // 60 days left is listed and one with 61 is not; lapsed rows have negative counts and pass as
    // well.
    return *lapse.DaysLeft(today) <= days;
}

} // namespace

QString WatchCsvLine(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out << CsvField(NeutraliseFormula(f));
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString DaysLeftText(const Lapse& lapse, QDate today) {
    const std::optional<qint64> days = lapse.DaysLeft(today);
    return days ? QString::number(*days) : QString();
}

QString LastDayText(const Lapse& lapse) {
    return lapse.kind == Lapse::On ? lapse.lastDay.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

QString ApprovalTypeText(std::int32_t type) {
    return type == 0 ? QStringLiteral("IRB") : QStringLiteral("IACUC");
}

QString TrainingText(const TrainingLapse& training) {
    return training.which == TrainingLapse::Review ? QStringLiteral("CITI Review") : QStringLiteral("CITI");
}

QString TreeCostCenterText(float costCenter) {
    const double cc = costCenter;
    // 5021.0 has no fraction and prints as "5021", while 5021.5 prints as "5021.5".
    return QString::asprintf(cc - std::trunc(cc) == 0.0 ? "%.0f" : "%.1f", cc);
}

WatchList ComputeWatch(const std::map<std::int32_t, std::vector<WatchProject>>& projects,
                       const std::map<std::int32_t, CPersonRec>& persons, const WatchOptions& options,
                       QDate today) {
    WatchList watch;
    // Who leads which projects, by the name as the projects give it; names that differ only in
    // letter case are joined below, once per name rather than once per project.
    std::unordered_map<QString, std::vector<float>> led;
    for (const auto& [status, list] : projects) {
        const bool statusShown = !options.status || *options.status == status;
        for (const WatchProject& project : list) {
            if (!statusShown)
                continue;
            // The leader is noted before the exemption and the type filter are looked at, so a
            // project with no listed approval still counts among the person's projects. Projects
            // of other statuses were skipped above, which is what lets the person pass use this
            // map as its status filter.
            led[project.piName].push_back(project.costCenter);
            if (project.exempt)
                continue;
            for (const WatchApprovalSource& a : project.approvals) {
                // Types are compared only as zero or not zero, so a filter of 1 lets through every
                // type that counts as IACUC.
                if (options.type && (a.type == 0) != (*options.type == 0))
                    continue;
                const Lapse lapse = ApprovalLapse(a.type, a.date, a.name);
                if (!Listed(lapse, today, options.days))
                    continue;
                watch.approvals.push_back(
                    {project.projectId, project.costCenter, status, project.title, a.type, a.date, lapse});
            }
        }
    }
    // Holds pointers to the cost center lists inside the first map, so that map must not be
    // changed or destroyed while this one is in use.
    std::unordered_map<QString, std::vector<const std::vector<float>*>> ledFolded;
    for (const auto& [name, costCenters] : led)
        ledFolded[name.trimmed().toCaseFolded()].push_back(&costCenters);
    // Being stable, the sort leaves rows with equal days in the order they were read: by status,
    // then by position in that status's list.
    std::stable_sort(watch.approvals.begin(), watch.approvals.end(),
                     [today](const WatchApproval& a, const WatchApproval& b) {
                         return SortDays(a.lapse, today) < SortDays(b.lapse, today);
                     });

    for (const auto& [id, person] : persons) {
        if (person.Status == 1)
            continue;
        // The name must be trimmed and folded exactly as the keys were, or people whose name
        // differs only in case or outer spaces would lose their projects.
        const auto leads = ledFolded.find(person.FullName.trimmed().toCaseFolded());
        // Without a status filter, people who lead nothing stay in and get an empty project text.
        // The approval type filter has no effect on training.
        if (options.status && leads == ledFolded.end())
            continue; // the filter asks for the people of one status's projects
        TrainingLapse training = TrainingLapseOf(person.Review, person.CITI);
        if (!Listed(training.lapse, today, options.days))
            continue;
        std::vector<float> ledCostCenters;
        if (leads != ledFolded.end())
            for (const std::vector<float>* list : leads->second)
                ledCostCenters.insert(ledCostCenters.end(), list->begin(), list->end());
        // Sorted as numbers, because the lists come from several statuses and spellings of the
        // name. Equal cost centers are kept, one for each project.
        std::sort(ledCostCenters.begin(), ledCostCenters.end());
        QStringList costCenters;
        for (const float cc : ledCostCenters)
            costCenters << TreeCostCenterText(cc);
        watch.training.push_back(
            {id, person.FullName, std::move(training), costCenters.join(QStringLiteral(", "))});
    }
    std::stable_sort(watch.training.begin(), watch.training.end(),
                     [today](const WatchTraining& a, const WatchTraining& b) {
                         return SortDays(a.training.lapse, today) < SortDays(b.training.lapse, today);
                     });
    return watch;
}

WatchCounts CountWatch(const WatchList& watch, QDate today) {
    WatchCounts counts;
    // Picks the counter by reference and raises it. A row whose last day is today is still current
    // and counts as due; a row without a date counts as expired.
    const auto count = [&](const Lapse& lapse) { ++(lapse.IsCurrent(today) ? counts.due : counts.expired); };
    for (const WatchApproval& a : watch.approvals)
        count(a.lapse);
    for (const WatchTraining& t : watch.training)
        count(t.training.lapse);
    return counts;
}

QString WatchSummaryText(const WatchCounts& counts, int days) {
    QString text =
        QStringLiteral("%1 expired \u00b7 %2 due in %3 days").arg(counts.expired).arg(counts.due).arg(days);
    // CountWatch leaves this number at 0, so the third part appears only when the caller has
    // filled it in.
    if (counts.overCommitted > 0)
        text += QStringLiteral(" \u00b7 %1 over-committed").arg(counts.overCommitted);
    return text;
}

QString WatchApprovalsCsv(const std::vector<WatchApproval>& rows, QDate today) {
    QString out = WatchCsvLine({QStringLiteral("Cost Center"), QStringLiteral("Title"),
                                QStringLiteral("Type"), QStringLiteral("Approved"),
                                QStringLiteral("Current Until"), QStringLiteral("Days Left")});
    // The order of the values must match the header line above, since nothing else ties a value to
    // its column. With no rows the result is the header alone.
    for (const WatchApproval& a : rows)
        out += WatchCsvLine({TreeCostCenterText(a.costCenter), a.title, ApprovalTypeText(a.type), a.date,
                             LastDayText(a.lapse), DaysLeftText(a.lapse, today)});
    return out;
}

QString WatchTrainingCsv(const std::vector<WatchTraining>& rows, QDate today) {
    QString out = WatchCsvLine({QStringLiteral("Person"), QStringLiteral("Training"), QStringLiteral("Date"),
                                QStringLiteral("Current Until"), QStringLiteral("Days Left"),
                                QStringLiteral("Projects")});
    for (const WatchTraining& t : rows)
        out +=
            WatchCsvLine({t.fullName, TrainingText(t.training), t.training.date,
                          LastDayText(t.training.lapse), DaysLeftText(t.training.lapse, today), t.projects});
    return out;
}

} // namespace novarel
