// The project form in the main window, on a small embedded database: what it shows, what it
// collects and in which order, its lists, its checks and its limits.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "dialogs/CStaffDlg.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/Layout.h"
#include "platform/RecordingMessageService.h"
#include "platform/Settings.h"
#include "views/CMainFrame.h"
#include "views/CViewFormStudy.h"
#include "views/CViewTreeProject.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::test;

namespace {
// Works the project form of a running main window through its widgets and checks the results in
// the form, in the document's record and in the database. For the first group of tests a fixture
// seeds two projects and two grants through an admin session, signs the program in through a
// scripted login and then finds controls by object name. Data moves both ways through the
// document: a load or the show hint fills the widgets, and the store hint or a save reads them
// back into m_Project. A command trace, a message recorder and a dialog script tell the tests what
// the program sent, said and opened. The last test repeats an edit and save on generated demo
// data, once for each database engine.
QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// The seeding has to come before InitInstance and the pointers to frame, document and form can be
// taken only after it, so the order of the steps in SetUp matters. A fatal failure in SetUp keeps
// the test body from running, which is why the bodies use form and doc without checking them.
class ProjectForm : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        // The second value is the status, counted as the rows of grantStatusCombo: 0 shows as
        // "Active" and 3 as "Pending". The returned ids are kept so that tests can tell which
        // project is loaded.
        a = fixture::AddProject(admin, {812.0f, 0, "Smith, Anna", "Airway inflammation", "R01 HL000001"});
        b = fixture::AddProject(admin, {913.0f, 3, "Jones, Bea", "Sleep and memory", "K23 MH000002"});
        // Two further grants of different status, 3 and 0, which let the grant list test see by
        // which status the list was filled: the P30 grant belongs under "Pending", the U54 grant
        // under "Active".
        fixture::AddGrant(admin, "P30 CA000009", 3, "2011", "NCI", "Cancer center support");
        fixture::AddGrant(admin, "U54 GM000010", 0, "2008", "NIGMS", "Translational network");

        // The script must exist before InitInstance, which runs the login. It ends with SetUp, so
        // a test that expects a dialog brings its own script.
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        doc = app.Doc();
        form = frame->ProjectForm();
        ASSERT_NE(form, nullptr);
        // The options are read, given a trace and written back, so the others keep their values.
        // Commands sent during start-up came before the trace and are not in calls.
        auto options = vellumox::GetOptions(doc->m_ADO);
        options.trace = [this](const std::string& command, std::size_t) { calls.push_back(command); };
        vellumox::SetOptions(doc->m_ADO, options);
        // Focus and Tab handling depend on an active window; without the wait, tests that ask for
        // the focus widget or rely on leaving a field could fail by timing.
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }

    // Loading with the flag set would first save the edit, hence the reset. A failed ASSERT here
    // returns from this helper only; the calling test runs on with whatever project was shown
    // before.
    void Load(float costCenter) {
        doc->m_bModified = 0; // a plain switch: nothing to save
        ASSERT_EQ(doc->LoadProject(costCenter), 1);
    }

    QLineEdit& Edit(const char* name) { return Child<QLineEdit>(*form, name); }
    QString Text(const char* name) { return Edit(name).text(); }
    QComboBox& Combo(const char* name) { return Child<QComboBox>(*form, name); }
    QPlainTextEdit& Description() { return Child<QPlainTextEdit>(*form, "descriptionEdit"); }
    // Tab takes the focus away as a person would, which sets off what the form does on leaving a
    // field, such as looking up a cost center.
    void Leave(const char* name) { QTest::keyClick(&Edit(name), Qt::Key_Tab); }
    // Counts through the admin session, so the answer is what the database holds and not what the
    // program believes. It comes back as text and is meant to be compared with an earlier count.
    QString Count(const std::string& table) {
        return fixture::Query(admin, "SELECT count(*) AS v FROM " + table);
    }
    // Searches the traced commands for one that starts with uspWrite or uspUpdate. rfind with
    // position 0 can match only at the start, so it is a prefix test: "uspCheckCostCenter" does
    // not count as a write.
    bool Wrote() const {
        for (const std::string& c : calls)
            if (c.rfind("uspWrite", 0) == 0 || c.rfind("uspUpdate", 0) == 0)
                return true;
        return false;
    }

    fixture::Dove dove;
    // A session apart from the one the program opens, used for seeding and for reading back.
    MyADO admin;
    // Stay at -1 until SetUp has the ids, the same value the document's ProjectId has for a
    // project that was never saved.
    std::int32_t a = -1, b = -1;
    CNovarelApp app;
    CMainFrame* frame = nullptr;
    CDoc* doc = nullptr;
    CViewFormStudy* form = nullptr;
    // Commands in the order sent. Tests clear it just before the step they want to look at.
    std::vector<std::string> calls;
};

// Every field of the form, empty.
void ExpectEmpty(const CViewFormStudy& form) {
    // The cost center is a number in the record, so an empty form shows 0 here and not an empty
    // text.
    EXPECT_EQ(Child<QLineEdit>(form, "costCenterEdit").text(), "0");
    // Index -1 is a combo box with nothing chosen; row 0 would already mean "Active".
    EXPECT_EQ(Child<QComboBox>(form, "grantStatusCombo").currentIndex(), -1);
    EXPECT_EQ(Child<QComboBox>(form, "piNameCombo").currentText(), "");
    EXPECT_EQ(Child<QComboBox>(form, "grantNoCombo").currentText(), "");
    for (const char* name :
         {"yrFundedEdit", "dateSubEdit", "sourceEdit", "projectTitleEdit", "projectStartEdit",
          "projectEndEdit", "tdrEdit", "tfaEdit", "cyStartEdit", "cyEndEdit", "cdrEdit", "drfaEdit",
          "overlapEdit", "priorityScoreEdit", "percentileEdit"})
        EXPECT_EQ(Child<QLineEdit>(form, name).text(), "") << name;
    EXPECT_EQ(Child<QPlainTextEdit>(form, "descriptionEdit").toPlainText(), "");
    EXPECT_FALSE(Child<QCheckBox>(form, "humanSubjectsCheck").isChecked());
    EXPECT_FALSE(Child<QCheckBox>(form, "animalsCheck").isChecked());
}
} // namespace

TEST_F(ProjectForm, LaidOutAsTheRecordWithItsStatusItemsAndTabOrder) {
    EXPECT_EQ(frame->TabWindow()->widget(0)->objectName(), "projectPage");
    EXPECT_TRUE(frame->TabWindow()->widget(0)->isAncestorOf(form));
    EXPECT_EQ(Items(Combo("grantStatusCombo")), (QStringList{"Active", "Closed-Funded", "Closed-Not Funded",
                                                             "Pending", "Clinical", "Completed"}));
    EXPECT_FALSE(Combo("grantStatusCombo").isEditable());
    EXPECT_TRUE(Combo("piNameCombo").isEditable());
    EXPECT_TRUE(Combo("grantNoCombo").isEditable());
    // Every control has its label, and Tab walks them in the order of the record.
    const QStringList order{"costCenterEdit",  "grantStatusCombo", "piNameCombo",
                            "grantNoCombo",    "yrFundedEdit",     "dateSubEdit",
                            "sourceEdit",      "projectTitleEdit", "humanSubjectsCheck",
                            "animalsCheck",    "projectStartEdit", "projectEndEdit",
                            "tdrEdit",         "tfaEdit",          "cyStartEdit",
                            "cyEndEdit",       "cdrEdit",          "drfaEdit",
                            "descriptionEdit", "overlapEdit",      "priorityScoreEdit",
                            "percentileEdit",  "historyButton",    "addButton"};
    // Runs parallel to order, entry by entry, so a control added to one list needs its entry in
    // the other. Check boxes and buttons carry their own text and have an empty entry.
    const QStringList labels{"Cost Center",
                             "Grant Status",
                             "P.I. Name",
                             "Grant No",
                             "Yr Funded",
                             "Date Submitted",
                             "Source",
                             "Project Title",
                             "",
                             "",
                             "Project Date",
                             "To",
                             "TDR",
                             "TFA",
                             "Current Year",
                             "To",
                             "CDR",
                             "DRFA",
                             "Description",
                             "Overlap",
                             "Priority Score",
                             "Percentile",
                             "",
                             ""};
    // Follows the focus chain from the first control and compares names as it goes. The ASSERT
    // ends the test at the first mismatch, since all later positions would be shifted as well.
    QWidget* w = &Child<QWidget>(*form, order[0]);
    for (int i = 0; i < order.size(); ++i) {
        ASSERT_EQ(w->objectName(), order[i]) << i;
        EXPECT_EQ(platform::FieldLabel(form, w), labels[i]) << order[i].toStdString();
        w = w->nextInFocusChain();
        // The chain is a ring through the whole window, so it also passes widgets that take no
        // focus, widgets outside the form and the line edit inside an editable combo box. These
        // are skipped. The ancestor test has to stand before the parent test: a widget inside the
        // form surely has a parent, another one may have none.
        while (w->focusPolicy() == Qt::NoFocus || !form->isAncestorOf(w) ||
               w->parentWidget()->inherits("QComboBox"))
            w = w->nextInFocusChain();
    }
}

// The first check covers the state after start-up. The second comes after a project was shown, so
// a field that a new project fails to clear would turn up here.
TEST_F(ProjectForm, StartsAndFileNewShowAnEmptyForm) {
    ExpectEmpty(*form);
    Load(812.0f);
    EXPECT_EQ(Text("projectTitleEdit"), "Airway inflammation");
    app.OnFileNew();
    ExpectEmpty(*form);
    EXPECT_EQ(doc->m_bModified, 0);
    EXPECT_EQ(doc->m_bNewProject, 1);
}

// Also fixes the display formats: cost center 812.0 appears as "812", dates as month/day/year with
// leading zeros, and 250000 as "$250,000.00". An amount that is not given appears as an empty
// field. Filling the widgets must not count as an edit, so the modified flag is still 0 at the
// end.
TEST_F(ProjectForm, ShowsEveryFieldOfTheLoadedProject) {
    Load(812.0f);
    EXPECT_EQ(Text("costCenterEdit"), "812");
    EXPECT_EQ(Combo("grantStatusCombo").currentText(), "Active");
    EXPECT_EQ(Combo("piNameCombo").currentText(), "Smith, Anna");
    EXPECT_EQ(Combo("grantNoCombo").currentText(), "R01 HL000001");
    EXPECT_EQ(Text("yrFundedEdit"), "2009");
    EXPECT_EQ(Text("dateSubEdit"), "02/05/2009");
    EXPECT_EQ(Text("sourceEdit"), "NIH");
    EXPECT_EQ(Text("projectStartEdit"), "07/01/2009");
    EXPECT_EQ(Text("projectEndEdit"), "06/30/2014");
    EXPECT_EQ(Text("tdrEdit"), "$250,000.00");
    EXPECT_EQ(Text("tfaEdit"), ""); // no amount
    EXPECT_EQ(Text("cdrEdit"), "$50,000.00");
    EXPECT_EQ(Description().toPlainText(), "Fixture project");
    EXPECT_EQ(Text("priorityScoreEdit"), "150");
    EXPECT_EQ(Text("percentileEdit"), "12.5");
    EXPECT_TRUE(Child<QCheckBox>(*form, "humanSubjectsCheck").isChecked());
    EXPECT_FALSE(Child<QCheckBox>(*form, "animalsCheck").isChecked());
    EXPECT_EQ(doc->m_bModified, 0);
}

TEST_F(ProjectForm, GrantListOffersActiveGrantsOnFocusAndTheChosenStatusesGrants) {
    Load(913.0f); // a pending project
    QComboBox& grants = Combo("grantNoCombo");
    const QString shown = grants.currentText();
    // Taking the focus is what refills the list, here with grants of active status, although the
    // project itself is pending. The text in the box must survive the refill.
    grants.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Items(grants).contains("R01 HL000001"));
    EXPECT_TRUE(Items(grants).contains("U54 GM000010"));
    EXPECT_FALSE(Items(grants).contains("P30 CA000009"));
    EXPECT_EQ(grants.currentText(), shown); // the text stays

    doc->m_bModified = 0;
    QComboBox& status = Combo("grantStatusCombo");
    status.setFocus(Qt::TabFocusReason);
    // The loaded project is already "Pending", row 3. Stepping back to row 2 first makes the Down
    // key a real change to row 3, and a key press counts as the user's choice, which
    // setCurrentIndex alone does not signal.
    status.setCurrentIndex(2); // "Closed-Not Funded"; the key moves on to "Pending"
    QTest::keyClick(&status, Qt::Key_Down);
    ASSERT_EQ(status.currentText(), "Pending");
    EXPECT_EQ(doc->m_bModified, 1);
    EXPECT_TRUE(Items(grants).contains("P30 CA000009"));
    EXPECT_FALSE(Items(grants).contains("R01 HL000001"));
    EXPECT_EQ(grants.currentText(), shown);

    // Back in the grant list, the active grants again.
    grants.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Items(grants).contains("R01 HL000001"));

    QComboBox& names = Combo("piNameCombo");
    names.setFocus(Qt::TabFocusReason);
    // The list holds the investigators of the two seeded projects in alphabetical order, while the
    // text still names the loaded project's own.
    EXPECT_EQ(Items(names), (QStringList{"Jones, Bea", "Smith, Anna"}));
    EXPECT_EQ(names.currentText(), "Jones, Bea");
}

// Before the choice the form shows the project's own grant with 2009 and NIH, so 2008 and NIGMS
// can only have come from the chosen grant.
TEST_F(ProjectForm, ChoosingAGrantNumberCopiesTheGrantsData) {
    Load(812.0f);
    QComboBox& grants = Combo("grantNoCombo");
    ChooseFromList(grants, "U54 GM000010");
    EXPECT_EQ(grants.currentText(), "U54 GM000010");
    EXPECT_EQ(Text("yrFundedEdit"), "2008");
    EXPECT_EQ(Text("sourceEdit"), "NIGMS");
    EXPECT_EQ(Combo("grantStatusCombo").currentText(), "Active");
    // The form has no field for the grant title, so the record is the place to look for it.
    EXPECT_EQ(doc->m_Project.GrantTitle, "Translational network");

    // A number the database doesn't know leaves the grant's fields as they were.
    grants.addItem("Z99 UNKNOWN");
    ChooseFromList(grants, "Z99 UNKNOWN");
    EXPECT_EQ(Text("yrFundedEdit"), "2008");
    EXPECT_EQ(Text("sourceEdit"), "NIGMS");
    EXPECT_EQ(grants.currentText(), "U54 GM000010");
}

// Separates typing from choosing: typed text marks the project modified but copies no grant data,
// even when it equals an entry of the list.
TEST_F(ProjectForm, AGrantNumberTypedAndConfirmedWithReturnCopiesNothingTheArrowKeysDo) {
    Load(812.0f);
    QComboBox& grants = Combo("grantNoCombo");
    grants.setFocus(Qt::TabFocusReason);
    // Makes sure the typed number really is in the list; otherwise the test would pass without
    // showing anything about matching texts.
    ASSERT_GE(grants.findText("U54 GM000010"), 0);
    // Selecting all makes the typed text replace the old number instead of being added to it.
    grants.lineEdit()->selectAll();
    QTest::keyClicks(&grants, "U54 GM000010"); // the text of an item of the list
    QTest::keyClick(&grants, Qt::Key_Return);
    EXPECT_EQ(grants.currentText(), "U54 GM000010");
    EXPECT_EQ(Text("yrFundedEdit"), "2009"); // the project's own grant's
    EXPECT_EQ(Text("sourceEdit"), "NIH");
    EXPECT_EQ(doc->m_bModified, 1);
    // Nor does leaving the box with such a text.
    grants.lineEdit()->selectAll();
    QTest::keyClicks(&grants, "R01 HL000001");
    QTest::keyClick(&grants, Qt::Key_Tab);
    // Confirms that the focus did leave the box, so the checks that follow speak about leaving it.
    EXPECT_NE(QApplication::focusWidget(), &grants);
    EXPECT_EQ(Text("yrFundedEdit"), "2009");
    EXPECT_EQ(Text("sourceEdit"), "NIH");
    grants.setFocus(Qt::TabFocusReason);

    // Stepping through the closed list with the arrow keys is choosing from it.
    const int at = grants.currentIndex();
    // Picks a direction in which the key can move. In a list of two, row 0 gives 1 < 2 and Down,
    // row 1 gives 2 < 2, which is false, and Up.
    const bool down = at + 1 < grants.count();
    QTest::keyClick(&grants, down ? Qt::Key_Down : Qt::Key_Up);
    const QString chosen = grants.currentText();
    ASSERT_NE(chosen, "U54 GM000010");
    EXPECT_EQ(doc->m_Project.GrantNo, chosen);
}

TEST_F(ProjectForm, EveryEditTickAndChoiceMarksTheProjectModifiedAndALoadClearsIt) {
    for (const char* name :
         {"costCenterEdit", "yrFundedEdit", "dateSubEdit", "sourceEdit", "projectTitleEdit",
          "projectStartEdit", "projectEndEdit", "tdrEdit", "tfaEdit", "cyStartEdit", "cyEndEdit", "cdrEdit",
          "drfaEdit", "overlapEdit", "priorityScoreEdit", "percentileEdit"}) {
        // Reloading for each name puts the flag back to 0, so a field that fails to set it can't
        // hide behind the one before.
        Load(812.0f);
        ASSERT_EQ(doc->m_bModified, 0);
        // A lone "1" is no valid date, yet the flag is set: it follows the edit, not the validity
        // of the text.
        Type(*form, name, "1");
        EXPECT_EQ(doc->m_bModified, 1) << name;
    }
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"description", [&] { QTest::keyClicks(&Description(), "x"); }},
        {"human subjects", [&] { Click(*form, "humanSubjectsCheck"); }},
        {"animals", [&] { Click(*form, "animalsCheck"); }},
        {"status", [&] { QTest::keyClick(&Combo("grantStatusCombo"), Qt::Key_Down); }},
        {"pi typed", [&] { QTest::keyClicks(Combo("piNameCombo").lineEdit(), "x"); }},
        {"pi chosen",
         [&] {
             QComboBox& names = Combo("piNameCombo");
             // The focus fills the list, so that row 0 exists; it is "Jones, Bea", another name
             // than the loaded project's.
             names.setFocus(Qt::TabFocusReason);
             names.setCurrentIndex(0);
             // setCurrentIndex does not emit activated, which Qt reserves for a choice by the
             // user, so the test sends it by hand.
             emit names.activated(0);
         }},
        {"grant typed", [&] { QTest::keyClicks(Combo("grantNoCombo").lineEdit(), "x"); }},
    };
    for (const auto& [name, act] : actions) {
        Load(812.0f);
        ASSERT_EQ(doc->m_bModified, 0);
        act();
        EXPECT_EQ(doc->m_bModified, 1) << name;
    }
    // Loading another project saves the edit and clears the flag.
    ASSERT_EQ(doc->LoadProject(913.0f), 1);
    EXPECT_EQ(doc->m_bModified, 0);
}

TEST_F(ProjectForm, AKnownCostCenterTypedIntoANewProjectLoadsIt) {
    app.OnFileNew();
    // Taken after the new project is begun and compared later, to show that the half-entered
    // project left no row behind when the known one was loaded.
    const QString projects = Count("projects");
    calls.clear();
    Type(*form, "costCenterEdit", "812");
    Leave("costCenterEdit");
    EXPECT_EQ(doc->m_Project.ProjectId, a);
    EXPECT_EQ(Text("projectTitleEdit"), "Airway inflammation");
    EXPECT_FALSE(Wrote());
    EXPECT_EQ(Count("projects"), projects);

    // The same in a project that was loaded does nothing.
    calls.clear();
    Type(*form, "costCenterEdit", "913");
    Leave("costCenterEdit");
    EXPECT_EQ(doc->m_Project.ProjectId, a);
    EXPECT_EQ(Text("costCenterEdit"), "913");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "uspCheckCostCenter"), 0);

    // An unknown cost center in a new project: it stays new.
    platform::ScopedMessageRecorder recorder;
    // The step before left an unsaved cost center, so starting a new project asks whether to save
    // it. The answer has to be scripted before OnFileNew.
    recorder->Script({platform::IDNO}); // the edited cost center is not saved
    app.OnFileNew();
    Type(*form, "costCenterEdit", "4711");
    Leave("costCenterEdit");
    // An id of -1 shows that nothing was loaded and nothing was saved.
    EXPECT_EQ(doc->m_Project.ProjectId, -1);
    EXPECT_EQ(Text("costCenterEdit"), "4711");
}

TEST_F(ProjectForm, AddOnANeverSavedProjectAsksForASaveFirst) {
    platform::ScopedMessageRecorder recorder;
    platform::ScopedDialogScript script;
    // The spy tells whether the request left the form at all: for an unsaved project the message
    // must replace it, so the count stays 0.
    QSignalSpy add(form, &CViewFormStudy::AddPersonRequested);
    Click(*form, "addButton");
    EXPECT_EQ(recorder->Texts(), QStringList{"Please Save this project first!"});
    EXPECT_EQ(recorder->Messages()[0].kind, platform::MessageKind::OkStop);
    EXPECT_EQ(add.count(), 0);

    recorder->Clear();
    Load(812.0f);
    // Starts at 1 so that the -1 expected at the end can only have been written by the dialog
    // callback.
    std::int32_t persId = 1;
    script->When("CStaffDlg", [&persId](QDialog& dlg) { persId = static_cast<CStaffDlg&>(dlg).PersId(); });
    Click(*form, "addButton");
    EXPECT_TRUE(recorder->Texts().isEmpty());
    EXPECT_EQ(add.count(), 1);
    EXPECT_EQ(script->Opened(), QStringList{"CStaffDlg"}); // the staff dialog, with no person chosen
    EXPECT_EQ(persId, -1);
}

// LoadGrantByNumber puts a title into the record, and the next store hint replaces it with an
// empty text. Code that needs the title has to use it before the form is collected again.
TEST_F(ProjectForm, CollectingAlwaysEmptiesTheGrantTitle) {
    Load(812.0f);
    doc->LoadGrantByNumber("U54 GM000010");
    ASSERT_EQ(doc->m_Project.GrantTitle, "Translational network");
    doc->UpdateAllViews(nullptr, HINT_STORE_PROJECT);
    EXPECT_EQ(doc->m_Project.GrantTitle, "");
}

TEST_F(ProjectForm, EachLimitHoldsTypingAndRefusesALongerTextFromTheDatabase) {
    // The pointer to member lets one loop body write to any of the five record fields. The label
    // is the name the refusal message uses.
    struct Limit {
        const char* name;
        const char* label;
        int chars;
        QString CProjectRec::*field;
    };
    const Limit limits[] = {
        {"projectTitleEdit", "Project Title", 255, &CProjectRec::ProjectTitle},
        {"overlapEdit", "Overlap", 499, &CProjectRec::Overlap},
        {"priorityScoreEdit", "Priority Score", 10, &CProjectRec::PriorityScore},
        {"percentileEdit", "Percentile", 10, &CProjectRec::Percentile},
        {"descriptionEdit", "Description", 3999, &CProjectRec::Description},
    };
    for (const Limit& l : limits) {
        // Brings back short texts, since the previous round left an overlong one in the form and
        // the record.
        Load(812.0f);
        const bool memo = QString(l.name) == "descriptionEdit";
        if (memo) {
            Description().setFocus();
            Description().selectAll();
            // A paste goes in as one piece and is cut: 3999 + 5 = 4004 characters go in and 3999
            // stay. The keys typed afterwards find the field full and add nothing.
            Description().insertPlainText(QString(l.chars + 5, QLatin1Char('p'))); // a paste
            QTest::keyClicks(&Description(), "typed");
            EXPECT_EQ(Description().toPlainText().size(), l.chars);
        } else {
            // Three characters too many are typed; for the title 258 go in and 255 stay.
            Type(*form, l.name, QString(l.chars + 3, QLatin1Char('t')));
            EXPECT_EQ(Text(l.name).size(), l.chars) << l.name;
        }

        platform::ScopedMessageRecorder recorder;
        // Writing to the record goes round the limit on typing. A title of 256 characters is then
        // shown whole and not silently cut, and the store refuses it with a message that names
        // both 255 and 256.
        doc->m_Project.*l.field = QString(l.chars + 1, QLatin1Char('d'));
        doc->UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
        EXPECT_EQ(memo ? Description().toPlainText().size() : Text(l.name).size(), l.chars + 1) << l.name;
        doc->UpdateAllViews(nullptr, HINT_STORE_PROJECT);
        EXPECT_EQ(recorder->Texts(),
                  QStringList{QStringLiteral("%1: please enter no more than %2 characters (it holds %3).")
                                  .arg(l.label)
                                  .arg(l.chars)
                                  .arg(l.chars + 1)})
            << l.name;
    }
}

// Fixes the order in which the form is read: reading stops at the first field that fails. Moving a
// field to the other side of the cost center changes which values reach the record after a
// failure, and this test shows it.
TEST_F(ProjectForm, AFieldThatFailsStopsTheReadingFieldsBeforeItCarriedAfterItKept) {
    Load(812.0f);
    // New values in every field; the cost center is no number.
    Type(*form, "cyEndEdit", "6/30/2012");
    Type(*form, "cyStartEdit", "7/1/2011");
    Description().setPlainText("New description");
    Click(*form, "animalsCheck");
    Type(*form, "overlapEdit", "None");
    Type(*form, "projectEndEdit", "6/30/2015");
    Type(*form, "projectStartEdit", "7/1/2010");
    Combo("grantStatusCombo").setCurrentIndex(4);
    Type(*form, "tdrEdit", "$300,000.00");
    Type(*form, "projectTitleEdit", "New title");
    Type(*form, "cdrEdit", "60000");
    // An empty text, letters and ".0" are all refused as no number, with the same message.
    for (const char* cc : {"", "abc", ".0"}) {
        Type(*form, "costCenterEdit", cc);
        Combo("grantNoCombo").setEditText("NEW GRANT");
        Type(*form, "sourceEdit", "NSF");
        Type(*form, "yrFundedEdit", "2012");
        Combo("piNameCombo").setEditText("Lee, Chris");
        Type(*form, "percentileEdit", "3");
        Type(*form, "priorityScoreEdit", "120");
        Type(*form, "drfaEdit", "5");
        Type(*form, "tfaEdit", "6");
        Type(*form, "dateSubEdit", "1/2/2010");

        platform::ScopedMessageRecorder recorder;
        // The failed store reports one message and puts the focus on the field at fault, so the
        // person can correct it at once.
        doc->UpdateAllViews(nullptr, HINT_STORE_PROJECT);
        EXPECT_EQ(recorder->Texts(), QStringList{"Cost Center: please enter a number."}) << cc;
        EXPECT_EQ(QApplication::focusWidget(), &Edit("costCenterEdit"));
        const CProjectRec& p = doc->m_Project;
        // Read before the cost center:
        EXPECT_EQ(p.CYEnd, "6/30/2012");
        EXPECT_EQ(p.CYStart, "7/1/2011");
        EXPECT_EQ(p.Description, "New description");
        EXPECT_EQ(p.Animals, 1);
        EXPECT_EQ(p.Overlap, "None");
        EXPECT_EQ(p.ProjectEnd, "6/30/2015");
        EXPECT_EQ(p.ProjectStart, "7/1/2010");
        EXPECT_EQ(p.Status, 4);
        // "$300,000.00" is read without its sign and comma as 300000, and a bare "60000" is
        // accepted just as well. Dates are carried as typed, without leading zeros.
        EXPECT_EQ(p.TDR, 300000.0f);
        EXPECT_EQ(p.ProjectTitle, "New title");
        EXPECT_EQ(p.CDR, 60000.0f);
        // The cost center and what comes after it keep what was last shown:
        EXPECT_EQ(p.CostCenter, 812.0f) << cc;
        EXPECT_EQ(p.GrantNo, "R01 HL000001");
        EXPECT_EQ(p.Source, "NIH");
        EXPECT_EQ(p.YrFunded, "2009");
        EXPECT_EQ(p.PIName, "Smith, Anna");
        EXPECT_EQ(p.Percentile, "12.5");
        EXPECT_EQ(p.PriorityScore, "150");
        // -999 is how the record holds an amount that is not given; the form shows this project's
        // TFA as an empty field.
        EXPECT_EQ(p.DRFA, -999.0f);
        EXPECT_EQ(p.TFA, -999.0f);
        EXPECT_EQ(p.DateSub, "02/05/2009");
    }
}

TEST_F(ProjectForm, ANewProjectSavedAndReloadedShowsEveryFieldAsTyped) {
    app.OnFileNew();
    Type(*form, "costCenterEdit", "5021");
    // Leaving the field runs the lookup. No project has 5021, so the project stays new and the
    // rest is typed into it.
    Leave("costCenterEdit");
    Combo("grantStatusCombo").setCurrentIndex(3);
    Combo("piNameCombo").setEditText("Lee, Chris");
    Combo("grantNoCombo").setEditText("R21 NS999999");
    Type(*form, "yrFundedEdit", "2010");
    Type(*form, "dateSubEdit", "03/15/2010");
    Type(*form, "sourceEdit", "NINDS");
    Type(*form, "projectTitleEdit", "Gait after stroke");
    // Both boxes start unticked in a new project, so one click each ticks them.
    Click(*form, "humanSubjectsCheck");
    Click(*form, "animalsCheck");
    Type(*form, "projectStartEdit", "07/01/2010");
    Type(*form, "projectEndEdit", "06/30/2013");
    Type(*form, "tdrEdit", "$1,234,567.89");
    Type(*form, "tfaEdit", "$400.00");
    Type(*form, "cyStartEdit", "07/01/2011");
    Type(*form, "cyEndEdit", "06/30/2012");
    Type(*form, "cdrEdit", "$45,000.50");
    Type(*form, "drfaEdit", "$12.34");
    Description().setFocus();
    QTest::keyClicks(&Description(), "Walking speed");
    QTest::keyClick(&Description(), Qt::Key_Return);
    QTest::keyClicks(&Description(), "and balance");
    Type(*form, "overlapEdit", "None with R01 HL000001");
    Type(*form, "priorityScoreEdit", "142");
    Type(*form, "percentileEdit", "8.0");
    QWidget* const fields[] = {&Edit("costCenterEdit"), &Edit("tdrEdit"), &Edit("cdrEdit"),
                               &Edit("drfaEdit")};
    // Notes what the widgets hold before the save, to compare it with what they show after the
    // reload.
    QStringList typed;
    for (QWidget* w : fields)
        typed << static_cast<QLineEdit*>(w)->text();

    platform::ScopedMessageRecorder recorder;
    // Saves by the shortcut on the main window, which covers the path from the key to the
    // document. An empty recorder means no check objected.
    QTest::keySequence(frame, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(recorder->Texts().isEmpty());
    ASSERT_GT(doc->m_Project.ProjectId, 0);
    EXPECT_EQ(doc->m_bModified, 0);

    // Empties the form first, so that whatever appears after FindProject has come from the
    // database and is not left over from typing.
    app.OnFileNew();
    EXPECT_EQ(Text("projectTitleEdit"), "");
    doc->FindProject("5021", "");
    ASSERT_EQ(Text("projectTitleEdit"), "Gait after stroke");
    EXPECT_EQ(Combo("grantStatusCombo").currentText(), "Pending");
    EXPECT_EQ(Combo("piNameCombo").currentText(), "Lee, Chris");
    EXPECT_EQ(Combo("grantNoCombo").currentText(), "R21 NS999999");
    EXPECT_EQ(Text("yrFundedEdit"), "2010");
    EXPECT_EQ(Text("dateSubEdit"), "03/15/2010");
    EXPECT_EQ(Text("sourceEdit"), "NINDS");
    EXPECT_TRUE(Child<QCheckBox>(*form, "humanSubjectsCheck").isChecked());
    EXPECT_TRUE(Child<QCheckBox>(*form, "animalsCheck").isChecked());
    EXPECT_EQ(Text("projectStartEdit"), "07/01/2010");
    EXPECT_EQ(Text("projectEndEdit"), "06/30/2013");
    EXPECT_EQ(Text("tfaEdit"), "$400.00");
    EXPECT_EQ(Text("cyStartEdit"), "07/01/2011");
    EXPECT_EQ(Text("cyEndEdit"), "06/30/2012");
    EXPECT_EQ(Description().toPlainText(), "Walking speed\nand balance");
    EXPECT_EQ(Text("overlapEdit"), "None with R01 HL000001");
    EXPECT_EQ(Text("priorityScoreEdit"), "142");
    EXPECT_EQ(Text("percentileEdit"), "8.0");
    QStringList shown;
    for (QWidget* w : fields)
        shown << static_cast<QLineEdit*>(w)->text();
    // Amounts are 32-bit floats: $1,234,567.89 is kept to the nearest float, a few cents off.
    EXPECT_EQ(shown[0], typed[0]);
    // Between 2^20 and 2^21 a 32-bit float moves in steps of 0.125. The neighbours of 1,234,567.89
    // are .875 and the next whole number; .875 is nearer and prints as .88.
    EXPECT_EQ(shown[1], "$1,234,567.88");
    // 45,000.50 is exact as a float, and the error in 12.34 is far below a cent, so both come back
    // as typed.
    EXPECT_EQ(shown.mid(2), typed.mid(2));
}

TEST_F(ProjectForm, ARightClickOnTheFormOrTheTreeOpensFindProject) {
    platform::ScopedDialogScript script;
    // The answer serves one opening: the dialog opened later from the tree is listed as
    // unscripted.
    script->When("CFindProjectDlg", [](QDialog& dlg) {
        Type(dlg, "costCenterEdit", "913");
        Press(dlg, QDialogButtonBox::Ok);
    });
    // A label has no use for the click itself, so it stands for a click on the form's own surface.
    QTest::mouseClick(&Child<QLabel>(*form, "sourceLabel"), Qt::RightButton);
    EXPECT_EQ(script->Opened(), QStringList{"CFindProjectDlg"});
    EXPECT_EQ(doc->m_Project.ProjectId, b);
    EXPECT_EQ(Text("projectTitleEdit"), "Sleep and memory");

    // A right click into a field is the field's own.
    QTest::mouseClick(&Edit("sourceEdit"), Qt::RightButton);
    EXPECT_EQ(script->Opened().size(), 1);

    QWidget* tree = frame->Tree()->viewport();
    // Sent to the viewport, where a scroll area such as the tree receives its context menu events,
    // with the point given both in the viewport and on the screen.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), tree->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(tree, &click);
    EXPECT_EQ(script->Opened(), (QStringList{"CFindProjectDlg", "CFindProjectDlg"}));
    EXPECT_EQ(script->Unscripted(), QStringList{"CFindProjectDlg"}); // cancelled: nothing loaded
    EXPECT_EQ(doc->m_Project.ProjectId, b);
}

TEST_F(ProjectForm, Screenshot) {
    frame->showNormal();
    frame->resize(1280, 800);
    // The project chosen in the tree, as a person does.
    QTreeWidgetItem* active = frame->Tree()->Root()->child(0);
    // The project is picked below the first status node; selecting it in the tree is what loads
    // it, as the id check confirms.
    active->setExpanded(true);
    ASSERT_GT(active->childCount(), 0);
    frame->Tree()->setCurrentItem(active->child(0));
    ASSERT_EQ(doc->m_Project.ProjectId, a);
    Description().setPlainText(
        "Airway inflammation in adults with moderate to severe asthma: a two-arm trial of "
        "inhaled therapy with sputum and breath markers measured every three months.");
    // Gives the event loop time to lay out and paint before the window is measured and pictured.
    QTest::qWait(50);
    EXPECT_EQ(novarel::test::LayoutFaults(*frame), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*frame, "project_form"));
    // The whole form fits the tab without scrolling at this size.
    auto* page = qobject_cast<QScrollArea*>(frame->TabWindow()->widget(0));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->verticalScrollBar()->isVisible());
    EXPECT_FALSE(page->horizontalScrollBar()->isVisible());
}

namespace {
enum class Engine { Embedded, Postgres };

// The demo data made on a day in December 2026: its five-year grants end in 2031.
class ProjectFormOnDemo : public testing::TestWithParam<Engine> {
protected:
    // The fixed date keeps the demo data independent of the day the test runs. The driver setting
    // has to be stored before InitInstance, because the program connects during it.
    void SetUp() override {
        const bool postgres = GetParam() == Engine::Postgres;
        dove = postgres ? fixture::MakePostgres() : fixture::MakeEmbedded();
        fixture::FillDemo(dove, 200, QDate(2026, 12, 16));
        fixture::SignIn(admin, dove);
        if (postgres)
            platform::OpenSettings()->setValue("OdbcDriver", "PostgreSQL Unicode");
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        doc = app.Doc();
        form = frame->ProjectForm();
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    // Runs for both engines and also after a failed SetUp, so the driver setting does not reach
    // later tests. Removing a key that was never set does nothing.
    void TearDown() override { platform::OpenSettings()->remove("OdbcDriver"); }

    fixture::Dove dove;
    MyADO admin;
    CNovarelApp app;
    CMainFrame* frame = nullptr;
    CDoc* doc = nullptr;
    CViewFormStudy* form = nullptr;
};
} // namespace

TEST_P(ProjectFormOnDemo, AProjectEndingAfter2030SavesAfterAnEdit) {
    // Takes the lowest matching cost center, which gives the same project on each run over the
    // same data. With no match, min yields no value and the ASSERT explains why.
    const QString costCenter =
        fixture::Query(admin, "SELECT min(CC) AS v FROM projects WHERE ProjectEnd >= '2031-01-01'");
    ASSERT_FALSE(costCenter.isEmpty()) << "the demo made no project ending after 2030";
    doc->m_bModified = 0;
    ASSERT_EQ(doc->LoadProject(costCenter.toFloat()), 1);
    const QString end = Child<QLineEdit>(*form, "projectEndEdit").text();
    // The date ends in its year, so "06/30/2031" gives 2031.
    ASSERT_GE(end.right(4).toInt(), 2031) << end.toStdString();

    Type(*form, "projectTitleEdit", "Renewed after review");
    platform::ScopedMessageRecorder recorder;
    QTest::keySequence(frame, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(recorder->Texts(), QStringList{});
    EXPECT_EQ(doc->m_bModified, 0);

    // Read back by the administrator's own session, not the program's.
    const QString id = QString::number(doc->m_Project.ProjectId);
    EXPECT_EQ(
        fixture::Query(admin, "SELECT ProjectTitle AS v FROM projects WHERE ProjectId = " + id.toStdString()),
        "Renewed after review");
    // Clears the form before loading again, so that the end date and the title compared next are
    // read from the database.
    app.OnFileNew();
    doc->m_bModified = 0;
    ASSERT_EQ(doc->LoadProject(costCenter.toFloat()), 1);
    EXPECT_EQ(Child<QLineEdit>(*form, "projectEndEdit").text(), end);
    EXPECT_EQ(Child<QLineEdit>(*form, "projectTitleEdit").text(), "Renewed after review");
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjectFormOnDemo, testing::Values(Engine::Embedded, Engine::Postgres),
                         [](const auto& info) {
                             // Gives the instances readable names in place of an index. GoogleTest
                             // accepts only letters, digits and underscores here, and the names
                             // must differ.
                             return info.param == Engine::Embedded ? std::string("Embedded")
                                                                   : std::string("Postgres");
                         });
