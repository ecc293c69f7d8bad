// A researcher with projects of every kind the Other Support report takes in, written through
// the database's own procedures, so that the same data serve every engine.
#pragma once

#include "app/DoveFixture.h"

#include <cstdint>

namespace fixture {

// Smith, Anna (PersId researcher) and Lee, Chris (other), with:
// - active     cc 100, PI Jones: Smith's two effort rows (20 Co-Investigator, 5 Consultant); the
//              title holds a backslash, braces and an e with acute accent
// - activePi   cc 101, PI Smith, Anna: Smith's effort 10 IK as PI (led and worked on)
// - pending    cc 300, PI Smith, Anna: no effort row
// - clinical   cc 400, PI Lee: Smith's effort 5+5 IK
// - closed     cc 500, status 1, PI Lee: Smith's effort 10, then 20, now 25 (two history rows),
//              Lee's 90
// - closedIk   cc 501, status 1: Smith's effort 5 IK, now 5+5 IK
// - notFunded  cc 600, status 2: Smith's effort 30, ended (history only)
// Every project: CDir 50000, TDir 250000, 7/1/2009 to 6/30/2014, source NIH, year 2009.
struct SupportProjects {
    std::int32_t researcher = -1;
    std::int32_t other = -1;
    std::int32_t active = -1;
    std::int32_t activePi = -1;
    std::int32_t pending = -1;
    std::int32_t clinical = -1;
    std::int32_t closed = -1;
    std::int32_t closedIk = -1;
    std::int32_t notFunded = -1;
};

// The active project's title.
inline const QString kEscapeTitle = QStringLiteral("Airway {remodeling} in C:\\asthma caf\u00e9 study");

SupportProjects AddSupportProjects(MyADO& ado);

} // namespace fixture
