// The IRB register on a fixture database and a fixed day: its opening search, its two filters, the
// record dialog's checks and writes, and loading a row's project while the register stays open.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "app/Settle.h"
#include "dialogs/CIrbDlg.h"
#include "dialogs/CIrbListDlg.h"
#include "document/CDoc.h"
#include "document/ComplianceStore.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/Clock.h"
#include "platform/Layout.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "support/ScopedLocale.h"
#include "views/CMainFrame.h"
#include "views/CViewFormCompliance.h"
#include "views/CViewTreeProject.h"
#include "views/TreeImages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::test;

namespace {
// Two years before this day is 3/15/2008, the date the register opens with. The fixture's approval
// dates are chosen around it.
const QDate kToday(2010, 3, 15);

// One command traced on the document's session, with the number of parameters it was given.
struct Call {
    std::string command;
    std::size_t parameters;
    bool operator==(const Call&) const = default;
};
// GoogleTest prints a failed comparison through this operator, for example as uspGetIrbCC(2).
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.command << "(" << c.parameters << ")";
}

// Runs the whole application on a fresh embedded database. Test data is written and checked
// through admin, which is not traced, so calls holds only what the application's own session did.
// The fixed day is declared before app and therefore outlives it.
class IrbRegisterTest : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        smith = fixture::AddProject(admin, {812, 0, "Smith, Anna"});
        jones = fixture::AddProject(admin, {913, 0, "Jones, Bea"});
        // Shares its whole part with Smith's 812, so code that drops the fraction would land on
        // the wrong project.
        fraction = fixture::AddProject(admin, {812.37f, 1, "Fraction, Fay"});
        using store::ApprovalWrite;
        // Five rows have kind 0. Of these only 07-001 lies before 3/15/2008, which leaves four for
        // the opening search.
        const ApprovalWrite approvals[] = {
            {smith, 0, "FWA 2958", "09-123", "06/01/2008", "Smith, Anna", "Full"},
            {smith, 0, "FWA 2958", "07-001", "01/01/2007", "", "Full"}, // older than two years
            {jones, 0, "FWA 2958", "10-456", "02/20/2010", "Jones, Bea", "Expedited"},
            {-1, 0, "XFWA 1", "11-000", "03/15/2008", "Ng, Al", ""}, // of no project, on the first day
            {smith, 1, "A7162-05", "A-77", "06/01/2009", "", ""},    // IACUC: never in the register
            {fraction, 0, "FWA 2958", "12-812", "01/10/2010", "Fraction, Fay", "Full"},
        };
        for (const ApprovalWrite& a : approvals)
            ASSERT_TRUE(store::WriteApproval(admin, a, true));
        // Gives Smith's project exactly one person, whom the personnel check after closing the
        // register counts.
        const auto anna = fixture::AddPerson(admin, "Smith", "Anna", "asmith");
        fixture::AddEffort(admin, smith, anna, "Smith", "20", "PI");

        // The day is fixed before the application starts, so that startup already sees it.
        today = std::make_unique<platform::ScopedToday>(kToday);
        // The login dialog opens inside InitInstance, so its script has to be registered first.
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        ASSERT_TRUE(app.InitInstance());
        test::SettleBackgroundReads(app); // the calls recorded are the test's own
        doc = app.Doc();
        // The trace is added only after startup, login and the background reads. The other options
        // are kept by changing a copy of the current ones.
        auto options = vellumox::GetOptions(doc->m_ADO);
        options.trace = [this](const std::string& command, std::size_t n) { calls.push_back({command, n}); };
        vellumox::SetOptions(doc->m_ADO, options);
    }

    // Runs the IRB command with the register driven by `step`.
    void RunRegister(platform::ScopedDialogScript& script, std::function<void(QDialog&)> step) {
        // The register opens and closes inside trigger, so a step may capture the test's locals by
        // reference. A failed ASSERT here leaves only this helper, not the test.
        script->When("CIrbListDlg", std::move(step));
        QAction* irb = app.MainFrame()->Action(CMainFrame::ID_IRB);
        ASSERT_TRUE(irb->isEnabled());
        irb->trigger();
    }

    static QTreeWidget& List(QDialog& d) { return Child<QTreeWidget>(d, "irbList"); }

    // Joins the six columns of each row, as in "FWA 2958|812|09-123|06/01/2008|Smith, Anna|Full".
    // Section 2 of such a string is the Id number.
    static QStringList Rows(QDialog& d) {
        QStringList rows;
        QTreeWidget& list = List(d);
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << list.topLevelItem(i)->text(c);
            rows << cells.join('|');
        }
        return rows;
    }

    // Gives the first row with this Id number, or nullptr. Look the row up again after every
    // search, because items from before the list was refilled are not valid any more.
    static QTreeWidgetItem* Row(QDialog& d, const QString& idNo) {
        QTreeWidget& list = List(d);
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            if (list.topLevelItem(i)->text(CIrbListDlg::ColIdNo) == idNo)
                return list.topLevelItem(i);
        return nullptr;
    }

    static void ClickRow(QDialog& d, const QString& idNo, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidgetItem* item = Row(d, idNo);
        ASSERT_NE(item, nullptr) << idNo.toStdString();
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list itself.
        QTest::mouseClick(List(d).viewport(), button, {}, List(d).visualItemRect(item).center());
    }

    // The start is the size of calls noted earlier. Clearing calls in between would put it past
    // the end.
    std::vector<Call> CallsSince(std::size_t start) const {
        return std::vector<Call>(calls.begin() + static_cast<long>(start), calls.end());
    }

    QString ProjectOf(const QString& idNo) {
        // An approval without a project may hold NULL, which coalesce turns into -1, so both forms
        // compare alike.
        return fixture::Query(admin, "SELECT coalesce(ProjectId, -1) AS v FROM approvals WHERE IdNo = '" +
                                         idNo.toStdString() + "'");
    }

    // Searches the two levels below the root. The comparison is exact, so 812 does not find
    // 812.37, and nullptr means the tree has no such project.
    QTreeWidgetItem* TreeItem(float cc) const {
        QTreeWidgetItem* root = app.MainFrame()->Tree()->Root();
        for (int s = 0; s < root->childCount(); ++s)
            for (int i = 0; i < root->child(s)->childCount(); ++i)
                if (root->child(s)->child(i)->data(0, RoleCostCenter).toFloat() == cc)
                    return root->child(s)->child(i);
        return nullptr;
    }

    fixture::Dove dove;
    MyADO admin;
    std::int32_t smith = -1, jones = -1, fraction = -1;
    std::unique_ptr<platform::ScopedToday> today;
    CNovarelApp app;
    CDoc* doc = nullptr;
    std::vector<Call> calls;
};
} // namespace

TEST_F(IrbRegisterTest, OpensOnTheApprovalsOfTheLastTwoYearsAndRereadsThePersonnelAfterwards) {
    doc->LoadProject(812);
    // Empties the list of persons, so that the one person found at the end can only come from the
    // read after the register closes.
    doc->ClearProjectPersons();
    calls.clear();
    platform::ScopedDialogScript script;
    RunRegister(script, [this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "IRB");
        EXPECT_EQ(Child<QComboBox>(d, "filterCombo").currentText(), "Approval Date");
        // The first day itself is included: 11-000 of 03/15/2008 is listed below, while 07-001 of
        // 2007 is not.
        EXPECT_EQ(Child<QLineEdit>(d, "valueEdit").text(), "3/15/2008");
        EXPECT_EQ(Child<QLineEdit>(d, "irbIdNoEdit").text(), "");
        QStringList headers;
        for (int c = 0; c < List(d).columnCount(); ++c)
            headers << List(d).headerItem()->text(c);
        EXPECT_EQ(headers, (QStringList{"Assurance", "Cost Center", "Id No.", "Approval Date", "P.I. Name",
                                        "Review"}));
        QStringList rows = Rows(d);
        // Sorted here, so the test does not depend on the order the rows come in.
        rows.sort();
        EXPECT_EQ(rows, (QStringList{"FWA 2958|812|09-123|06/01/2008|Smith, Anna|Full",
                                     "FWA 2958|812|12-812|01/10/2010|Fraction, Fay|Full",
                                     "FWA 2958|913|10-456|02/20/2010|Jones, Bea|Expedited",
                                     "XFWA 1|-1|11-000|03/15/2008|Ng, Al|"}));
        // Opening the register takes a single search, with the assurance and the date as its two
        // parameters.
        EXPECT_EQ(calls, (std::vector<Call>{{"uspGetIrbCC", 2}}));
        Press(d, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(script->Opened(), QStringList{"CIrbListDlg"});
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    EXPECT_EQ(calls.back(), (Call{"uspLoadPersbyProjectId", 1}));
    EXPECT_EQ(doc->m_ProjectPersons.size(), 1u);
}

TEST_F(IrbRegisterTest, OnALeapDayTheRegisterOpensOnTheLastDayOfFebruary) {
    // Overrides the fixture's day. Two years before 2/29/2012 would be 2/29/2010, which does not
    // exist, so the search has to start on 2/28/2010.
    platform::ScopedToday leapDay(QDate(2012, 2, 29));
    platform::ScopedMessageRecorder recorder;
    platform::ScopedDialogScript script;
    RunRegister(script, [](QDialog& d) {
        EXPECT_EQ(Child<QLineEdit>(d, "valueEdit").text(), "2/28/2010");
        EXPECT_EQ(List(d).topLevelItemCount(), 0); // every fixture approval is older
        Press(d, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(recorder->Texts().isEmpty()); // no date the database would refuse
}

TEST_F(IrbRegisterTest, EachFilterBindsItsOwnParameters) {
    platform::ScopedDialogScript script;
    RunRegister(script, [this](QDialog& d) {
        // By assurance: the approvals of every date whose assurance begins with the text.
        Child<QComboBox>(d, "filterCombo").setCurrentIndex(CIrbListDlg::FilterAssurance);
        // Matches at the beginning only: "FWA 2958" is found and "XFWA 1" is not. The old 07-001
        // shows up as well, because this filter sets no limit by date.
        Type(d, "valueEdit", "FWA");
        Click(d, "searchButton");
        QStringList ids;
        for (const QString& row : Rows(d))
            ids << row.section('|', 2, 2);
        ids.sort();
        EXPECT_EQ(ids, (QStringList{"07-001", "09-123", "10-456", "12-812"}));

        // A procedure that shows what it was given.
        fixture::Query(admin,
                       "UPDATE vx_procedure SET body = 'SELECT @Assurance AS Assurance, 1 AS CC, "
                       "@ApprovalDate AS ApprovalDate, ''echo'' AS IdNo, '''' AS Name, '''' AS Review' "
                       "WHERE name = 'uspGetIrbCC'");
        Click(d, "searchButton");
        // The typed assurance gets a % appended to match any ending, and the date falls back to
        // 1/1/1900, which lets every fixture approval through.
        EXPECT_EQ(Rows(d), QStringList{"FWA%|1|echo|1/1/1900||"});
        Child<QComboBox>(d, "filterCombo").setCurrentIndex(CIrbListDlg::FilterApprovalDate);
        Type(d, "valueEdit", "1/1/2009");
        // Enter in the value field searches; the register stays open.
        QTest::keyClick(&Child<QLineEdit>(d, "valueEdit"), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        // With the date filter the assurance becomes a bare %, so the text typed for the other
        // filter has no effect.
        EXPECT_EQ(Rows(d), QStringList{"%|1|echo|1/1/2009||"});
        Press(d, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(script->LeftOpen().isEmpty());
}

TEST_F(IrbRegisterTest, TheRecordDialogChecksAssuranceThenDateThenNumber) {
    struct Case {
        const char* assurance;
        const char* date;
        const char* idNo;
        const char* message;
        const char* focus;
    };
    // Several rows leave more than one field empty. Only the first failing check may speak, so the
    // all-empty row reports the assurance alone.
    const Case cases[] = {
        {"", "", "", "Please enter an assurance number!", "assuranceEdit"},
        {"", "1/1/2010", "N-1", "Please enter an assurance number!", "assuranceEdit"},
        {"FWA 2958", "", "", "Please enter an approval date!", "approvalDateEdit"},
        {"FWA 2958", "", "N-1", "Please enter an approval date!", "approvalDateEdit"},
        {"FWA 2958", "1/1/2010", "", "Please enter an Id number!", "irbIdNoEdit"},
    };
    // Cleared once before the loop, so the check at the end covers all the cases together.
    calls.clear();
    for (const Case& c : cases) {
        CIrbDlg dlg;
        // The dialog is opened without the register here, so it needs a session. Using the
        // document's makes any write show up in calls.
        dlg.SetSession(&doc->m_ADO);
        dlg.show();
        // QApplication reports a focus widget only for the active window, and the focus is checked
        // below.
        QApplication::setActiveWindow(&dlg);
        EXPECT_EQ(dlg.windowTitle(), "IRB");
        EXPECT_EQ(Child<QLineEdit>(dlg, "assuranceEdit").text(), "FWA 2958");
        // The field starts out filled with "FWA 2958", so an empty case has to clear it.
        Type(dlg, "assuranceEdit", c.assurance);
        Type(dlg, "approvalDateEdit", c.date);
        Type(dlg, "irbIdNoEdit", c.idNo);
        // Created for each case, so it holds only the messages from this one OK.
        platform::ScopedMessageRecorder recorder;
        Press(dlg, QDialogButtonBox::Ok);
        EXPECT_EQ(recorder->Texts(), QStringList{c.message}) << c.message;
        EXPECT_EQ(QApplication::focusWidget(), &Child<QLineEdit>(dlg, c.focus)) << c.message;
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_TRUE(calls.empty()); // nothing was written
}

TEST_F(IrbRegisterTest, AddWritesWithTheProjectOfItsCostCenterThenTidiesAndSearchesAgain) {
    struct Case {
        const char* costCenter;
        const char* idNo;
        std::int32_t projectId;
        const char* shown; // the register's cost center column afterwards
    };
    const Case cases[] = {
        {"", "N-1", -1, "-1"},     // no cost center
        {"913", "N-2", 0, "913"},  // a project's (its id is filled in below)
        {"5555", "N-3", -1, "-1"}, // a cost center no project has
    };
    platform::ScopedDialogScript script;
    RunRegister(script, [&](QDialog& d) {
        for (const Case& c : cases) {
            // A 0 in the table stands for Jones's project id, which is known only at run time.
            const std::int32_t expected = c.projectId == 0 ? jones : c.projectId;
            // The script runs inside the click on Add below, while the case and the expected id it
            // refers to still exist.
            script->When("CIrbDlg", [&](QDialog& r) {
                EXPECT_EQ(Child<QLineEdit>(r, "assuranceEdit").text(), "FWA 2958");
                EXPECT_EQ(Child<QLineEdit>(r, "costCenterEdit").text(), "");
                EXPECT_EQ(Child<QLineEdit>(r, "irbIdNoEdit").text(), "");
                Type(r, "costCenterEdit", c.costCenter);
                Type(r, "irbIdNoEdit", c.idNo);
                Type(r, "approvalDateEdit", "3/1/2010");
                Type(r, "piNameEdit", "Ng, Al");
                Press(r, QDialogButtonBox::Ok);
                EXPECT_FALSE(r.isVisible());
                EXPECT_EQ(static_cast<CIrbDlg&>(r).ProjectId(), expected) << c.idNo;
            });
            // Noted anew for each case, so that the comparison sees only this one addition.
            const std::size_t start = calls.size();
            Click(d, "addButton");
            EXPECT_EQ(
                CallsSince(start),
                (std::vector<Call>{{"uspWriteNewCert", 7}, {"uspDeleteCertPers", 1}, {"uspGetIrbCC", 2}}))
                << c.idNo;
            QTreeWidgetItem* row = Row(d, c.idNo);
            ASSERT_NE(row, nullptr) << c.idNo;
            // For 5555 the register shows -1: the approval is stored without a project, and the
            // typed cost center is not kept.
            EXPECT_EQ(row->text(CIrbListDlg::ColCostCenter), c.shown);
            EXPECT_EQ(ProjectOf(c.idNo), QString::number(expected)) << c.idNo;
        }
        // Cancel writes nothing; the list is read again all the same.
        script->When("CIrbDlg", [](QDialog& r) { Press(r, QDialogButtonBox::Cancel); });
        const std::size_t start = calls.size();
        Click(d, "addButton");
        EXPECT_EQ(CallsSince(start), (std::vector<Call>{{"uspGetIrbCC", 2}}));
        Press(d, QDialogButtonBox::Ok);
    });
    // No dialog opened that the script had no answer for.
    EXPECT_TRUE(script->Unscripted().isEmpty());
}

TEST_F(IrbRegisterTest, EditShowsTheRowAndWritesItBackThenTidies) {
    platform::ScopedDialogScript script;
    RunRegister(script, [&](QDialog& d) {
        // Marks the row that Edit will work on.
        ClickRow(d, "10-456");
        script->When("CIrbDlg", [](QDialog& r) {
            EXPECT_EQ(Child<QLineEdit>(r, "costCenterEdit").text(), "913");
            EXPECT_EQ(Child<QLineEdit>(r, "assuranceEdit").text(), "FWA 2958");
            EXPECT_EQ(Child<QLineEdit>(r, "irbIdNoEdit").text(), "10-456");
            EXPECT_EQ(Child<QLineEdit>(r, "approvalDateEdit").text(), "02/20/2010");
            EXPECT_EQ(Child<QLineEdit>(r, "piNameEdit").text(), "Jones, Bea");
            EXPECT_EQ(Child<QLineEdit>(r, "reviewEdit").text(), "Expedited");
            Type(r, "reviewEdit", "Full");
            Press(r, QDialogButtonBox::Ok);
        });
        // Noted after the click on the row, because that click loads the project and its commands
        // would otherwise be counted as part of the edit.
        const std::size_t start = calls.size();
        Click(d, "editButton");
        // Same sequence as for Add, with the update in place of the insert: write, tidy, then
        // search again.
        EXPECT_EQ(CallsSince(start),
                  (std::vector<Call>{{"uspUpdateCert", 7}, {"uspDeleteCertPers", 1}, {"uspGetIrbCC", 2}}));
        EXPECT_EQ(Row(d, "10-456")->text(CIrbListDlg::ColReview), "Full");
        EXPECT_EQ(ProjectOf("10-456"), QString::number(jones));
        // The list was read again: no row is marked, and Edit does nothing.
        Click(d, "editButton");
        Press(d, QDialogButtonBox::Ok);
    });
    // Two dialogs in all, which shows that the second click on Edit opened none.
    EXPECT_EQ(script->Opened(), (QStringList{"CIrbListDlg", "CIrbDlg"}));
}

TEST_F(IrbRegisterTest, LoadOpensTheRecordForTheTypedNumberWithAnyAssurance) {
    platform::ScopedDialogScript script;
    RunRegister(script, [&](QDialog& d) {
        Type(d, "irbIdNoEdit", "09-123");
        // One check serves both the button and the Enter key.
        auto check = [](QDialog& r) {
            EXPECT_EQ(Child<QLineEdit>(r, "assuranceEdit").text(), "%");
            EXPECT_EQ(Child<QLineEdit>(r, "irbIdNoEdit").text(), "09-123");
            // The database does hold a record for 09-123, but the dialog opens with the typed
            // number only, not with that record's values.
            for (const char* empty : {"costCenterEdit", "approvalDateEdit", "piNameEdit", "reviewEdit"})
                EXPECT_EQ(Child<QLineEdit>(r, empty).text(), "") << empty;
            Press(r, QDialogButtonBox::Cancel);
        };
        script->When("CIrbDlg", check);
        const std::size_t start = calls.size();
        Click(d, "loadButton");
        // Enter in the number field does the same.
        script->When("CIrbDlg", check);
        QTest::keyClick(&Child<QLineEdit>(d, "irbIdNoEdit"), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        // Unlike cancelling an Add, cancelling here leaves the trace empty: neither opening the
        // record nor closing it touches the database.
        EXPECT_TRUE(CallsSince(start).empty()); // the list is not read again
        Press(d, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(script->Opened(), (QStringList{"CIrbListDlg", "CIrbDlg", "CIrbDlg"}));
}

TEST_F(IrbRegisterTest, ClickingARowLoadsItsProjectWhileTheRegisterStaysOpen) {
    CViewFormCompliance* form = app.MainFrame()->ComplianceForm();
    platform::ScopedDialogScript script;
    RunRegister(script, [&](QDialog& d) {
        ClickRow(d, "10-456");
        EXPECT_EQ(doc->m_Project.CostCenter, 913.0f);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(form->List(0)->topLevelItemCount(), 1); // the main window shows it
        // The right button loads a project just as the left one does.
        ClickRow(d, "09-123", Qt::RightButton);
        EXPECT_EQ(doc->m_Project.CostCenter, 812.0f);
        EXPECT_TRUE(d.isVisible());
        // The first click of a double click loads the project before the record opens.
        script->When("CIrbDlg", [this](QDialog& r) {
            // Project 812 was loaded just before, so finding 913 here shows that the click took
            // effect before the record opened.
            EXPECT_EQ(doc->m_Project.CostCenter, 913.0f);
            Press(r, QDialogButtonBox::Cancel);
        });
        const QPoint at = List(d).visualItemRect(Row(d, "10-456")).center();
        QTest::mouseClick(List(d).viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List(d).viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(d.isVisible());
        Press(d, QDialogButtonBox::Ok);
    });
    // The double click opens the record once, not once per click.
    EXPECT_EQ(script->Opened(), (QStringList{"CIrbListDlg", "CIrbDlg"}));
}

TEST_F(IrbRegisterTest, ARowWithAFractionalCostCenterStandsForItsOwnProject) {
    // Read the same under a comma-decimal locale: "812.37" is not 812 there either.
    const novarel::test::ScopedLocale german("de_DE.UTF-8");
    // Stops the test when the locale cannot be set, since it would then say nothing about comma
    // decimals.
    ASSERT_TRUE(german.Ok()) << "the locale de_DE.UTF-8 is missing; scripts/setup.sh makes it";
    const auto big = fixture::AddProject(admin, {100000, 0, "Big, Bo"});
    ASSERT_TRUE(
        store::WriteApproval(admin, {big, 0, "FWA 2958", "13-100", "01/11/2010", "Big, Bo", "Full"}, true));
    app.MainFrame()->Action(CMainFrame::ID_REFRESH)->trigger(); // the tree learns the new project
    struct Case {
        const char* idNo;
        float costCenter;
        const char* listed; // the list's column
        const char* edited; // the record's field: the whole cost center, no exponent
        std::int32_t project;
    };
    // The list shows only the whole part, 812, which is also Smith's cost center. The record shows
    // 812.37, so the row has to carry more than its visible text.
    const Case cases[] = {
        {"12-812", 812.37f, "812", "812.37", fraction},
        {"13-100", 100000.0f, "100000", "100000", big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idNo);
        platform::ScopedDialogScript script;
        RunRegister(script, [&](QDialog& d) {
            EXPECT_EQ(Row(d, c.idNo)->text(CIrbListDlg::ColCostCenter), c.listed);
            ClickRow(d, c.idNo);
            // Compares floats exactly, so loading Smith's 812 in place of 812.37 fails.
            EXPECT_EQ(doc->m_Project.CostCenter, c.costCenter);
            script->When("CIrbDlg", [&](QDialog& r) {
                EXPECT_EQ(Child<QLineEdit>(r, "costCenterEdit").text(), c.edited);
                // OK writes the record back unchanged. The project is found again from the text in
                // the field, and a plain "812" would move the approval to Smith.
                Press(r, QDialogButtonBox::Ok);
            });
            Click(d, "editButton");
            Press(d, QDialogButtonBox::Ok);
        });
        // Edit keeps the approval with its project.
        EXPECT_EQ(ProjectOf(c.idNo), QString::number(c.project));
    }
    // The project from the last case stays loaded after the register is closed.
    EXPECT_EQ(doc->m_Project.PIName, "Big, Bo");
}

TEST_F(IrbRegisterTest, AWriteTheDatabaseRefusesKeepsTheRecordOpenWithWhatWasTyped) {
    platform::ScopedDialogScript script;
    RunRegister(script, [&](QDialog& d) {
        script->When("CIrbDlg", [&](QDialog& r) {
            Type(r, "irbIdNoEdit", "BAD-1");
            // The dialog's own checks only ask whether a field is filled, so this date passes them
            // and it is the database that refuses it.
            Type(r, "approvalDateEdit", "2/31/2010"); // no such day
            platform::ScopedMessageRecorder recorder;
            const std::size_t start = calls.size();
            Press(r, QDialogButtonBox::Ok);
            EXPECT_FALSE(recorder->Texts().isEmpty()); // the session's report
            EXPECT_TRUE(r.isVisible());
            EXPECT_EQ(Child<QLineEdit>(r, "irbIdNoEdit").text(), "BAD-1");
            // The tidying command runs even though the write failed. There is no new search,
            // because the record is still open.
            EXPECT_EQ(CallsSince(start),
                      (std::vector<Call>{{"uspWriteNewCert", 7}, {"uspDeleteCertPers", 1}}));
            // Correcting the date in the same dialog is enough, as the other entries were kept.
            Type(r, "approvalDateEdit", "2/28/2010");
            Press(r, QDialogButtonBox::Ok);
            EXPECT_FALSE(r.isVisible());
        });
        Click(d, "addButton");
        ASSERT_NE(Row(d, "BAD-1"), nullptr);
        // The list shows the date with two digits for the month, although 2/28/2010 was typed.
        EXPECT_EQ(Row(d, "BAD-1")->text(CIrbListDlg::ColApprovalDate), "02/28/2010");
        Press(d, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(script->LeftOpen().isEmpty());
}

TEST_F(IrbRegisterTest, AnApprovalAddedAfterLoadingFromTheRegisterMarksThatProjectInTheTree) {
    CViewTreeProject* tree = app.MainFrame()->Tree();
    QTreeWidgetItem* annas = TreeItem(812);
    // An item under a collapsed parent has no rectangle to click on.
    annas->parent()->setExpanded(true);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(annas).center());
    ASSERT_EQ(doc->m_Project.CostCenter, 812.0f);
    // Remembered to show later that Anna's item, the last one clicked in the tree, is not changed
    // by work on another project.
    const int annasImage = annas->data(0, RoleImage).toInt();

    platform::ScopedDialogScript script;
    RunRegister(script, [&](QDialog& d) {
        ClickRow(d, "10-456");
        Press(d, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(doc->m_Project.CostCenter, 913.0f);
    // Jones's only approval is dated 02/20/2010, less than a month before the fixed day.
    EXPECT_EQ(TreeItem(913)->data(0, RoleImage).toInt(), IMG_ALL_CURRENT);

    CViewFormCompliance* form = app.MainFrame()->ComplianceForm();
    script->When("CComplianceDlg", [](QDialog& r) {
        Type(r, "protocolNoEdit", "OLD-1");
        // Ten years before the fixed day, so the new approval counts as expired as soon as it is
        // written.
        Type(r, "approvalDateEdit", "1/1/2000");
        Press(r, QDialogButtonBox::Ok);
    });
    Click(*form, "iacucAddButton");
    // The mark has to follow the project loaded through the register, not the item that was
    // clicked in the tree before.
    EXPECT_EQ(TreeItem(913)->data(0, RoleImage).toInt(), IMG_IACUC_EXPIRED);
    EXPECT_EQ(annas->data(0, RoleImage).toInt(), annasImage);
}

TEST_F(IrbRegisterTest, Screenshots) {
    platform::ScopedDialogScript script;
    RunRegister(script, [&](QDialog& d) {
        // Edit needs a marked row, otherwise the record would not open.
        ClickRow(d, "09-123");
        // Lets pending layout and painting finish before the window is checked and captured.
        QTest::qWait(20);
        EXPECT_EQ(novarel::test::LayoutFaults(d), QStringList{});
        EXPECT_TRUE(novarel::test::SaveScreenshot(d, "irb_register"));
        script->When("CIrbDlg", [&](QDialog& r) {
            QTest::qWait(20);
            EXPECT_EQ(novarel::test::LayoutFaults(r), QStringList{});
            EXPECT_TRUE(novarel::test::SaveScreenshot(r, "irb_record"));
            Press(r, QDialogButtonBox::Cancel);
        });
        Click(d, "editButton");
        Press(d, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(script->Opened(), (QStringList{"CIrbListDlg", "CIrbDlg"}));
}
