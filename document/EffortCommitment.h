// How much of a person's time their projects take. Percent effort is free text ("25", "5 IK",
// "5+5", "10%"): one rule reads it, a person's rows add up to their commitment on current (Active
// and Clinical) and pending projects, and the people whose total is over a threshold are listed.
#pragma once

#include "CPersonRec.h"
#include "EffortStore.h"

#include <QString>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace novarel {

// One percent-effort text as read.
struct EffortReading {
    bool readable = false;
    double percent = 0;  // the time, the parts of a sum added; 0 when unreadable
    bool inKind = false; // a note "IK" (in kind) after the number: the time counts all the same
};

// A number, optionally followed by "%"; several such joined by "+" read as their sum; a note of
// letters after the last one, or after a "+" (such as "IK", in kind: "5 IK", "5+IK"), keeps the
// time. Anything else, an empty text among it, is unreadable: never taken as 0.
EffortReading ReadEffort(const QString& text);

inline double PersonMonths(double percent) {
    return percent * 12.0 / 100.0;
}
// "25 %", "12.5 %": one decimal only where there is one.
QString PercentText(double percent);
// "3.0": person-months with one decimal.
QString MonthsText(double percent);

enum class CommitmentKind { Current, Pending, None };
// Active (0) and Clinical (4) projects are current, Pending (3) pending; the rest take no time.
CommitmentKind KindOfStatus(std::int32_t status);

// A project as the commitment needs it, by project id.
struct CommitmentProject {
    float costCenter = 0;
    std::int32_t status = -1;
    QString title;
};
using CommitmentProjects = std::unordered_map<std::int32_t, CommitmentProject>;

// One effort row of a person on a current or pending project.
struct CommitmentShare {
    std::int32_t projectId = -1;
    float costCenter = 0;
    CommitmentKind kind = CommitmentKind::None;
    QString title;
    QString text; // as written
    EffortReading reading;
};

struct Commitment {
    std::vector<CommitmentShare> shares; // current ones first, then pending, each by cost center
    double current = 0;                  // percent on current projects
    double pending = 0;                  // percent on pending projects
    int unreadable = 0;                  // rows whose text could not be read
    double Total(bool withPending) const { return current + (withPending ? pending : 0); }
};

// A person's current effort rows (the full column set) against the projects the tree read. Rows on
// projects of another status, or on none the tree knows, take no time.
Commitment ComputeCommitment(const std::vector<store::EffortRow>& rows, const CommitmentProjects& projects);

// True when the total is above the threshold (exactly the threshold is not).
bool OverCommitted(double total, double threshold);

struct EffortWatchOptions {
    double threshold = 100;
    bool withPending = false;
};
inline constexpr double kEffortThresholdDefault = 100;

struct WatchEffort {
    std::int32_t persId = -1;
    QString fullName;
    double total = 0;
    Commitment commitment;
};

// Everyone whose effort rows add up to more than the threshold, highest total first (then by
// name). Inactive persons (status 1) are left out, as in the watch's training list.
std::vector<WatchEffort>
ComputeEffortWatch(const std::map<std::int32_t, std::vector<store::EffortRow>>& efforts,
                   const std::map<std::int32_t, CPersonRec>& persons, const CommitmentProjects& projects,
                   const EffortWatchOptions& options);

// One share as the lists show it: "6001: 5 % IK", "6100: TBD (unreadable)", "300: 20 % (pending)".
QString ShareText(const CommitmentShare& share);
// The shares joined by "; " ("5021: 60 %; 5133: 45 %"); pending ones only when asked.
QString SharesText(const Commitment& commitment, bool withPending);

// The Effort table as comma-separated text, header line first.
QString WatchEffortCsv(const std::vector<WatchEffort>& rows, bool withPending);

} // namespace novarel
