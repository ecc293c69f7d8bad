// One project of a researcher's Other Support report, and the choice of project kinds to report.
#pragma once

#include <QString>
#include <cstdint>

namespace novarel {

// Grant status codes that the report asks for; closed entries of either kind carry 1.
enum SupportStatus {
    SUPPORT_ACTIVE = 0,
    SUPPORT_CLOSED_FUNDED = 1,
    SUPPORT_CLOSED_NOT_FUNDED = 2,
    SUPPORT_PENDING = 3,
    SUPPORT_CLINICAL = 4,
};

class SupportEntry {
public:
    std::int32_t PersId = -1;
    std::int32_t Category = -1; // the status asked for; 1 for every closed project
    std::int32_t ProjectId = -1;
    QString Researcher; // as chosen in the report dialog
    QString PiName;
    QString Start;
    QString Finish;
    float Amount = 0; // dollars; -999 means no amount
    QString Percent;
    QString Source;
    QString Title;
    QString Description;
    QString Role;
    QString Grant;   // grant number, "-", year funded
    QString GrantNo; // the grant number alone
};

namespace report {
// What the report's current layout shows of a project beyond its entry, from the project's own
// record.
struct SupportDetails {
    float totalDirect = -999;   // all years; -999 when not given
    float totalIndirect = -999; // all years' facilities and administrative costs; -999 when not given
    QString overlap;
};
} // namespace report

// The kinds of project the report takes in.
struct SupportChoice {
    bool active = true;
    bool pending = true;
    bool closed = false;
    bool closedNotFunded = false;
    bool clinical = false;
};

} // namespace novarel
