// The tree read two ways on the same data, on both engines: one uspGetTreebyStatus per status, and
// one uspGetCCbyStatus per status with one uspGetCertApprovalbyProjectId per project. Every item,
// icon, flag, cost-center entry and watch row must be the same; a database without the one call per
// status is read the older way, without a word to the person.
#include "app/StoreTest.h"
#include "document/CDoc.h"
#include "document/ComplianceRules.h"
#include "document/ProjectStore.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <novarel_db/SqlSources.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

const QDate kToday(2010, 3, 15);
// The tree's status nodes, in the order it fills them.
const std::int32_t kStatuses[] = {0, 4, 3, 1, 2, 5};

struct Approval {
    int type;
    const char* date;
    const char* name;
};
// Projects whose icon turns on one rule each, beside the demo's believable mix. Approvals are
// written in the order given, which is not always the order they are read in (by date).
struct Case {
    float cc;
    int status;
    const char* pi;
    std::vector<Approval> approvals;
    QString text; // as the tree shows it
    int image;    // on kToday
    bool exempt;  // the last approval read is named "Exempt"
};
const Case kCases[] = {
    {990001, 0, "Smith, Anna", {{0, "3/15/2009", ""}}, "990001 -- Smith, Anna", IMG_ALL_CURRENT, false},
    {990002, 0, "Smith, Anna", {{0, "3/14/2009", ""}}, "990002 -- Smith, Anna", IMG_IRB_EXPIRED, false},
    {990003, 0, "Lee, Chris", {{0, "1/1/2001", "Exempt"}}, "990003 -- Lee, Chris", IMG_ALL_CURRENT, true},
    // Read right after an exempt project: nothing of that one carries over.
    {990004, 0, "Lee, Chris", {}, "990004 -- Lee, Chris", IMG_NO_APPROVALS, false},
    // Written last but dated first: "Exempt" is not the last row read.
    {990005,
     4,
     "Okafor, Ngozi",
     {{0, "2/1/2010", ""}, {0, "1/1/2001", "Exempt"}},
     "990005 -- Okafor, Ngozi",
     IMG_IRB_EXPIRED,
     false},
    {990006,
     4,
     "Okafor, Ngozi",
     {{0, "1/1/2001", "exempt"}},
     "990006 -- Okafor, Ngozi",
     IMG_IRB_EXPIRED,
     false},
    // An approval without a date is read last.
    {990007,
     3,
     "Müller, Jörg",
     {{1, "", "Exempt"}, {0, "1/1/2001", ""}},
     "990007 -- Müller, Jörg",
     IMG_ALL_CURRENT,
     true},
    {990008,
     3,
     "100% Effort, Al",
     {{1, "3/15/2007", ""}},
     "990008 -- 100% Effort, Al",
     IMG_IACUC_CURRENT,
     false},
    {990009,
     1,
     "Jones, Bea",
     {{1, "3/14/2007", ""}, {0, "3/1/2010", ""}},
     "990009 -- Jones, Bea",
     IMG_IACUC_EXPIRED,
     false},
    {990010,
     2,
     "Jones, Bea",
     {{1, "3/14/2007", ""}, {0, "3/1/2009", ""}},
     "990010 -- Jones, Bea",
     IMG_BOTH_EXPIRED,
     false},
    {990011.37f,
     5,
     "Ng, Tam",
     {{1, "3/1/2010", ""}, {0, "3/1/2010", ""}},
     "990011.4 -- Ng, Tam",
     IMG_ALL_CURRENT,
     false},
    // Two projects of one cost center: the table keeps the one read last (the newer).
    {990012, 5, "Old, Otto", {}, "990012 -- Old, Otto", IMG_NO_APPROVALS, false},
    {990012, 5, "New, Nia", {{0, "3/1/2010", ""}}, "990012 -- New, Nia", IMG_ALL_CURRENT, false},
};

// Everything one build gives: the items of every status node in order, the cost-center table and
// the watch, each row as one line of text so that a difference shows where it is.
struct Build {
    std::vector<std::string> items;
    std::map<float, std::int32_t> costCenters;
    std::vector<std::string> watch;
    int statusCalls = 0, approvalCalls = 0, treeCalls = 0;
    std::vector<std::string> reports;
};

std::string Line(const TreeProject& p, std::int32_t status) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(status)
        .arg(p.projectId)
        .arg(static_cast<double>(p.costCenter), 0, 'g', 9)
        .arg(p.text)
        .arg(p.image)
        .arg(p.flags)
        .arg(p.piName, p.title)
        .toStdString();
}

std::string Line(const WatchApproval& a) {
    return QStringLiteral("approval|%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(a.projectId)
        .arg(static_cast<double>(a.costCenter), 0, 'g', 9)
        .arg(a.status)
        .arg(a.title)
        .arg(a.type)
        .arg(a.date)
        .arg(a.lapse.kind)
        .arg(a.lapse.lastDay.toString(Qt::ISODate))
        .toStdString();
}

std::string Line(const WatchTraining& t) {
    return QStringLiteral("training|%1|%2|%3|%4|%5|%6|%7")
        .arg(t.persId)
        .arg(t.fullName)
        .arg(t.training.which)
        .arg(t.training.date)
        .arg(t.training.lapse.kind)
        .arg(t.training.lapse.lastDay.toString(Qt::ISODate), t.projects)
        .toStdString();
}

class TreeRead : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        fixture::FillDemo(dove, 150, kToday);
        for (const Case& c : kCases) {
            const auto id =
                fixture::AddProject(ado, {c.cc, c.status, c.pi, QStringLiteral("Study %1").arg(c.pi)});
            for (const Approval& a : c.approvals)
                fixture::AddApproval(ado, id, a.type, QStringLiteral("P-%1").arg(id), a.date, a.name);
        }
        ASSERT_TRUE(reports.empty()) << reports.front();
    }

    // Signs in a document and builds the tree as the program does (one read snapshot for the build).
    Build BuildTree(bool perProject) {
        Build build;
        CDoc doc;
        auto options = vellumox::GetOptions(doc.m_ADO);
        options.odbcDriver = "PostgreSQL Unicode";
        options.reporter = [&](const std::string& text) { build.reports.push_back(text); };
        options.trace = [&](const std::string& command, std::size_t) {
            build.statusCalls += command == "uspGetCCbyStatus";
            build.approvalCalls += command == "uspGetCertApprovalbyProjectId";
            build.treeCalls += command == store::kTreeOfStatus;
        };
        vellumox::SetOptions(doc.m_ADO, options);
        EXPECT_TRUE(doc.SignIn(QString::fromStdString(dove.server), QString::fromStdString(dove.user),
                               QString::fromStdString(dove.password)));
        doc.ReadTreePerProject(perProject);
        doc.LoadPersonTable();
        {
            CDoc::TreeRead read(doc);
            for (const std::int32_t status : kStatuses)
                for (const TreeProject& project : doc.FillStatusNode(status, kToday))
                    build.items.push_back(Line(project, status));
        }
        build.costCenters.insert(doc.m_CostCenters.begin(), doc.m_CostCenters.end());
        const WatchList watch = doc.Watch({3650, std::nullopt, std::nullopt}, kToday);
        for (const WatchApproval& a : watch.approvals)
            build.watch.push_back(Line(a));
        for (const WatchTraining& t : watch.training)
            build.watch.push_back(Line(t));
        return build;
    }

    // Takes the one call per status out of the database, as a database made before it lacks it.
    void DropTreeOfStatus() {
        if (GetParam() == fixture::Engine::Embedded)
            fixture::Query(ado, "DELETE FROM vx_procedure WHERE name = 'uspGetTreebyStatus'");
        else
            novarel::test::RunPgSql("DROP FUNCTION uspgettreebystatus(integer)", "Dove");
    }

    std::size_t Projects() {
        return static_cast<std::size_t>(fixture::Query(ado, "SELECT count(*) AS v FROM projects").toInt());
    }
};

TEST_P(TreeRead, OneCallPerStatusBuildsTheSameTreeCostCentersAndWatchAsOneCallPerProject) {
    const Build byStatus = BuildTree(false);
    const Build perProject = BuildTree(true);
    ASSERT_TRUE(byStatus.reports.empty()) << byStatus.reports.front();
    ASSERT_TRUE(perProject.reports.empty()) << perProject.reports.front();
    EXPECT_EQ(byStatus.treeCalls, 6);
    EXPECT_EQ(byStatus.statusCalls + byStatus.approvalCalls, 0);
    EXPECT_EQ(perProject.treeCalls, 0);
    EXPECT_EQ(perProject.statusCalls, 6);
    EXPECT_EQ(static_cast<std::size_t>(perProject.approvalCalls), Projects());

    ASSERT_EQ(byStatus.items.size(), Projects());
    EXPECT_EQ(byStatus.items, perProject.items);
    EXPECT_EQ(byStatus.costCenters, perProject.costCenters);
    EXPECT_GT(byStatus.watch.size(), 20u); // the demo's lapsed and lapsing approvals and training
    EXPECT_EQ(byStatus.watch, perProject.watch);

    // The cases' items as written out by hand, in the order their status nodes show them.
    std::vector<std::string> expected, shown;
    for (const std::int32_t status : kStatuses)
        for (const Case& c : kCases)
            if (c.status == status)
                expected.push_back(QStringLiteral("%1|%2|%3|%4")
                                       .arg(status)
                                       .arg(c.text)
                                       .arg(c.image)
                                       .arg(c.exempt)
                                       .toStdString());
    for (const std::string& item : byStatus.items) {
        const QStringList parts = QString::fromStdString(item).split('|');
        if (parts[3].startsWith(QStringLiteral("9900")))
            shown.push_back(QStringLiteral("%1|%2|%3|%4")
                                .arg(parts[0], parts[3], parts[4])
                                .arg((parts[5].toInt() & ExemptLast) != 0)
                                .toStdString());
    }
    EXPECT_EQ(shown, expected);
    // The newer of two projects on one cost center is the one the table finds.
    const std::int32_t newer =
        fixture::Query(ado, "SELECT max(ProjectId) AS v FROM projects WHERE CC = 990012").toInt();
    EXPECT_EQ(byStatus.costCenters.at(990012.0f), newer);
}

TEST_P(TreeRead, ADatabaseWithoutTheOneCallPerStatusIsReadProjectByProjectWithoutAWord) {
    const Build before = BuildTree(false);
    ASSERT_EQ(before.treeCalls, 6);
    DropTreeOfStatus();

    const Build without = BuildTree(false);
    EXPECT_TRUE(without.reports.empty()) << without.reports.front();
    EXPECT_EQ(without.treeCalls, 0);
    EXPECT_EQ(without.statusCalls, 6);
    EXPECT_EQ(static_cast<std::size_t>(without.approvalCalls), Projects());
    EXPECT_EQ(without.items, before.items);
    EXPECT_EQ(without.costCenters, before.costCenters);
    EXPECT_EQ(without.watch, before.watch);

    // Brought up to date, the next session reads by status again.
    if (GetParam() == fixture::Engine::Embedded) {
        for (const novarel::db::ProcedureSource& p :
             novarel::db::ParseProcedureSource(novarel::db::EmbeddedProceduresSql()))
            if (p.name == store::kTreeOfStatus) {
                ado.BindStringParam("@name", p.name);
                ado.BindStringParam("@params", p.params.front());
                ado.BindStringParam("@body", p.body);
                ASSERT_EQ(ado.RunTextQuery("INSERT INTO vx_procedure (name, params, body) VALUES (?, ?, ?)"),
                          1);
                ado.RemoveParams();
            }
    } else {
        for (const std::string& statement : novarel::db::SplitSqlScript(novarel::db::PostgresReadsSql()))
            novarel::test::RunPgSql(statement, "Dove");
    }
    const Build after = BuildTree(false);
    EXPECT_TRUE(after.reports.empty()) << after.reports.front();
    EXPECT_EQ(after.treeCalls, 6);
    EXPECT_EQ(after.items, before.items);
}

NOVAREL_ON_BOTH_ENGINES(TreeRead);

} // namespace
