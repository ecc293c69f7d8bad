// The compliance watch: every approval and every person's training, across the institution, that
// has lapsed or lapses within a number of days. It is worked out from what the program has already
// read (each project's approvals as the tree reads them, and the person table), by the rule that
// draws the icons, so a row the watch lists is exactly a row whose icon shows not current.
#pragma once

#include "CPersonRec.h"
#include "ComplianceRules.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace novarel {

// One approval of a project as the watch keeps it.
struct WatchApprovalSource {
    std::int32_t type = 0; // 0 IRB, otherwise IACUC
    QString date;
    QString name;
};

// One project as the tree read it, with its approvals.
struct WatchProject {
    std::int32_t projectId = -1;
    float costCenter = 0;
    std::int32_t status = -1;
    QString title;
    QString piName;
    std::vector<WatchApprovalSource> approvals;
    // The tree shows the whole project current (its last approval read is named "Exempt"): none
    // of its approvals is listed.
    bool exempt = false;
};

struct WatchApproval {
    std::int32_t projectId = -1;
    float costCenter = 0;
    std::int32_t status = -1;
    QString title;
    std::int32_t type = 0;
    QString date;
    Lapse lapse;
};

struct WatchTraining {
    std::int32_t persId = -1;
    QString fullName;
    TrainingLapse training;
    QString projects; // cost centers of the projects the person leads, "5021, 5133"
};

struct WatchOptions {
    int days = 60;                      // lapsing within this many days from today
    std::optional<std::int32_t> status; // only projects of this grant status (and their leaders)
    std::optional<std::int32_t> type;   // only IRB (0) or only IACUC (1) approvals
};

struct WatchList {
    std::vector<WatchApproval> approvals; // most lapsed first; rows without a date before all
    std::vector<WatchTraining> training;
};

// How many listed rows have lapsed, and how many are still current but lapse within the days.
struct WatchCounts {
    int expired = 0;
    int due = 0;
    int overCommitted = 0; // people whose efforts add up to more than the Effort tab's threshold
};

inline constexpr int kWatchDaysDefault = 60;

// "IRB" or "IACUC".
QString ApprovalTypeText(std::int32_t type);
// "CITI Review" or "CITI".
QString TrainingText(const TrainingLapse& training);
// The last current day as "MM/DD/YYYY"; empty when there is none.
QString LastDayText(const Lapse& lapse);
// Days left as a number; empty when the row has no date.
QString DaysLeftText(const Lapse& lapse, QDate today);
// A cost center as the tree shows it: whole numbers without decimals, else one decimal.
QString TreeCostCenterText(float costCenter);

// The watch over the projects (by grant status) and the person table. Persons of status 1
// (inactive) are left out: they work on nothing.
WatchList ComputeWatch(const std::map<std::int32_t, std::vector<WatchProject>>& projects,
                       const std::map<std::int32_t, CPersonRec>& persons, const WatchOptions& options,
                       QDate today);

WatchCounts CountWatch(const WatchList& watch, QDate today);
// "12 expired · 30 due in 60 days", and " · 3 over-committed" when there are such people
QString WatchSummaryText(const WatchCounts& counts, int days);

// One line of a watch table as comma-separated text: fields quoted where needed, formula-like
// texts neutralised, CR LF at the end.
QString WatchCsvLine(const QStringList& fields);

// The two tables as comma-separated text, header line first, CR LF line ends, fields quoted and
// formula-like texts neutralised as in the subject export.
QString WatchApprovalsCsv(const std::vector<WatchApproval>& rows, QDate today);
QString WatchTrainingCsv(const std::vector<WatchTraining>& rows, QDate today);

} // namespace novarel
