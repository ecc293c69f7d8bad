// Find Project: the dialog, and the flow that saves the current project and loads the one asked for.
#include "dialogs/FindProject.h"

#include "app/DoveFixture.h"
#include "dialogs/CFindProjectDlg.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::test;

TEST(FindProjectDlg, AsksForACostCenterOrAnIrbNumberWithOnlyAnOkButton) {
    CFindProjectDlg dlg;
    EXPECT_EQ(dlg.objectName(), "CFindProjectDlg");
    EXPECT_EQ(dlg.windowTitle(), "Find Project");
    EXPECT_EQ(Child<QLabel>(dlg, "orLabel").text(), "or");
    const auto buttons = Child<QDialogButtonBox>(dlg, "buttonBox").buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(Child<QDialogButtonBox>(dlg, "buttonBox").standardButton(buttons[0]), QDialogButtonBox::Ok);

    // The cost center is set before the dialog is shown and is not touched again, so its later
    // value proves that typing an IRB number leaves it alone.
    dlg.SetCostCenter("5021");
    dlg.show();
    EXPECT_EQ(Child<QLineEdit>(dlg, "costCenterEdit").text(), "5021");
    EXPECT_EQ(Child<QLineEdit>(dlg, "irbIdNoEdit").text(), "");
    Type(dlg, "irbIdNoEdit", "09-123");
    Press(dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.CostCenter(), "5021");
    EXPECT_EQ(dlg.IrbIdNo(), "09-123");
}

// Escape is sent to the edit field, which leaves the key unhandled, so it travels up to the
// dialog.
TEST(FindProjectDlg, EscapeAndTheCloseBoxCancel) {
    for (bool escape : {true, false}) {
        CFindProjectDlg dlg;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        Type(dlg, "costCenterEdit", "812");
        if (escape)
            QTest::keyClick(&Child<QLineEdit>(dlg, "costCenterEdit"), Qt::Key_Escape);
        else
            dlg.close();
        // This check carries the weight: Rejected is also the value a QDialog's result has before
        // it is ever closed.
        EXPECT_FALSE(dlg.isVisible()) << escape;
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << escape;
    }
}

namespace {
// Two sessions share one database. The test prepares and inspects data through admin, while the
// flow runs on the document's own session. Only the latter is traced, so the test's own queries
// never appear in calls.
class FindProjectFlow : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        a = fixture::AddProject(admin, {812.0f, 0, "Smith, Anna", "Airway inflammation"});
        b = fixture::AddProject(admin, {913.0f, 3, "Jones, Bea", "Sleep and memory"});
        fixture::AddApproval(admin, b, 0, "09-123", "1/15/2010");
        doc.m_ADO.SetDataSource(dove.server, dove.user, dove.password, "Dove");
        ASSERT_EQ(doc.m_ADO.IsConnected(), 1);
        // Starts from the session's current options, so that only the trace changes.
        auto options = vellumox::GetOptions(doc.m_ADO);
        options.trace = [this](const std::string& command, std::size_t) { calls.push_back(command); };
        vellumox::SetOptions(doc.m_ADO, options);
        // The document's map from cost center to project id is filled by hand here.
        doc.m_CostCenters[812.0f] = a;
        doc.m_CostCenters[913.0f] = b;
    }

    // Runs Find Project with the person typing into the two fields and pressing OK (or Escape).
    void Find(const QString& costCenter, const QString& irb, bool ok = true) {
        platform::ScopedDialogScript script;
        // The script must be in place before FindProject runs, because the dialog opens and closes
        // inside that call.
        script->When("CFindProjectDlg", [&](QDialog& dlg) {
            Type(dlg, "costCenterEdit", costCenter);
            Type(dlg, "irbIdNoEdit", irb);
            if (ok)
                Press(dlg, QDialogButtonBox::Ok);
            else
                QTest::keyClick(&Child<QLineEdit>(dlg, "irbIdNoEdit"), Qt::Key_Escape);
        });
        // Cleared right before the flow, so that earlier work, such as a test loading a project,
        // does not count as part of it.
        calls.clear();
        FindProject(doc, nullptr);
        EXPECT_EQ(script->Opened(), QStringList{"CFindProjectDlg"});
        EXPECT_TRUE(script->LeftOpen().isEmpty());
    }

    // rfind with position 0 tests for a prefix: "uspUpdateProject" counts as a write,
    // "uspLoadProject" does not.
    bool Wrote() const {
        for (const std::string& c : calls)
            if (c.rfind("uspWrite", 0) == 0 || c.rfind("uspUpdate", 0) == 0)
                return true;
        return false;
    }

    fixture::Dove dove;
    MyADO admin;
    std::int32_t a = -1, b = -1;
    CDoc doc;
    std::vector<std::string> calls;
};
} // namespace

TEST_F(FindProjectFlow, LoadsByCostCenterThenByIrbNumberWhichDecides) {
    struct Case {
        const char* costCenter;
        const char* irb;
        std::int32_t* shown; // nullptr: nothing loaded
    };
    // Spaces around a cost center are ignored, and the beginning of an IRB number is enough:
    // "09-12" finds "09-123". An IRB number that matches nothing leaves the project found by cost
    // center loaded, as in 913 with "no-such".
    const Case cases[] = {
        {"812", "", &a},        {" 913 ", "", &b},     {"", "09-12", &b},
        {"812", "09-123", &b}, // both: the IRB number runs last
        {"913", "no-such", &b}, {"0", "", nullptr},    {"", "", nullptr},
        {"abc", "", nullptr},   {"4711", "", nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty, unmodified project. Otherwise the project of the case
        // before could pass for a result, or be saved.
        doc.m_Project.Reset();
        doc.m_bNewProject = 1;
        doc.m_bModified = 0;
        Find(c.costCenter, c.irb);
        EXPECT_EQ(doc.m_Project.ProjectId, c.shown ? *c.shown : -1) << c.costCenter << " / " << c.irb;
        EXPECT_FALSE(Wrote()) << c.costCenter; // nothing was edited: nothing to save
        // The project id alone would not show a load that ended with nothing, so the trace is
        // checked as well.
        const bool loaded = std::count(calls.begin(), calls.end(), "uspLoadProject") > 0;
        EXPECT_EQ(loaded, c.shown != nullptr) << c.costCenter << " / " << c.irb;
    }
}

TEST_F(FindProjectFlow, BothFieldsEmptyStillSaveAndCancelSavesNothing) {
    ASSERT_EQ(doc.LoadProject(812.0f), 1);
    // The title and the modified flag are set by hand, as no form is involved here.
    doc.m_Project.ProjectTitle = "Airway inflammation, revised";
    doc.m_bModified = 1;

    Find("913", "", false); // cancelled
    EXPECT_FALSE(Wrote());
    // Cancelling runs no command at all, and the edit stays in memory, still marked as unsaved.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(doc.m_Project.ProjectId, a);
    EXPECT_EQ(doc.m_bModified, 1);

    // OK with nothing to search for still saves: exactly one update, the same project stays
    // loaded, and the flag is cleared.
    Find("", "");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "uspUpdateProject"), 1);
    // Read through the admin session, which shows that the title reached the database and not just
    // the document.
    EXPECT_EQ(fixture::Query(admin,
                             "SELECT ProjectTitle AS v FROM projects WHERE ProjectId = " + std::to_string(a)),
              "Airway inflammation, revised");
    EXPECT_EQ(doc.m_Project.ProjectId, a);
    EXPECT_EQ(doc.m_bModified, 0);
}

TEST(FindProjectDlg, Screenshot) {
    CFindProjectDlg dlg;
    dlg.SetCostCenter("5021");
    dlg.show();
    // Gives the event loop time to lay out and paint the dialog before it is measured and
    // captured.
    QTest::qWait(20);
    EXPECT_EQ(novarel::test::LayoutFaults(dlg), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(dlg, "find_project"));
}
