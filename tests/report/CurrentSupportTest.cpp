// The current layout of Other Support: what a researcher's gathered entries and their projects'
// records become (active then pending, closed left out, in kind, an effort that cannot be read,
// overlaps, amounts with indirect costs, budget years), on both engines against one golden text;
// and the budget years and month-year dates alone.
#include "report/CurrentSupport.h"

#include "SupportFixture.h"
#include "app/StoreTest.h"
#include "guimain/QtPrinters.h"
#include "report/SupportStore.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace novarel;

namespace {

QString Golden(const char* name) {
    QFile file(qEnvironmentVariable("NOVAREL_SOURCE_DIR") + "/tests/report/golden/" + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("no golden file ") + name);
    return QString::fromUtf8(file.readAll());
}

TEST(CurrentSupportDates, BudgetYearsRunTwelveMonthsFromTheStartAndTheLastOneToTheEnd) {
    struct Case {
        const char* start;
        const char* end;
        double percent;
        std::vector<std::string> years; // "from-to:person-months"
    };
    const Case cases[] = {
        {"07/01/2009", "06/30/2011", 25, {"07/2009-06/2010:3.0", "07/2010-06/2011:3.0"}},
        // The last year is as long as the project still runs: three months.
        {"07/01/2009", "09/30/2010", 50, {"07/2009-06/2010:6.0", "07/2010-09/2010:1.5"}},
        // Half a month at the end counts as half.
        {"1/1/2026", "1/15/2026", 100, {"01/2026-01/2026:0.5"}},
        {"07/01/2009", "07/01/2009", 100, {"07/2009-07/2009:0.0"}},
        {"07/01/2011", "06/30/2010", 25, {}}, // ends before it starts
        {"", "06/30/2010", 25, {}},
        {"07/01/2009", "NA", 25, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> years;
        for (const report::BudgetYear& y : report::BudgetYears(c.start, c.end, c.percent))
            years.push_back(QStringLiteral("%1-%2:%3")
                                .arg(y.from, y.to)
                                .arg(QString::number(y.personMonths, 'f', 1))
                                .toStdString());
        EXPECT_EQ(years, c.years) << c.start << " to " << c.end;
    }
    EXPECT_EQ(report::MonthYear("07/01/2009"), "07/2009");
    EXPECT_EQ(report::MonthYear("7/1/2009"), "07/2009");
    EXPECT_EQ(report::MonthYear(""), "");
    EXPECT_EQ(report::MonthYear("01/01/1901x"), "");
}

class CurrentSupport : public fixture::StoreTest {};

TEST_P(CurrentSupport, AResearchersProjectsComeOutAsTheGoldenText) {
    const auto p = fixture::AddSupportProjects(ado);
    // Beside the report's usual fixture: an overlap on two projects, indirect costs on one and no
    // amounts at all on another, an effort nobody can read and one of "5 IK".
    fixture::Query(ado, "UPDATE projects SET Overlap = 'Shares the asthma cohort with HL000101; aims do not "
                        "overlap.', TFA = 125000 WHERE ProjectId = " +
                            std::to_string(p.active));
    fixture::Query(ado, "UPDATE projects SET Overlap = 'Aim 2 would overlap Sleep and memory; effort "
                        "will be cut if both are funded.', TDir = NULL, CDir = NULL WHERE ProjectId = " +
                            std::to_string(p.pending));
    const auto unclear =
        fixture::AddProject(ado, {102.0f, 0, "Ng, Tam", "Effort to be decided", "P30 HL000102"});
    fixture::AddEffort(ado, unclear, p.researcher, "Smith", "TBD", "Consultant");
    const auto consult =
        fixture::AddProject(ado, {103.0f, 0, "Ng, Tam", "In-kind consultation", "R03 HL000103"});
    fixture::AddEffort(ado, consult, p.researcher, "Smith", "5 IK", "Consultant");

    const auto entries =
        store::GatherSupport(ado, p.researcher, "Smith, Anna", {true, true, true, true, true});
    ASSERT_TRUE(reports.empty()) << reports.front();
    const auto details = store::ReadSupportDetails(ado, entries);
    ASSERT_TRUE(details.Ok());
    // Read once per current or pending project; closed ones are not read again.
    EXPECT_EQ(details->size(), 6u);
    EXPECT_FALSE(details->contains(p.closed));

    const auto support = report::BuildCurrentSupport(
        "Smith, Anna", entries, *details, "Riverside Medical Research Institute", QDate(2026, 12, 17));
    EXPECT_EQ(report::CurrentSupportText(report::CurrentSupportBlocks(support)),
              Golden("current_support.txt"));
}

TEST_P(CurrentSupport, AFailedReadOfAProjectSaysSo) {
    const auto p = fixture::AddSupportProjects(ado);
    const auto entries = store::GatherSupport(ado, p.researcher, "Smith, Anna", {});
    ASSERT_FALSE(entries.empty());
    BreakProcedure("uspLoadProject");
    EXPECT_TRUE(store::ReadSupportDetails(ado, entries).IsFailed());
}

NOVAREL_ON_BOTH_ENGINES(CurrentSupport);

} // namespace
