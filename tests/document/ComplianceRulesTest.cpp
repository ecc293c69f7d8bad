// The currency rules that the tree, the compliance form and the personnel list share.
#include "document/ComplianceRules.h"

#include "guimain/QtPrinters.h"

#include <gtest/gtest.h>

using namespace novarel;

namespace {
// A fixed day keeps the limits from moving with the clock: counted back from it, exactly one, two
// and three years are 03/15/2009, 03/15/2008 and 03/15/2007.
const QDate kToday(2010, 3, 15);
}

TEST(ComplianceRules, ImageForEveryCombinationOfApprovals) {
    struct Case {
        bool hasIrb, irbExpired, hasIacuc, iacucExpired;
        int image;
    };
    // An expired approval outranks a current one of the other type: {true, true, true, false}
    // gives IMG_IRB_EXPIRED. A current IRB approval shows IMG_ALL_CURRENT with or without an IACUC
    // one, while a current IACUC approval alone has its own image.
    const Case cases[] = {
        {false, false, false, false, IMG_NO_APPROVALS}, {true, false, false, false, IMG_ALL_CURRENT},
        {true, true, false, false, IMG_IRB_EXPIRED},    {false, false, true, false, IMG_IACUC_CURRENT},
        {false, false, true, true, IMG_IACUC_EXPIRED},  {true, false, true, false, IMG_ALL_CURRENT},
        {true, true, true, false, IMG_IRB_EXPIRED},     {true, false, true, true, IMG_IACUC_EXPIRED},
        {true, true, true, true, IMG_BOTH_EXPIRED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComplianceImage(c.hasIrb, c.irbExpired, c.hasIacuc, c.iacucExpired), c.image)
            << c.hasIrb << c.irbExpired << c.hasIacuc << c.iacucExpired;
}

TEST(ComplianceRules, ApprovalsAndTrainingLapseOnTheirDay) {
    struct Case {
        const char* what;
        int type;
        const char* date;
        const char* name;
        bool current;
    };
    // The limit day itself still counts, so for type 0 03/15/2009 passes and 03/14/2009 fails. The
    // name "Exempt" lifts the limit for type 0 only, and only in that exact case. An empty date is
    // not current.
    const Case approvals[] = {
        {"IRB exactly one year", 0, "03/15/2009", "", true},
        {"IRB a year and a day", 0, "03/14/2009", "", false},
        {"IRB exempt, long past", 0, "01/01/2001", "Exempt", true},
        {"IRB exempt in lower case", 0, "01/01/2001", "exempt", false},
        {"IACUC two years", 1, "03/15/2008", "", true},
        {"IACUC three years and a day", 1, "03/14/2007", "", false},
        {"IACUC named Exempt", 1, "03/14/2007", "Exempt", false},
        {"no date", 0, "", "", false},
    };
    for (const Case& c : approvals)
        EXPECT_EQ(IsApprovalCurrent(c.type, c.date, c.name, kToday), c.current) << c.what;

    struct Training {
        const char* what;
        const char* review;
        const char* citi;
        bool current;
    };
    // One date within three years is enough, whichever column it stands in. The CITI date
    // 01/01/1901 marks the course as not applicable and passes despite its age.
    const Training trainings[] = {
        {"review within three years", "03/15/2007", "01/01/2000", true},
        {"review old, CITI recent", "01/01/2000", "06/01/2008", true},
        {"CITI not applicable", "01/01/2000", "01/01/1901", true},
        {"both old", "01/01/2000", "03/14/2007", false},
        {"both empty", "", "", false},
    };
    for (const Training& t : trainings)
        EXPECT_EQ(IsTrainingCurrent(t.review, t.citi, kToday), t.current) << t.what;
}

TEST(ComplianceRules, SummaryFoldsAProjectsApprovals) {
    ApprovalSummary summary;
    EXPECT_EQ(summary.Image(), IMG_NO_APPROVALS);
    // Add accumulates, so each expected image depends on the calls before it.
    summary.Add(1, "03/15/2008", kToday);
    EXPECT_EQ(summary.Image(), IMG_IACUC_CURRENT);
    summary.Add(0, "03/14/2009", kToday);
    EXPECT_EQ(summary.Image(), IMG_IRB_EXPIRED);
    // An empty date counts as an expired approval, not a missing one, and it outweighs the current
    // IACUC approval added first.
    summary.Add(1, "", kToday);
    EXPECT_EQ(summary.Image(), IMG_BOTH_EXPIRED);
}

TEST(ComplianceRules, ADateTypedWithoutLeadingZerosIsReadAsTheDateItNames) {
    // By character position "1/15/2010" would read as the 5th of January, "3-5-2009" as March 0.
    const QDate today(2011, 1, 10);
    EXPECT_TRUE(IsApprovalCurrent(0, "1/15/2010", "", today));
    EXPECT_TRUE(IsApprovalCurrent(0, "01/15/2010", "", today));
    EXPECT_FALSE(IsApprovalCurrent(0, "1/9/2010", "", today));
    // Backslashes separate the parts as slashes do. January 10, 2008 is exactly three years before
    // today, the last day on which a type 1 approval is current.
    EXPECT_TRUE(IsApprovalCurrent(1, "1\\10\\2008", "", today));
    ApprovalSummary summary;
    summary.Add(0, "1/15/2010", today);
    EXPECT_EQ(summary.Image(), IMG_ALL_CURRENT);
}
