// The demo data as the program's project tree shows it: the compliance icon of every project,
// computed by the document's own rule, in every state and in believable shares.
#include "DoveFixture.h"
#include "document/CDoc.h"
#include "document/ComplianceRules.h"

#include <gtest/gtest.h>
#include <map>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>

using namespace novarel;
using novarel::db::Dbms;

namespace {

class DemoIcons : public ::testing::TestWithParam<Dbms> {};

TEST_P(DemoIcons, TreeShowsEveryApprovalStateMostlyCurrent) {
    novarel::test::DoveDatabase db(GetParam());
    novarel::db::DemoOptions options;
    // With 400 projects the limits below are whole numbers: 1% is 4 projects, 10% is 40 and 40% is
    // 160.
    options.projects = 400;
    options.today = {2010, 3, 15};
    {
        // The block ends the generator's session before the document opens its own connection.
        novarel::db::DoveSession session;
        session.SignIn(db.Server(), db.Admin(), db.AdminPassword(), db.Database(), "sign in");
        novarel::db::DemoGenerator::Fill(session, GetParam(), options);
    }

    CDoc doc;
    std::vector<std::string> reports;
    novarel::test::CollectReports(doc.m_ADO, reports, "PostgreSQL Unicode");
    ASSERT_EQ(doc.m_ADO.SetDataSource(db.Server(), db.Admin(), db.AdminPassword(), db.Database()), 1);
    std::map<int, int> images;
    int total = 0;
    for (int status = 0; status <= 5; ++status)
        for (const TreeProject& project : doc.FillStatusNode(status, QDate(2010, 3, 15))) {
            // The map starts a missing image at 0, so an icon that never occurs fails the limits
            // below with a count of 0.
            ++images[project.image];
            ++total;
        }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
    // Each project must appear under exactly one of the six statuses. One lost or listed twice
    // would change the total.
    ASSERT_EQ(total, options.projects);
    for (int image : {IMG_ALL_CURRENT, IMG_IRB_EXPIRED, IMG_IACUC_CURRENT, IMG_IACUC_EXPIRED,
                      IMG_BOTH_EXPIRED, IMG_NO_APPROVALS})
        EXPECT_GE(images[image], total / 100) << "image " << image;
    // For 400 projects: more than 200 current, 40 to 160 expired and 20 to 120 without approvals.
    const int current = images[IMG_ALL_CURRENT] + images[IMG_IACUC_CURRENT];
    const int expired = images[IMG_IRB_EXPIRED] + images[IMG_IACUC_EXPIRED] + images[IMG_BOTH_EXPIRED];
    EXPECT_GT(current, total / 2);
    EXPECT_GE(expired, total / 10);
    EXPECT_LE(expired, total * 2 / 5);
    EXPECT_GE(images[IMG_NO_APPROVALS], total / 20);
    EXPECT_LE(images[IMG_NO_APPROVALS], total * 3 / 10);
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoIcons, ::testing::Values(Dbms::Embedded, Dbms::PostgreSql),
                         [](const auto& info) { return novarel::test::EngineName(info.param); });

} // namespace
