// The compliance watch worked out on a fixed day from projects and people held in memory, as the
// tree build and the person table leave them.
#include "document/ComplianceWatch.h"

#include "guimain/QtPrinters.h"

#include <gtest/gtest.h>

using namespace novarel;

namespace {
const QDate kToday(2010, 3, 15);

struct ApprovalCase {
    const char* what;
    int type;
    const char* date;
    const char* name;
    std::optional<qint64> days; // listed with these days left; none: not listed at 60 days
    bool listed;
};
// Project 5021 (Active, led by Smith), one approval per case.
const ApprovalCase kApprovals[] = {
    {"IRB exactly one year", 0, "03/15/2009", "", 0, true},
    {"IRB a year and a day", 0, "03/14/2009", "", -1, true},
    {"IRB lapsing in 30 days", 0, "04/14/2009", "", 30, true},
    {"IRB lapsing in 61 days", 0, "05/15/2009", "", std::nullopt, false},
    {"IRB exempt, long past", 0, "01/01/2001", "Exempt", std::nullopt, false},
    {"IRB without a date", 0, "", "", std::nullopt, true},
    {"IACUC exactly three years", 1, "03/15/2007", "", 0, true},
    {"IACUC three years and a day", 1, "03/14/2007", "", -1, true},
    {"IACUC named Exempt", 1, "03/14/2007", "Exempt", -1, true},
    {"IACUC two years", 1, "03/15/2008", "", std::nullopt, false},
    {"IRB typed without padding", 0, "4/1/2009", "", 17, true},
};

std::map<std::int32_t, std::vector<WatchProject>> Projects() {
    WatchProject smith{11, 5021, 0, "Airway, inflammation", "Smith, Anna", {}};
    for (const ApprovalCase& c : kApprovals)
        smith.approvals.push_back({c.type, c.date, c.name});
    WatchProject jones{12, 7000.5f, 1, "=HYPERLINK(\"x\")", "Jones, Bea", {{1, "01/10/2007", ""}}};
    WatchProject lee{13, 812, 0, "Sleep", "SMITH, anna", {{0, "03/10/2009", ""}}};
    return {{0, {smith, lee}}, {1, {jones}}};
}

CPersonRec Person(std::int32_t id, const char* last, const char* first, const char* review, const char* citi,
                  int status = 0) {
    CPersonRec p;
    p.PersId = id;
    p.LastName = last;
    p.FirstName = first;
    p.FullName = QStringLiteral("%1, %2").arg(last, first);
    p.Review = review;
    p.CITI = citi;
    p.Status = status;
    return p;
}

std::map<std::int32_t, CPersonRec> Persons() {
    const CPersonRec people[] = {
        Person(1, "Smith", "Anna", "03/15/2007", "01/01/2000"),  // review exactly three years: 0
        Person(2, "Jones", "Bea", "01/01/2000", "03/14/2007"),   // CITI governs, a day past: -1
        Person(3, "Na", "Nell", "", "01/01/1901"),               // not applicable: never lapses
        Person(4, "Old", "Otto", "01/01/2000", "01/01/2000", 1), // inactive: left out
        Person(5, "Blank", "Bo", "", ""),                        // no date: lapsed
        Person(6, "Fresh", "Fay", "03/01/2010", "03/01/2010"),   // current for years
        Person(7, "Soon", "Sam", "04/20/2007", "01/01/2005"),    // review lapses in 36 days
    };
    std::map<std::int32_t, CPersonRec> map;
    for (const CPersonRec& p : people)
        map[p.PersId] = p;
    return map;
}

const WatchApproval* Find(const WatchList& watch, const QString& date, int type) {
    for (const WatchApproval& a : watch.approvals)
        if (a.date == date && a.type == type && a.projectId == 11)
            return &a;
    return nullptr;
}
} // namespace

TEST(ComplianceWatch, ListsWhatLapsesWithinTheDaysOnTheIconsBoundary) {
    const WatchList watch = ComputeWatch(Projects(), {}, WatchOptions{}, kToday);
    for (const ApprovalCase& c : kApprovals) {
        const WatchApproval* row = Find(watch, c.date, c.type);
        ASSERT_EQ(row != nullptr, c.listed) << c.what;
        if (row) {
            EXPECT_EQ(row->lapse.DaysLeft(kToday), c.days) << c.what;
            // The watch's lapsed rows are exactly the rows whose icon shows not current.
            EXPECT_EQ(row->lapse.IsCurrent(kToday), IsApprovalCurrent(c.type, c.date, c.name, kToday))
                << c.what;
        }
        if (!c.listed) {
            EXPECT_TRUE(IsApprovalCurrent(c.type, c.date, c.name, kToday)) << c.what << " is not current";
        }
    }
    // A row without a date comes first, then by days left.
    ASSERT_FALSE(watch.approvals.empty());
    EXPECT_EQ(watch.approvals.front().lapse.kind, Lapse::NoDate);
    for (std::size_t i = 2; i < watch.approvals.size(); ++i)
        EXPECT_LE(*watch.approvals[i - 1].lapse.DaysLeft(kToday), *watch.approvals[i].lapse.DaysLeft(kToday));
}

TEST(ComplianceWatch, LapsedRowsAreListedWhateverTheDaysAndDueRowsWithinThem) {
    // Counted by hand from the fixture on 03/15/2010. Lapsed: the IRB a year and a day, the IRB
    // without a date, the IACUC three years and a day, the IACUC named Exempt (only an IRB can be
    // exempt), Jones's IACUC of 01/10/2007 and Lee's IRB of 03/10/2009. Current but listed when the
    // days reach them: 0 days left (the IRB of exactly one year, the IACUC of exactly three), 17,
    // 30, 61 and 365 (the IACUC of two years).
    struct Case {
        int days;
        int lapsed;
        int due;
    };
    const Case cases[] = {{0, 6, 2}, {7, 6, 2}, {16, 6, 2}, {17, 6, 3}, {60, 6, 4}, {61, 6, 5}, {400, 6, 6}};
    for (const Case& c : cases) {
        WatchOptions options;
        options.days = c.days;
        const WatchCounts counts = CountWatch(ComputeWatch(Projects(), {}, options, kToday), kToday);
        EXPECT_EQ(counts.expired, c.lapsed) << c.days << " days";
        EXPECT_EQ(counts.due, c.due) << c.days << " days";
    }
}

TEST(ComplianceWatch, AProjectTheTreeShowsExemptListsNoneOfItsApprovals) {
    auto projects = Projects();
    WatchProject& smith = projects[0][0];
    smith.exempt = true;
    const WatchList watch = ComputeWatch(projects, Persons(), WatchOptions{}, kToday);
    for (const WatchApproval& a : watch.approvals)
        EXPECT_NE(a.projectId, smith.projectId) << a.date.toStdString();
    EXPECT_EQ(CountWatch(watch, kToday).expired, 2 + 2); // Jones's and Lee's approvals; two people
    // Its leader's training is still watched, with the project among the ones led.
    bool annaListed = false;
    for (const WatchTraining& t : watch.training)
        if (t.fullName == "Smith, Anna") {
            annaListed = true;
            EXPECT_EQ(t.projects, "812, 5021");
        }
    EXPECT_TRUE(annaListed);
}

TEST(ComplianceWatch, FewerDaysListFewerRows) {
    WatchOptions options;
    const WatchList sixty = ComputeWatch(Projects(), Persons(), options, kToday);
    options.days = 7;
    const WatchList seven = ComputeWatch(Projects(), Persons(), options, kToday);
    EXPECT_TRUE(Find(sixty, "04/14/2009", 0));
    EXPECT_FALSE(Find(seven, "04/14/2009", 0)) << "30 days left is beyond 7";
    EXPECT_TRUE(Find(seven, "03/15/2009", 0)) << "lapses today";
    const WatchCounts counts = CountWatch(seven, kToday);
    EXPECT_EQ(WatchSummaryText(counts, 7),
              QStringLiteral("%1 expired \u00b7 %2 due in 7 days").arg(counts.expired).arg(counts.due));
    // Lapsed: no-date IRB, IRB -1, IACUC -1 (twice), Jones's IACUC, Lee's IRB; Jones's and Blank's
    // training. Due within 7 days: the IRB and the IACUC lapsing today, Smith's review.
    EXPECT_EQ(counts.expired, 8);
    EXPECT_EQ(counts.due, 3);
}

TEST(ComplianceWatch, TrainingByTheLaterOfReviewAndCiti) {
    const WatchList watch = ComputeWatch(Projects(), Persons(), WatchOptions{}, kToday);
    std::map<QString, const WatchTraining*> byName;
    for (const WatchTraining& t : watch.training)
        byName[t.fullName] = &t;
    struct Case {
        const char* name;
        bool listed;
        const char* training;
        std::optional<qint64> days;
    };
    const Case cases[] = {
        {"Smith, Anna", true, "CITI Review", 0},   {"Jones, Bea", true, "CITI", -1},
        {"Na, Nell", false, "", std::nullopt},     {"Old, Otto", false, "", std::nullopt},
        {"Blank, Bo", true, "CITI", std::nullopt}, {"Fresh, Fay", false, "", std::nullopt},
        {"Soon, Sam", true, "CITI Review", 36},
    };
    for (const Case& c : cases) {
        const auto found = byName.find(c.name);
        ASSERT_EQ(found != byName.end(), c.listed) << c.name;
        if (!c.listed)
            continue;
        EXPECT_EQ(TrainingText(found->second->training), c.training) << c.name;
        EXPECT_EQ(found->second->training.lapse.DaysLeft(kToday), c.days) << c.name;
    }
    // The projects a person leads, by name whatever its letter case.
    EXPECT_EQ(byName.at("Smith, Anna")->projects, "812, 5021");
    EXPECT_EQ(byName.at("Jones, Bea")->projects, "7000.5");
    EXPECT_EQ(byName.at("Blank, Bo")->projects, "");
    EXPECT_EQ(watch.training.front().fullName, "Blank, Bo") << "no date comes first";
}

TEST(ComplianceWatch, FiltersByStatusAndByKind) {
    WatchOptions options;
    options.status = 1;
    WatchList watch = ComputeWatch(Projects(), Persons(), options, kToday);
    ASSERT_EQ(watch.approvals.size(), 1u);
    EXPECT_EQ(watch.approvals[0].projectId, 12);
    ASSERT_EQ(watch.training.size(), 1u) << "only the people leading a project of the status";
    EXPECT_EQ(watch.training[0].fullName, "Jones, Bea");

    options = {};
    options.type = 1;
    watch = ComputeWatch(Projects(), Persons(), options, kToday);
    EXPECT_FALSE(watch.approvals.empty());
    for (const WatchApproval& a : watch.approvals)
        EXPECT_EQ(a.type, 1);
    options.type = 0;
    watch = ComputeWatch(Projects(), Persons(), options, kToday);
    for (const WatchApproval& a : watch.approvals)
        EXPECT_EQ(a.type, 0);
}

TEST(ComplianceWatch, CsvQuotesAndNeutralisesLikeTheSubjectExport) {
    WatchOptions options;
    options.status = 1;
    const WatchList watch = ComputeWatch(Projects(), Persons(), options, kToday);
    EXPECT_EQ(WatchApprovalsCsv(watch.approvals, kToday),
              "Cost Center,Title,Type,Approved,Current Until,Days Left\r\n"
              "7000.5,\"'=HYPERLINK(\"\"x\"\")\",IACUC,01/10/2007,01/10/2010,-64\r\n");
    options = {};
    const WatchList all = ComputeWatch(Projects(), Persons(), options, kToday);
    const QString training = WatchTrainingCsv(all.training, kToday);
    EXPECT_TRUE(training.startsWith("Person,Training,Date,Current Until,Days Left,Projects\r\n"));
    EXPECT_TRUE(training.contains("\"Blank, Bo\",CITI,,,,\r\n")) << training.toStdString();
    EXPECT_TRUE(training.contains("\"Smith, Anna\",CITI Review,03/15/2007,03/15/2010,0,\"812, 5021\"\r\n"))
        << training.toStdString();
}
