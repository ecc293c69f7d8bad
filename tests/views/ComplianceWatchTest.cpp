// The compliance watch pane and the tree's find-as-you-type in the main window, on a fixture
// database and a fixed day.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "dialogs/CStaffDlg.h"
#include "dialogs/Staff.h"
#include "document/CDoc.h"
#include "guimain/FileSizeLimit.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/Clock.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "platform/ScriptedFileDialogs.h"
#include "platform/Settings.h"
#include "views/CMainFrame.h"
#include "views/CViewComplianceWatch.h"
#include "views/CViewFormCompliance.h"
#include "views/CViewTreeProject.h"
#include "views/TreeImages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using test::Child;

namespace {
// Runs the whole main window against a small embedded database and checks what the compliance
// watch, its status bar summary and the tree filter show. The fixture writes its rows through a
// separate admin session, signs the program in and records the database commands sent from then
// on. The tests then drive the widgets by mouse and keyboard and compare the table texts with day
// counts worked out from this date. The watch recomputes from the event loop after a tree build or
// an icon update, so a test must let events run before it reads the tables. Two more tests start
// the program themselves, one for pictures on demo data and one for the tree's column width.
const QDate kToday(2011, 1, 10);

// One signed-in program per test, with three projects and three trained people whose dates fall
// just before or after kToday. The helpers read the widgets as text, so a test states its
// expectations as the strings a person would see.
class WatchTest : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        // The braces hold cost center, status, investigator and title. Status 0 is the tree's
        // first status node; project 100 below has status 4, which the watch calls Clinical.
        const auto smith = fixture::AddProject(admin, {812, 0, "Smith, Anna", "Airway inflammation"});
        // Type 0 is an IRB approval, which runs one year, and type 1 an IACUC approval, which runs
        // three. So 01/09/2010 ends on 01/09/2011, one day before kToday, and 02/01/2008 ends on
        // 02/01/2011, 22 days after it.
        fixture::AddApproval(admin, smith, 0, "IRB-OLD", "01/09/2010"); // a day past its year
        fixture::AddApproval(admin, smith, 1, "AN-SOON", "02/01/2008"); // 22 days left
        const auto jones = fixture::AddProject(admin, {913, 0, "Jones, Bea", "Sleep and memory"});
        fixture::AddApproval(admin, jones, 0, "IRB-NEW", "06/01/2010"); // 142 days left
        // By its date alone this one would be years past; it is here to show that an exempt
        // approval stays off the list.
        fixture::AddApproval(admin, jones, 0, "IRB-EX", "01/05/2001", "Exempt");
        fixture::AddProject(admin, {100, 4, "None, Nora", "Cardiac imaging"});
        fixture::AddTrainedPerson(admin, "Smith", "Anna", "01/05/2005", "01/09/2008"); // lapsed a day ago
        fixture::AddTrainedPerson(admin, "Lee", "Chris", "01/01/1901", "");            // not applicable
        fixture::AddTrainedPerson(admin, "Jones", "Bea", "02/01/2008", "");            // 22 days left

        // The day is fixed before the program starts, so the first build of the tree and the watch
        // already counts from it.
        today = std::make_unique<platform::ScopedToday>(kToday);
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        // A fatal failure here makes gtest skip the test body, so the tests can use doc, frame and
        // watch without checking them for null.
        ASSERT_TRUE(app.InitInstance());
        doc = app.Doc();
        frame = app.MainFrame();
        watch = frame->Watch();
        QCoreApplication::processEvents(); // the watch follows the tree once the build is done
        // The present options are read, changed and set back so that the others keep their values.
        // The trace goes in after startup, which leaves the commands of the login and the first
        // build out of calls.
        auto options = vellumox::GetOptions(doc->m_ADO);
        options.trace = [this](const std::string& command, std::size_t) { calls.push_back(command); };
        vellumox::SetOptions(doc->m_ADO, options);
    }

    QTableView& Table(const char* name) { return Child<QTableView>(*watch, name); }

    // Gives one column as displayed, top to bottom, also for a tab that is not in front. The
    // approvals table has Cost Center, Title, Type, Approved, Current Until and Days Left as
    // columns 0 to 5; the training table has Days Left in 4 and Projects in 5.
    QStringList Column(const char* table, int column) {
        QTableView& view = Table(table);
        QStringList texts;
        for (int r = 0; r < view.model()->rowCount(); ++r)
            texts << view.model()->index(r, column).data().toString();
        return texts;
    }

    // Gives the first row whose text matches exactly, or -1 when there is none; tests use the -1
    // to show that something is not listed.
    int Row(const char* table, int column, const QString& text) {
        return static_cast<int>(Column(table, column).indexOf(text));
    }

    // The table's tab must be in front and laid out before visualRect gives a usable place to
    // click, hence the short wait. The row has to exist: a -1 from Row would give an empty
    // rectangle.
    void DoubleClick(const char* table, int row) {
        QTableView& view = Table(table);
        frame->ShowWatch();
        Child<QTabWidget>(*watch, "watchTabs").setCurrentWidget(&view);
        QTest::qWait(10);
        const QRect rect = view.visualRect(view.model()->index(row, 1));
        // Qt's item views take a double click only on the item last pressed, so a single click on
        // the same spot goes first.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Lists the cost centers the filter leaves, in tree order. The cost center is the label's text
    // up to the first space. isHidden is the item's own flag, so a project under a collapsed
    // status node still counts as shown.
    QStringList ShownProjects() {
        QStringList shown;
        QTreeWidgetItem* root = frame->Tree()->Root();
        for (int s = 0; s < root->childCount(); ++s)
            for (int i = 0; i < root->child(s)->childCount(); ++i)
                if (!root->child(s)->child(i)->isHidden())
                    shown << root->child(s)->child(i)->text(0).section(' ', 0, 0);
        return shown;
    }

    // For every project in the tree, as the tree's own build drew it: an icon that shows the
    // project current means the watch lists none of its approvals as lapsed. (The reverse need
    // not hold: the tree counts an older "Exempt" row by its date, the watch never lists one.)
    void ExpectTreeCurrentMeansNothingLapsed() {
        // Cost centers with at least one lapsed row in the watch. A row with no day count is taken
        // as lapsed too, since toInt would turn its empty text into 0 and pass it as current.
        QSet<QString> listedLapsed;
        const QStringList costCenters = Column("watchApprovals", 0);
        const QStringList days = Column("watchApprovals", 5);
        for (int r = 0; r < costCenters.size(); ++r)
            if (days[r].isEmpty() || days[r].toInt() < 0)
                listedLapsed << costCenters[r];
        QTreeWidgetItem* root = frame->Tree()->Root();
        int current = 0;
        for (int s = 0; s < root->childCount(); ++s)
            for (int i = 0; i < root->child(s)->childCount(); ++i) {
                const QTreeWidgetItem* item = root->child(s)->child(i);
                // The image number is read from the item's data, so the check compares what the
                // tree decided and not the drawn picture.
                const int image = item->data(0, RoleImage).toInt();
                if (image != IMG_ALL_CURRENT && image != IMG_IACUC_CURRENT)
                    continue;
                ++current;
                EXPECT_FALSE(listedLapsed.contains(item->text(0).section(' ', 0, 0)))
                    << item->text(0).toStdString() << " image " << image;
            }
        // Without this the check would pass on a tree where no project is shown as current, having
        // compared nothing.
        EXPECT_GE(current, 1);
    }

    // Replaces the filter text by keystrokes, so the field's own key handling runs as it does for
    // a person. The old text is deleted first, so one call does not add to the text of the last.
    void TypeFilter(const QString& text) {
        QLineEdit* filter = frame->TreeFilter();
        filter->setFocus();
        filter->selectAll();
        QTest::keyClick(filter, Qt::Key_Delete);
        QTest::keyClicks(filter, text);
    }

    // Members are destroyed in reverse order, so the program goes before the fixed day, the admin
    // session and the database it runs on. Keep app declared after those three.
    fixture::Dove dove;
    MyADO admin;
    std::unique_ptr<platform::ScopedToday> today;
    CNovarelApp app;
    CDoc* doc = nullptr;
    CMainFrame* frame = nullptr;
    CViewComplianceWatch* watch = nullptr;
    std::vector<std::string> calls;
};
} // namespace

TEST_F(WatchTest, ShowsWhatTheTreeReadWithoutCallsOfItsOwn) {
    // Recompute is called directly, so the work is done when it returns and any database command
    // it sent would already be in calls.
    watch->Recompute();
    // gtest evaluates the streamed message only when the check fails, so front() is not reached on
    // an empty vector.
    EXPECT_TRUE(calls.empty()) << calls.size() << " calls, first " << calls.front();
    // Most lapsed first: the IRB a day past, then the IACUC with 22 days; the current IRB (142
    // days) and the exempt one are not listed.
    EXPECT_EQ(Column("watchApprovals", 0), (QStringList{"812", "812"}));
    EXPECT_EQ(Column("watchApprovals", 2), (QStringList{"IRB", "IACUC"}));
    EXPECT_EQ(Column("watchApprovals", 5), (QStringList{"-1", "22"}));
    // Smith's training of 01/09/2008 ended on 01/09/2011 and Jones's of 02/01/2008 ends on
    // 02/01/2011, which gives three years here as well. Lee's 01/01/1901 entry does not count as
    // lapsed.
    EXPECT_EQ(Column("watchTraining", 0), (QStringList{"Smith, Anna", "Jones, Bea"}));
    EXPECT_EQ(Column("watchTraining", 5), (QStringList{"812", "913"}));

    QPushButton* summary = frame->WatchSummary();
    // Approvals and training are counted together: the IRB and Smith's training at -1 are the two
    // expired, the IACUC and Jones's training at 22 days the two due.
    EXPECT_EQ(summary->text(), QString::fromUtf8("2 expired \u00b7 2 due in 60 days"));
    EXPECT_FALSE(frame->WatchDock()->isVisible());
    // The summary button and the menu action control the same dock: opening it by the button must
    // check the action, and triggering the checked action must close it.
    QTest::mouseClick(summary, Qt::LeftButton);
    EXPECT_TRUE(frame->WatchDock()->isVisible());
    EXPECT_TRUE(frame->Action(CMainFrame::ID_VIEW_COMPLIANCE_WATCH)->isChecked());
    frame->Action(CMainFrame::ID_VIEW_COMPLIANCE_WATCH)->trigger();
    EXPECT_FALSE(frame->WatchDock()->isVisible());
}

TEST_F(WatchTest, FewerDaysListFewerRowsAndTheChoiceIsKept) {
    // With 7 days the two rows at 22 days drop out, while the lapsed ones stay however short the
    // period is.
    Child<QSpinBox>(*watch, "watchDays").setValue(7);
    EXPECT_EQ(Column("watchApprovals", 5), (QStringList{"-1"}));
    EXPECT_EQ(Column("watchTraining", 0), (QStringList{"Smith, Anna"}));
    EXPECT_EQ(frame->WatchSummary()->text(), QString::fromUtf8("2 expired \u00b7 0 due in 7 days"));
    EXPECT_EQ(platform::Setting({}, "ComplianceWatchDays").toInt(), 7);
    // A second pane on the same document starts from the stored setting, which stands in for the
    // next start of the program.
    CViewComplianceWatch another(doc);
    EXPECT_EQ(another.Days(), 7);

    // The filters narrow the pane; the status bar still counts everything.
    Child<QSpinBox>(*watch, "watchDays").setValue(60);
    Child<QComboBox>(*watch, "watchType").setCurrentText("IACUC");
    EXPECT_EQ(Column("watchApprovals", 2), (QStringList{"IACUC"}));
    // The two filters combine. The one IACUC row belongs to 812, which has status 0, so asking for
    // Clinical as well leaves nothing.
    Child<QComboBox>(*watch, "watchStatus").setCurrentText("Clinical");
    EXPECT_TRUE(Column("watchApprovals", 0).isEmpty());
    EXPECT_EQ(frame->WatchSummary()->text(), QString::fromUtf8("2 expired \u00b7 2 due in 60 days"));
}

TEST_F(WatchTest, FollowsApprovalsAddedAndDeleted) {
    // The project must be loaded first: the approval below takes its ProjectId from the document's
    // current project.
    ASSERT_TRUE(doc->LoadProject(913));
    store::ApprovalWrite lapsed{
        doc->m_Project.ProjectId, 1, "A7162-05", "AN-LAPSED", "01/01/2008", "", "Full"};
    ASSERT_TRUE(doc->WriteApproval(lapsed, true));
    doc->UpdateTreeItemImage(); // as the compliance form does after a write
    QCoreApplication::processEvents();
    // No other listed approval was approved on 01/01/2008, so the date finds the new row. Three
    // years on is 01/01/2011, nine days before kToday, hence the -9 below.
    const int row = Row("watchApprovals", 3, "01/01/2008");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Column("watchApprovals", 0).at(row), "913");
    EXPECT_EQ(Column("watchApprovals", 5).at(row), "-9");

    doc->DeleteApproval(1, "A7162-05", "AN-LAPSED", "01/01/2008");
    doc->UpdateTreeItemImage();
    QCoreApplication::processEvents();
    EXPECT_EQ(Row("watchApprovals", 3, "01/01/2008"), -1);

    // A Refresh reads the tree again; the watch follows it.
    ASSERT_TRUE(doc->WriteApproval(lapsed, true));
    // This time UpdateTreeItemImage is not called after the write, so it is the Refresh that must
    // bring the row in.
    frame->Action(CMainFrame::ID_REFRESH)->trigger();
    QCoreApplication::processEvents();
    EXPECT_GE(Row("watchApprovals", 3, "01/01/2008"), 0);
}

TEST_F(WatchTest, AProjectTheTreeShowsCurrentHasNoLapsedApprovalInTheWatch) {
    // The last approval read, by date, is named "Exempt": the tree shows the project current
    // although its older approvals have lapsed.
    const auto park = fixture::AddProject(admin, {700, 0, "Park, Lee", "Exempt survey"});
    // The IRB ended on 01/05/2010 and the IACUC on 01/01/2010, so both have lapsed by kToday; the
    // exempt approval has the latest date and is therefore read last.
    fixture::AddApproval(admin, park, 0, "IRB-LAPSED", "01/05/2009");
    fixture::AddApproval(admin, park, 1, "AN-LAPSED", "01/01/2007");
    fixture::AddApproval(admin, park, 0, "IRB-EXM", "06/01/2010", "Exempt");
    // The rows were written through the admin session, which the program does not see until it
    // reads the tree again.
    frame->Action(CMainFrame::ID_REFRESH)->trigger();
    QCoreApplication::processEvents();
    QTreeWidgetItem* item = nullptr;
    QTreeWidgetItem* root = frame->Tree()->Root();
    for (int s = 0; s < root->childCount(); ++s)
        for (int i = 0; i < root->child(s)->childCount(); ++i)
            if (root->child(s)->child(i)->text(0).startsWith("700 "))
                item = root->child(s)->child(i);
    ASSERT_NE(item, nullptr);
    // A precondition for what follows: if the tree did not show 700 as current, the comparison
    // with the watch would not cover the exempt rule at all.
    ASSERT_EQ(item->data(0, RoleImage).toInt(), IMG_ALL_CURRENT);
    EXPECT_EQ(Row("watchApprovals", 0, "700"), -1);
    ExpectTreeCurrentMeansNothingLapsed();
    // The same text as before 700 was added: its lapsed approvals are left out of the summary
    // count too, not just of the table.
    EXPECT_EQ(frame->WatchSummary()->text(), QString::fromUtf8("2 expired \u00b7 2 due in 60 days"));

    // Opening the project changes neither the icon nor the watch.
    CViewTreeProject* tree = frame->Tree();
    // The status node is opened and the item scrolled into view because visualItemRect gives no
    // usable rectangle for an item that is not laid out.
    item->parent()->setExpanded(true);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(doc->m_Project.CostCenter, 700.0f);
    QCoreApplication::processEvents();
    EXPECT_EQ(item->data(0, RoleImage).toInt(), IMG_ALL_CURRENT);
    ExpectTreeCurrentMeansNothingLapsed();

    // An approval written from the compliance form draws the icon again from the approvals alone,
    // without the "Exempt" rule: the lapsed ones show in both.
    ASSERT_TRUE(doc->WriteApproval({park, 0, "FWA 2958", "IRB-NEW", "01/03/2011", "", "Full"}, true));
    ASSERT_TRUE(doc->LoadProject(700));
    doc->UpdateTreeItemImage(); // as the compliance form does after a write
    QCoreApplication::processEvents();
    // The new IRB runs to 01/03/2012, but it does not cover the older IRB under another number, so
    // the IRB side still counts as expired along with the IACUC.
    EXPECT_EQ(item->data(0, RoleImage).toInt(), IMG_BOTH_EXPIRED);
    EXPECT_GE(Row("watchApprovals", 0, "700"), 0);
}

TEST_F(WatchTest, DoubleClickOpensTheProjectOrThePerson) {
    // Starts from another project, so that finding 812 loaded afterwards can only come from the
    // double click.
    ASSERT_TRUE(doc->LoadProject(913));
    DoubleClick("watchApprovals", Row("watchApprovals", 0, "812"));
    EXPECT_EQ(doc->m_Project.CostCenter, 812.0f);
    EXPECT_EQ(frame->TabWindow()->currentWidget(), frame->ComplianceForm());

    platform::ScopedDialogScript script;
    QString opened;
    // The scripted runner hands each dialog to the handler registered under its class name. The
    // name is copied out here because the dialog is not there to ask once the call is over.
    script->When("CStaffDlg", [&opened](QDialog& d) { opened = static_cast<CStaffDlg&>(d).LastName(); });
    DoubleClick("watchTraining", Row("watchTraining", 0, "Jones, Bea"));
    EXPECT_EQ(script->Opened(), QStringList{"CStaffDlg"});
    EXPECT_EQ(opened, "Jones");
}

TEST_F(WatchTest, EffortTabListsWhoIsOverCommittedAndFollowsAnEffortAddedInTheStaffRecord) {
    // Runs a query that gives one value under the alias v, to look up the keys the database
    // assigned to the fixture's rows.
    const auto id = [this](const std::string& sql) { return fixture::Query(admin, sql).toInt(); };
    const auto p812 = id("SELECT ProjectId AS v FROM projects WHERE CC = 812");
    const auto p913 = id("SELECT ProjectId AS v FROM projects WHERE CC = 913");
    const auto p100 = id("SELECT ProjectId AS v FROM projects WHERE CC = 100"); // Clinical
    const auto pending = fixture::AddProject(admin, {300, 3, "Lee, Chris", "Pending grant"});
    // Status 1 is closed. Lee's 80 on this project must stay out of both totals below; counted in,
    // it would make 170 without the pending grant.
    const auto closed = fixture::AddProject(admin, {400, 1, "Lee, Chris", "Closed study"});
    const auto smith = id("SELECT PersId AS v FROM pers WHERE Lastname = 'Smith'");
    const auto jones = id("SELECT PersId AS v FROM pers WHERE Lastname = 'Jones'");
    const auto lee = id("SELECT PersId AS v FROM pers WHERE Lastname = 'Lee'");
    // Smith comes to 60 + 40 = 100, and the list takes those above the threshold, not those at it.
    fixture::AddEffort(admin, p812, smith, "Smith", "60", "PI"); // exactly 100: not listed
    fixture::AddEffort(admin, p913, smith, "Smith", "40", "Key Personnel");
    fixture::AddEffort(admin, p812, jones, "Jones", "50", "Key Personnel"); // 100.5
    // The number is read out of "50.5 IK" and the rest kept for display, so Jones comes to 50 +
    // 50.5 = 100.5.
    fixture::AddEffort(admin, p100, jones, "Jones", "50.5 IK", "Key Personnel");
    fixture::AddEffort(admin, p812, lee, "Lee", "90", "Key Personnel"); // 90, 120 with pending
    fixture::AddEffort(admin, p913, lee, "Lee", "TBD", "Key Personnel");
    fixture::AddEffort(admin, pending, lee, "Lee", "30", "PI");
    fixture::AddEffort(admin, closed, lee, "Lee", "80", "PI");
    frame->Action(CMainFrame::ID_REFRESH)->trigger();
    // The efforts are read a slice at a time after the build; the tab follows once all are read.
    const auto settled = [this] {
        // Both flags must be clear, because the efforts can all be read while the recompute that
        // shows them is still waiting. qWaitFor keeps the event loop running, which the sliced
        // reading depends on.
        return QTest::qWaitFor([this] { return !watch->EffortReadPending() && !watch->RecomputePending(); },
                               30000);
    };
    ASSERT_TRUE(settled());
    EXPECT_EQ(Column("watchEfforts", 0), QStringList{"Jones, Bea"});
    EXPECT_EQ(Column("watchEfforts", 1), QStringList{"100.5 %"});
    // Person-months are the share of a twelve-month year: 100.5 % of 12 is 12.06, shown as 12.1.
    EXPECT_EQ(Column("watchEfforts", 2), QStringList{"12.1"});
    EXPECT_EQ(Column("watchEfforts", 3), QStringList{"100: 50.5 % IK; 812: 50 %"});
    // The third part of the summary appears now that someone is over the threshold; in the tests
    // without efforts the text ends after the days.
    EXPECT_EQ(frame->WatchSummary()->text(),
              QString::fromUtf8("2 expired \u00b7 2 due in 60 days \u00b7 1 over-committed"));

    // Lee now has 90 + 30 = 120 and goes above Jones, as the highest total comes first. The TBD
    // adds nothing to the sum but is shown as unreadable, and column 4 has 1 for Lee and stays
    // blank for Jones.
    Child<QCheckBox>(*watch, "effortWithPending").setChecked(true);
    EXPECT_EQ(Column("watchEfforts", 0), (QStringList{"Lee, Chris", "Jones, Bea"}));
    EXPECT_EQ(Column("watchEfforts", 1), (QStringList{"120 %", "100.5 %"}));
    EXPECT_EQ(Column("watchEfforts", 3).first(), "812: 90 %; 913: TBD (unreadable); 300: 30 % (pending)");
    EXPECT_EQ(Column("watchEfforts", 4), (QStringList{"1", ""}));
    EXPECT_TRUE(platform::Setting({}, "EffortCountPending").toBool());
    // At 110 Jones's 100.5 falls below the threshold and Lee's 120 stays.
    Child<QSpinBox>(*watch, "effortThreshold").setValue(110);
    EXPECT_EQ(Column("watchEfforts", 0), QStringList{"Lee, Chris"});
    EXPECT_EQ(platform::Setting({}, "EffortThreshold").toInt(), 110);
    CViewComplianceWatch another(doc);
    EXPECT_EQ(another.EffortThreshold(), 110);
    EXPECT_TRUE(another.EffortWithPending());
    // Both settings go back to where they started, so the lists below are again those over 100
    // without pending projects.
    Child<QSpinBox>(*watch, "effortThreshold").setValue(100);
    Child<QCheckBox>(*watch, "effortWithPending").setChecked(false);

    // Smith gets 5 more on 913 in the staff record: 105, listed while the record is still open.
    platform::ScopedDialogScript script;
    // This handler is registered before the staff record opens, because the click on addButton
    // below opens the percent dialog from inside the staff dialog's handler.
    script->When("CPercentEffortDlg", [](QDialog& d) {
        test::ChooseFromList(Child<QComboBox>(d, "costCenterCombo"), "913");
        test::Type(d, "percentEdit", "5");
        test::Press(d, QDialogButtonBox::Ok);
    });
    QString before, after;
    QStringList listed;
    script->When("CStaffDlg", [&](QDialog& d) {
        before = Child<QLabel>(d, "commitmentLabel").text();
        // The click returns once the nested dialog is closed, so the label read next already shows
        // the new total.
        test::Click(d, "addButton");
        after = Child<QLabel>(d, "commitmentLabel").text();
        // Waiting inside the handler keeps the staff record open while the watch catches up. The
        // record is then closed with Cancel, and the row was listed before that, so the added
        // effort does not depend on OK.
        EXPECT_TRUE(settled());
        listed = Column("watchEfforts", 0);
        test::Press(d, QDialogButtonBox::Cancel);
    });
    OpenStaff(*doc, frame, "Smith, Anna");
    EXPECT_EQ(script->Opened(), (QStringList{"CStaffDlg", "CPercentEffortDlg"}));
    EXPECT_TRUE(before.contains("Current: 100 % (12.0 person-months)")) << before.toStdString();
    EXPECT_FALSE(before.contains("over 100")) << before.toStdString();
    EXPECT_TRUE(after.contains("Current: 105 % (12.6 person-months) — over 100 %")) << after.toStdString();
    // Smith's 100 + 5 = 105 goes above Jones's 100.5.
    EXPECT_EQ(listed, (QStringList{"Smith, Anna", "Jones, Bea"}));

    // A double-click on a row opens that person's record.
    QString opened;
    script->When("CStaffDlg", [&opened](QDialog& d) { opened = static_cast<CStaffDlg&>(d).LastName(); });
    DoubleClick("watchEfforts", Row("watchEfforts", 0, "Jones, Bea"));
    EXPECT_EQ(opened, "Jones");
}

TEST_F(WatchTest, TreeFilterFindsByCostCenterTitleAndInvestigator) {
    struct Case {
        const char* typed;
        QStringList shown;
    };
    // The cases cover a cost center, a title in other letter case, a part of a word, an
    // investigator, a letter found in all three projects and a text found in none.
    const Case cases[] = {
        {"812", {"812"}},   {"SLEEP", {"913"}},           {"imag", {"100"}},
        {"jones", {"913"}}, {"a", {"812", "913", "100"}}, {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        TypeFilter(c.typed);
        EXPECT_EQ(ShownProjects(), c.shown) << c.typed;
    }
    // The status nodes stay, and Escape brings every project back.
    EXPECT_EQ(frame->Tree()->Root()->childCount(), 6);
    QTest::keyClick(frame->TreeFilter(), Qt::Key_Escape);
    EXPECT_TRUE(frame->TreeFilter()->text().isEmpty());
    EXPECT_EQ(ShownProjects(), (QStringList{"812", "913", "100"}));

    // A click on what the filter left loads that project.
    TypeFilter("sleep");
    CViewTreeProject* tree = frame->Tree();
    QTreeWidgetItem* item = nullptr;
    // The outer loop stops once a project is found; with "sleep" typed there is just one left to
    // find.
    for (int s = 0; s < tree->Root()->childCount() && !item; ++s)
        for (int i = 0; i < tree->Root()->child(s)->childCount(); ++i)
            if (!tree->Root()->child(s)->child(i)->isHidden())
                item = tree->Root()->child(s)->child(i);
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    EXPECT_EQ(doc->m_Project.CostCenter, 913.0f);

    // A Refresh keeps the filter.
    frame->Action(CMainFrame::ID_REFRESH)->trigger();
    // Checked without running events first: the tree must be rebuilt and filtered again by the
    // time trigger returns.
    EXPECT_EQ(ShownProjects(), QStringList{"913"});
}

TEST_F(WatchTest, ExportWritesTheTableShown) {
    QTemporaryDir folder;
    platform::ScopedFileDialogs files;
    // The answers are used in order, one for each export. The first has no extension, and the file
    // is expected with .csv added; the last names a folder that does not exist, so opening it must
    // fail.
    files->answers = {folder.filePath("approvals"), folder.filePath("training.csv"),
                      folder.filePath("no such folder/x.csv")};
    // A missing file gives a text of its own, so that it cannot be mistaken for an empty one.
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("(no file)");
    };
    frame->ShowWatch();
    QTest::mouseClick(&Child<QPushButton>(*watch, "watchExport"), Qt::LeftButton);
    EXPECT_EQ(files->proposed.value(0), "Approvals lapsing.csv");
    EXPECT_EQ(files->Filter(), "Comma Delimited Files (*.csv);;All Files (*)");
    EXPECT_EQ(read(folder.filePath("approvals.csv")),
              "Cost Center,Title,Type,Approved,Current Until,Days Left\r\n"
              "812,Airway inflammation,IRB,01/09/2010,01/09/2011,-1\r\n"
              "812,Airway inflammation,IACUC,02/01/2008,02/01/2011,22\r\n");

    Child<QTabWidget>(*watch, "watchTabs").setCurrentIndex(1);
    QTest::mouseClick(&Child<QPushButton>(*watch, "watchExport"), Qt::LeftButton);
    // Names hold a comma and so must be quoted, while plain fields are not. Lines end in CR LF,
    // the last one too.
    EXPECT_EQ(read(folder.filePath("training.csv")),
              "Person,Training,Date,Current Until,Days Left,Projects\r\n"
              "\"Smith, Anna\",CITI Review,01/09/2008,01/09/2011,-1,812\r\n"
              "\"Jones, Bea\",CITI,02/01/2008,02/01/2011,22,913\r\n");

    platform::ScopedMessageRecorder messages;
    QTest::mouseClick(&Child<QPushButton>(*watch, "watchExport"), Qt::LeftButton);
    EXPECT_EQ(messages->Texts(), QStringList{"Error: Can't write output file."});

    // A disk that is full when the file is closed: the earlier file stays as it was.
    messages->Clear();
    messages->Script({platform::IDYES}); // replace it, when asked
    files->answers = {folder.filePath("training.csv")};
    {
        // The limit holds only inside this block, so it is lifted before the file is read back and
        // the folder listed.
        const novarel::test::FileSizeLimit fullDisk(32);
        QTest::mouseClick(&Child<QPushButton>(*watch, "watchExport"), Qt::LeftButton);
    }
    // The question about replacing the file is recorded as well, so the error is counted and not
    // compared with the whole list.
    EXPECT_EQ(messages->Texts().count("Error: Can't write output file."), 1)
        << messages->Texts().join('|').toStdString();
    EXPECT_TRUE(read(folder.filePath("training.csv")).startsWith("Person,Training,Date"));
    // Listing the folder shows that the failed export left no partial or temporary file behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{"approvals.csv", "training.csv"}));
}

// A picture of the main window with the watch open on the demo data, for a person to look at:
// <build>/screenshots/compliance_watch.png.
TEST(WatchScreenshot, MainWindowWithTheWatchOnDemoData) {
    auto dove = fixture::MakeEmbedded();
    fixture::FillDemo(dove, 120);
    CNovarelApp app;
    platform::ScopedDialogScript login;
    fixture::ScriptLogin(*login, dove);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    frame->showNormal();
    // A set size keeps the pictures comparable from run to run.
    frame->resize(1280, 860);
    frame->ShowWatch();
    QTest::keyClicks(frame->TreeFilter(), "a");
    QTest::qWait(50);
    // The watch takes up the build once control is back in the event loop.
    while (frame->Watch()->RecomputePending())
        QCoreApplication::processEvents();
    // Stops here when there is nothing to show, since a picture of an empty table would otherwise
    // be saved as a pass.
    ASSERT_GT(frame->Watch()->List().approvals.size(), 0u);
    EXPECT_TRUE(frame->WatchSummary()->text().contains("due in 60 days"));
    // The whole summary shows, though it came after the window was laid out.
    EXPECT_GE(frame->WatchSummary()->width(),
              frame->WatchSummary()->fontMetrics().horizontalAdvance(frame->WatchSummary()->text()));
    EXPECT_EQ(novarel::test::LayoutFaults(*frame), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*frame, "compliance_watch"));
    // Tab 1 is the training table and tab 2 the efforts; the waits after each switch let the page
    // lay out and paint before it is checked and saved.
    Child<QTabWidget>(*frame->Watch(), "watchTabs").setCurrentIndex(1);
    QTest::qWait(20);
    EXPECT_EQ(novarel::test::LayoutFaults(*frame->Watch()), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*frame->Watch(), "compliance_watch_training"));

    // The Effort tab once every person's efforts are read, and the staff record of the person most
    // over-committed, with the picture of their shares.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !frame->Watch()->EffortReadPending() && !frame->Watch()->RecomputePending(); }, 30000));
    // Besides keeping the picture from being empty, this makes the front() further down valid.
    ASSERT_GT(frame->Watch()->Efforts().size(), 0u);
    Child<QTabWidget>(*frame->Watch(), "watchTabs").setCurrentIndex(2);
    QTest::qWait(20);
    EXPECT_EQ(novarel::test::LayoutFaults(*frame->Watch()), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*frame->Watch(), "compliance_watch_effort"));
    platform::ScopedDialogScript script;
    script->When("CStaffDlg", [](QDialog& d) {
        // The handler shows the dialog itself and lets it paint, since the layout check and the
        // picture need a dialog on screen.
        d.show();
        QTest::qWait(20);
        EXPECT_EQ(novarel::test::LayoutFaults(d), QStringList{});
        EXPECT_TRUE(novarel::test::SaveScreenshot(d, "staff_dialog_commitment"));
        test::Press(d, QDialogButtonBox::Cancel);
    });
    OpenStaff(*app.Doc(), frame, frame->Watch()->Efforts().front().fullName);
    EXPECT_EQ(script->Opened(), QStringList{"CStaffDlg"});
}

// The tree sizes its column by the rows in view, which keeps a keystroke in the filter cheap at
// thousands of projects; a long name further down still shows whole once it is scrolled to.
TEST(TreeColumn, ALongNameFarDownShowsWholeWhenScrolledTo) {
    auto dove = fixture::MakeEmbedded();
    MyADO admin;
    fixture::SignIn(admin, dove);
    // Cost centers 1000 to 1079 with the same short name fill far more rows than the window can
    // show, and 9999 sorts after them.
    for (int i = 0; i < 80; ++i)
        fixture::AddProject(admin, {static_cast<float>(1000 + i), 0, "Li, Bo"});
    const QString longName = "Vandersloot-Featherstonehaugh, Maximiliana Christabel";
    fixture::AddProject(admin, {9999, 0, longName});
    CNovarelApp app;
    platform::ScopedDialogScript login;
    fixture::ScriptLogin(*login, dove);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    frame->resize(900, 600);
    frame->show();
    CViewTreeProject* tree = frame->Tree();
    QTreeWidgetItem* active = tree->Root()->child(0);
    tree->Root()->setExpanded(true);
    active->setExpanded(true);
    QTest::qWait(20);
    // Measured while the long name is still out of view; this is the width the column must grow
    // from.
    const int shortWidth = tree->header()->sectionSize(0);
    QTreeWidgetItem* last = active->child(active->childCount() - 1);
    // Makes sure the last row is the long one; otherwise the widths below would be compared for
    // the wrong project.
    ASSERT_TRUE(last->text(0).contains(longName));
    tree->scrollToItem(last);
    QTest::qWait(50);
    const int needed = tree->fontMetrics().horizontalAdvance(last->text(0));
    // Both checks are needed: the growth shows that the column was not already wide before
    // scrolling, and the second that the whole label fits.
    EXPECT_GT(tree->header()->sectionSize(0), shortWidth);
    EXPECT_GE(tree->header()->sectionSize(0), needed);
}
