// Percent effort on a small database: the Percent Effort dialog adding and editing a row (what the
// procedures receive, seen from inside the database), its checks before the write, the staff
// dialog's effort buttons and double-click, the effort history with its editor, and a person's
// projects opened from the personnel list.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "dialogs/CEditPeHistoryDlg.h"
#include "dialogs/CLoadProjectDlg.h"
#include "dialogs/CPeHistoryDlg.h"
#include "dialogs/CPercentEffortDlg.h"
#include "dialogs/CStaffDlg.h"
#include "dialogs/LoadProject.h"
#include "dialogs/PersonEfforts.h"
#include "dialogs/Staff.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "platform/Settings.h"
#include "views/CMainFrame.h"
#include "views/CViewListPers.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using test::Child;

namespace {

// The tests compare these texts whole with what the recorder holds, so a reworded message or a
// changed mark at its end fails them.
const QString kNoCostCenter = "You must select a Cost Center!";
const QString kNotFound = "Project Not Found!";
const QString kNoSelection = "Please highlight a selection!";

// Reads the first `columns` cells of each top-level row in list order, hidden columns included. A
// blank cell keeps its place, so a row without a position reads "5021||10", and an empty list
// gives an empty QStringList.
QStringList Rows(const QTreeWidget& list, int columns) {
    QStringList rows;
    for (int r = 0; r < list.topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << list.topLevelItem(r)->text(c);
        rows << cells.join('|');
    }
    return rows;
}

// Matches the text of column 0 exactly and returns the first hit, so "812" does not find the
// history list's "812.00". The result is null when no row matches; a caller that uses it directly
// must know the row is there.
QTreeWidgetItem* RowWith(const QTreeWidget& list, const QString& costCenter) {
    for (int r = 0; r < list.topLevelItemCount(); ++r)
        if (list.topLevelItem(r)->text(0) == costCenter)
            return list.topLevelItem(r);
    return nullptr;
}

// Selects by a real click, so the list's own mouse handling makes the selection. A missing row is
// a fatal failure, but it ends just this helper: the calling test goes on.
void Select(QTreeWidget& list, const QString& costCenter) {
    QTreeWidgetItem* row = RowWith(list, costCenter);
    ASSERT_NE(row, nullptr) << costCenter.toStdString();
    // visualItemRect answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the list itself.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(row).center());
}

// `at` is in viewport coordinates. On a row, the first click selects it before the double-click
// arrives; below the rows there is nothing to select.
void DoubleClick(QTreeWidget& list, QPoint at) {
    // A double-click as the window system sends it: press, release, then the double-click press.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

QComboBox& CostCenterBox(QWidget& dlg) {
    return Child<QComboBox>(dlg, "costCenterCombo");
}

// Chooses an entry of the cost-center list with the keyboard, as a person going down the list.
void Choose(QWidget& dlg, const QString& costCenter) {
    QComboBox& box = CostCenterBox(dlg);
    box.lineEdit()->setFocus(Qt::OtherFocusReason);
    // The bound stops the loop when the entry is not offered, and the assertion below then reports
    // it. With 812 and 5021 offered and no entry current, the first Down gives 812 and the second
    // 5021, within the three presses allowed.
    for (int i = 0; i <= box.count() && box.currentText() != costCenter; ++i)
        QTest::keyClick(box.lineEdit(), Qt::Key_Down);
    ASSERT_EQ(box.currentText(), costCenter);
}

// Replaces the text by keystrokes because QLineEdit::setText does not emit textEdited, which real
// typing does. The focus stays in the box afterwards, so whatever the dialog does on leaving it
// has not happened yet.
void TypeCostCenter(QWidget& dlg, const QString& text) {
    QLineEdit* edit = CostCenterBox(dlg).lineEdit();
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void Shoot(QWidget& widget, const QString& name) {
    // Grows the widget to its size hint but does not shrink one that is already larger, so the
    // layout check sees it with the room it asks for.
    widget.resize(widget.sizeHint().expandedTo(widget.size()));
    // Lets the event loop run, so the resize and the repaint are handled before the layout is
    // checked and the picture is taken.
    QTest::qWait(20);
    EXPECT_EQ(novarel::test::LayoutFaults(widget), QStringList{}) << name.toStdString();
    EXPECT_TRUE(novarel::test::SaveScreenshot(widget, name)) << name.toStdString();
}

// Works with two sessions on one database: `admin` prepares data and reads back what arrived,
// while `doc` is the session the dialogs use. Each test starts from three projects, two people and
// a single effort row, Smith's 20 percent as PI on the 812 project; Lee has none.
class Effort : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        sleep = fixture::AddProject(admin, {812.0f, 0, "Jones, Bea", "Sleep and memory"});
        asthma = fixture::AddProject(admin, {5021.0f, 0, "Smith, Anna", "Airway inflammation in asthma"});
        // The 1 in second place, where the other projects have 0, marks this one closed and keeps
        // 700 out of the cost centers offered.
        closed = fixture::AddProject(admin, {700.0f, 1, "Jones, Bea", "Closed study"});
        smith = fixture::AddPerson(admin, "Smith", "Anna", "asmith");
        lee = fixture::AddPerson(admin, "Lee", "Chris", "clee");
        fixture::AddEffort(admin, sleep, smith, "Smith", "20", "PI");
        // From here on the calls of both procedures are kept in sent_ tables, which Sent and
        // Writes read. The procedures still do their work: the staff tests see the added and
        // changed rows in the list.
        fixture::RecordCalls(admin, "uspWriteNewPE");
        fixture::RecordCalls(admin, "uspUpdatePE");
        // Cleared before the sign-in below, so that a value left in the settings is not there when
        // it runs.
        platform::OpenSettings()->remove("InitialLoginPassword");

        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // document that is not signed in.
        ASSERT_TRUE(doc.SignIn(QString::fromStdString(dove.server), QString::fromStdString(dove.user),
                               QString::fromStdString(dove.password)));
        // `options` is a copy, so the new reporter takes effect only through SetOptions below. It
        // turns database errors on doc's session into message boxes, which the recorder collects;
        // the tests of failing procedures therefore look at the last text and not at the number of
        // texts.
        auto options = vellumox::GetOptions(doc.m_ADO);
        options.reporter = [](const std::string& text) {
            platform::MessageBox(QString::fromStdString(text), platform::MessageKind::OkStop);
        };
        vellumox::SetOptions(doc.m_ADO, options);
        // Comes after the people were added, so that the table read into the document includes
        // them. A test that adds data later and needs the document to know it has to load again.
        doc.LoadPersonTable();
    }

    // AddProject hands back just the project id, so the grant id that goes with it is read from
    // the database. The alias v names the value, as in the other queries here.
    std::int32_t GrantOf(std::int32_t projectId) {
        return fixture::Query(admin, "SELECT GrantId AS v FROM projects WHERE ProjectId = " +
                                         std::to_string(projectId))
            .toInt();
    }

    // The values the last call of the procedure received, "|"-separated in the order named.
    QString Sent(const std::string& procedure, const std::string& columns = "GrantId, ProjectId, PersId, "
                                                                            "LastName, PTime, PPosition, "
                                                                            "Start, Finish, PeId") {
        // Builds one SQL expression from the column list: "PersId, PeId" becomes coalesce(PersId,
        // '') || '|' || coalesce(PeId, ''). Without coalesce a single NULL would make the whole
        // concatenation NULL and hide the other values.
        std::string joined;
        std::string rest = columns;
        // Each pass takes the name before the next ", " and then cuts it off together with the two
        // separator characters. The last name has no separator after it and is added below the
        // loop; a list of one name skips the loop altogether.
        for (std::size_t at; (at = rest.find(", ")) != std::string::npos; rest.erase(0, at + 2))
            joined += "coalesce(" + rest.substr(0, at) + ", '') || '|' || ";
        joined += "coalesce(" + rest + ", '')";
        // The highest seq is the latest call, so earlier calls in the same test do not show here;
        // Writes counts them.
        return fixture::Query(admin, "SELECT " + joined + " AS v FROM sent_" + procedure +
                                         " ORDER BY seq DESC LIMIT 1");
    }
    // Counts the calls since SetUp, over all dialogs the test has opened. Sent alone could not
    // tell a new call from an older one with the same values.
    int Writes(const std::string& procedure) {
        return fixture::Query(admin, "SELECT count(*) AS v FROM sent_" + procedure).toInt();
    }

    // The Percent Effort dialog as the staff dialog's Add prepares it, shown.
    std::unique_ptr<CPercentEffortDlg> OpenAdd(std::int32_t persId, const QString& last,
                                               std::int32_t projectId, std::int32_t grantId) {
        // The project and grant ids are just the starting point: a cost center that is found
        // replaces them. The effort id -1 stands for a row that does not exist yet, and it reaches
        // the procedure unchanged.
        auto dlg = std::make_unique<CPercentEffortDlg>();
        dlg->SetSession(&doc.m_ADO);
        dlg->SetMode(CPercentEffortDlg::ModeAdd);
        dlg->SetPersId(persId);
        dlg->SetLastName(last);
        dlg->SetProjectId(projectId);
        dlg->SetGrantId(grantId);
        dlg->SetEffortId(-1);
        Show(*dlg);
        return dlg;
    }
    // Shows the dialog without a modal loop, so the test keeps control. Keyboard focus needs an
    // active window: without the wait, Tab and the handling on leaving a box could not be relied
    // on.
    static void Show(QDialog& dlg) {
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }

    // Members are destroyed in reverse order, so the document and the admin session go before the
    // `dove` they signed in to. Keep `dove` first.
    fixture::Dove dove;
    MyADO admin;
    CDoc doc;
    platform::ScopedMessageRecorder recorder;
    std::int32_t sleep = -1, asthma = -1, closed = -1, smith = -1, lee = -1;
};

TEST_F(Effort, TheDialogOffersTheActiveCostCentersAndThePositions) {
    auto dlg = OpenAdd(smith, "Smith", sleep, GrantOf(sleep));
    EXPECT_EQ(dlg->objectName(), "CPercentEffortDlg");
    EXPECT_EQ(dlg->windowTitle(), "Percent Effort");
    QComboBox& box = CostCenterBox(*dlg);
    // Collected in list order, so the comparison also fixes the sequence: 812 stands before 5021,
    // although as text "5021" would sort first.
    QStringList offered;
    for (int i = 0; i < box.count(); ++i)
        offered << box.itemText(i);
    EXPECT_EQ(offered, (QStringList{"812", "5021"})); // the closed project's is not offered
    EXPECT_TRUE(box.isVisible());
    // The plain cost center field belongs to edit mode; here the list takes its place.
    EXPECT_FALSE(Child<QLineEdit>(*dlg, "costCenterShownEdit").isVisible());
    QComboBox& position = Child<QComboBox>(*dlg, "positionCombo");
    QStringList positions;
    for (int i = 0; i < position.count(); ++i)
        positions << position.itemText(i);
    EXPECT_EQ(positions, (QStringList{"PI", "Co-Investigator", "Key Personnel"}));
    // Being editable, the box also takes a position outside the three it offers.
    EXPECT_TRUE(position.isEditable());
    Shoot(*dlg, "percent_effort_add");
}

// However the cost center is given, the new row goes to its project, with effort id -1 and the
// open finish, and the dialog closes with OK.
TEST_F(Effort, ANewRowIsWrittenForTheCostCentersProjectWithIdMinusOneAndOpenFinish) {
    // The three ways in which a cost center can reach the dialog: picked from the list, typed and
    // left with Tab, or typed and still unconfirmed when OK is pressed.
    enum class How { Chosen, TypedThenTab, TypedThenOk };
    for (How how : {How::Chosen, How::TypedThenTab, How::TypedThenOk}) {
        SCOPED_TRACE(static_cast<int>(how));
        // The current project is another one: its ids are where the dialog starts.
        auto dlg = OpenAdd(lee, "Lee", sleep, GrantOf(sleep));
        if (how == How::Chosen)
            Choose(*dlg, "5021");
        else
            TypeCostCenter(*dlg, "5021");
        if (how == How::TypedThenTab) {
            EXPECT_EQ(dlg->ProjectId(), sleep); // typing alone looks nothing up
            QTest::keyClick(CostCenterBox(*dlg).lineEdit(), Qt::Key_Tab);
        }
        test::Type(*dlg, "percentEdit", "15");
        test::Type(*dlg, "startEdit", "9/1/2010");
        EXPECT_EQ(dlg->ProjectId(), asthma); // leaving the box looked it up
        // Written straight into the line edit, so OK has to take the position from the text and
        // not from a chosen entry.
        Child<QComboBox>(*dlg, "positionCombo").lineEdit()->setText("Co-Investigator");
        if (how == How::TypedThenOk)
            TypeCostCenter(*dlg, "5021"); // typed again and confirmed by OK itself
        // In the TypedThenOk pass the focus is back in the cost center box at this point, so the
        // text has been edited since the last lookup and OK has to deal with it.
        test::Press(*dlg, QDialogButtonBox::Ok);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_FALSE(dlg->isVisible());
        // The values follow the default column list of Sent. The start goes out as typed, 9/1/2010
        // without leading zeros; 1/1/1900 is the open finish and -1 the id of a row not yet
        // written.
        EXPECT_EQ(Sent("uspWriteNewPE"),
                  QStringLiteral("%1|%2|%3|Lee|15|Co-Investigator|9/1/2010|1/1/1900|-1")
                      .arg(GrantOf(asthma))
                      .arg(asthma)
                      .arg(lee));
        EXPECT_TRUE(recorder->Texts().isEmpty());
    }
    // One write for each of the three passes. Sent reads just the latest call, so this count shows
    // that each pass made its own and none made two.
    EXPECT_EQ(Writes("uspWriteNewPE"), 3);
    EXPECT_EQ(Writes("uspUpdatePE"), 0);
}

TEST_F(Effort, AnEditedRowKeepsItsProjectAndGrantAndItsCostCenterCannotChange) {
    // The id of the row that SetUp added for Smith on the 812 project. EffortId gives -1 when
    // there is no such row.
    const std::int32_t peId = fixture::EffortId(admin, smith, sleep);
    CPercentEffortDlg dlg;
    dlg.SetSession(&doc.m_ADO);
    dlg.SetMode(CPercentEffortDlg::ModeEdit);
    dlg.SetPersId(smith);
    dlg.SetLastName("Smith");
    // In edit mode the row's values come in through the setters, as text, and the dialog shows
    // them as they were given.
    dlg.SetCostCenter("812");
    dlg.SetPosition("PI");
    dlg.SetTime("20");
    dlg.SetStart("07/01/2009");
    dlg.SetProjectId(sleep);
    dlg.SetGrantId(GrantOf(sleep));
    dlg.SetEffortId(peId);
    Show(dlg);
    QLineEdit& shown = Child<QLineEdit>(dlg, "costCenterShownEdit");
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(shown.isReadOnly());
    EXPECT_EQ(shown.text(), "812");
    // The list is hidden and the field that replaces it is read-only, so the cost center of an
    // existing row cannot be changed here.
    EXPECT_FALSE(CostCenterBox(dlg).isVisible());
    EXPECT_EQ(Child<QLineEdit>(dlg, "percentEdit").text(), "20");
    EXPECT_EQ(Child<QLineEdit>(dlg, "startEdit").text(), "07/01/2009");
    Shoot(dlg, "percent_effort_edit");

    test::Type(dlg, "percentEdit", "35");
    test::Press(dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Just the percentage differs from what was set, 35 for 20. Project, grant, position, start
    // and effort id come back as they went in, and the finish is again the open one.
    EXPECT_EQ(Sent("uspUpdatePE"), QStringLiteral("%1|%2|%3|Smith|35|PI|07/01/2009|1/1/1900|%4")
                                       .arg(GrantOf(sleep))
                                       .arg(sleep)
                                       .arg(smith)
                                       .arg(peId));
    EXPECT_EQ(Writes("uspWriteNewPE"), 0);
    EXPECT_TRUE(recorder->Texts().isEmpty());
}

// What OK refuses, in the order it checks; each keeps the dialog open and writes nothing.
TEST_F(Effort, OkRefusesWhatCannotBeWrittenAndStaysOpen) {
    // Each case spoils one input and leaves the others valid, so the refusal can come from that
    // input alone.
    const struct {
        const char* name;
        std::int32_t persId;
        const char* last;
        const char* costCenter; // typed; empty: none
        const char* start;
        // What OK must say, compared whole. Empty means that the wording belongs to the date
        // check; such a case is then tested for one message that mentions a date.
        QStringList shown;
    } cases[] = {
        // The current project's ids are set; still, no cost center was chosen.
        {"no cost center", lee, "Lee", "", "9/1/2010", {kNoCostCenter}},
        {"unknown cost center", lee, "Lee", "9999", "9/1/2010", {kNotFound}},
        {"no person", -1, "Lee", "5021", "9/1/2010", {"Data Error!"}},
        {"no last name", lee, "", "5021", "9/1/2010", {"Data Error!"}},
        {"bad start", lee, "Lee", "5021", "13/45/2010", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->Clear();
        // Even the case without a cost center starts with valid ids of a real project, so those
        // ids alone must not be enough for OK.
        auto dlg = OpenAdd(c.persId, c.last, sleep, GrantOf(sleep));
        // An empty string leaves the box untouched, which is not the same as typing something and
        // deleting it.
        if (*c.costCenter)
            TypeCostCenter(*dlg, c.costCenter);
        // Typing here takes the focus out of the cost center box. For 9999 that already records
        // "Project Not Found!", so the recorder is emptied next, and the text checked below shows
        // that OK says it again.
        test::Type(*dlg, "startEdit", c.start);
        recorder->Clear(); // what leaving the box said is not OK's
        test::Press(*dlg, QDialogButtonBox::Ok);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        if (c.shown.isEmpty()) {
            // Fatal, because the next line reads element 0.
            ASSERT_EQ(recorder->Texts().size(), 1); // the date's own message
            EXPECT_TRUE(recorder->Texts()[0].contains("date", Qt::CaseInsensitive))
                << recorder->Texts()[0].toStdString();
        } else {
            EXPECT_EQ(recorder->Texts(), c.shown);
        }
    }
    // Checked once after the loop, so it covers all five refusals.
    EXPECT_EQ(Writes("uspWriteNewPE"), 0);
}

TEST_F(Effort, AnUnknownTypedCostCenterIsToldOnLeavingTheBoxAndKeepsTheIds) {
    auto dlg = OpenAdd(lee, "Lee", sleep, GrantOf(sleep));
    TypeCostCenter(*dlg, "9999");
    QTest::keyClick(CostCenterBox(*dlg).lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(recorder->Texts(), QStringList{kNotFound});
    EXPECT_EQ(dlg->ProjectId(), sleep);
    EXPECT_EQ(dlg->GrantId(), GrantOf(sleep));
    // A lookup that finds nothing must not count as a change either.
    EXPECT_FALSE(dlg->Edited());
    // Leaving the box again without typing looks nothing up.
    CostCenterBox(*dlg).lineEdit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(CostCenterBox(*dlg).lineEdit(), Qt::Key_Tab);
    // Still the one text from the first time the box was left; a second lookup of 9999 would have
    // added another.
    EXPECT_EQ(recorder->Texts().size(), 1);
    // Corrected, the row goes to the project typed.
    Choose(*dlg, "5021");
    test::Press(*dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // With a single column there is no separator, and Sent returns the bare value.
    EXPECT_EQ(Sent("uspWriteNewPE", "ProjectId"), QString::number(asthma));
}

TEST_F(Effort, AFailedWriteSaysSoAndKeepsTheDialogOpen) {
    // Replaces the procedure's body, so the call fails inside the database and not in the dialog.
    // SetUp makes a new database for each test, so the broken procedure does not reach the others.
    fixture::Query(
        admin, "UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' WHERE name = 'uspWriteNewPE'");
    auto dlg = OpenAdd(lee, "Lee", sleep, GrantOf(sleep));
    Choose(*dlg, "5021");
    test::Press(*dlg, QDialogButtonBox::Ok);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_FALSE(recorder->Texts().isEmpty());
    // The reporter set in SetUp may put the database's own error first, so the dialog's message is
    // looked for at the end.
    EXPECT_EQ(recorder->Texts().last(), "Error in write to table PE!");
    // -1 means that no row for Lee on this project was found, so the failed call left nothing
    // behind.
    EXPECT_EQ(fixture::EffortId(admin, lee, asthma), -1);
}

// The staff dialog's effort buttons, run as the program runs them.
class StaffEffort : public Effort {
protected:
    // Opens the staff dialog on the person (blank for an empty name) and runs `step` in it.
    void Staff(const QString& fullName, std::function<void(CStaffDlg&)> step) {
        // Has to be registered before OpenStaff, which runs the dialog: `step` is called while the
        // dialog is open, and Staff returns when it is over. A failed ASSERT inside `step` leaves
        // just the step, possibly before the line that closes the dialog.
        script->When("CStaffDlg", [step](QDialog& d) { step(static_cast<CStaffDlg&>(d)); });
        OpenStaff(doc, nullptr, fullName);
    }
    static QTreeWidget& List(QWidget& dlg) { return Child<QTreeWidget>(dlg, "effortList"); }

    platform::ScopedDialogScript script;
};

TEST_F(StaffEffort, EditAndDeleteWithoutASelectionAskForOne) {
    Staff("Smith, Anna", [this](CStaffDlg& dlg) {
        ASSERT_EQ(List(dlg).topLevelItemCount(), 1);
        test::Click(dlg, "editButton");
        test::Click(dlg, "deleteButton");
        // One message for each button. That no effort dialog came up is checked after the staff
        // dialog has closed, from the list of opened dialogs.
        EXPECT_EQ(recorder->Texts(), (QStringList{kNoSelection, kNoSelection}));
        EXPECT_EQ(List(dlg).topLevelItemCount(), 1);
        test::Press(dlg, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(script->Opened(), QStringList{"CStaffDlg"});
    EXPECT_GT(fixture::EffortId(admin, smith, sleep), 0);
}

TEST_F(StaffEffort, AddForAPersonEnteredWithNewSavesThePersonFirstWithoutAsking) {
    // Registered before the staff dialog opens, because it runs nested: the click on addButton in
    // the step below opens the effort dialog, and the click returns when that dialog is done.
    script->When("CPercentEffortDlg", [this](QDialog& d) {
        auto& effort = static_cast<CPercentEffortDlg&>(d);
        EXPECT_EQ(effort.Mode(), CPercentEffortDlg::ModeAdd);
        EXPECT_EQ(effort.EffortId(), -1);
        EXPECT_GT(effort.PersId(), 0); // the id the save gave
        Choose(d, "5021");
        test::Type(d, "percentEdit", "10");
        test::Press(d, QDialogButtonBox::Ok);
    });
    Staff({}, [this](CStaffDlg& dlg) {
        test::Click(dlg, "newButton");
        QLineEdit* user = Child<QComboBox>(dlg, "userNameCombo").lineEdit();
        user->setText("nokafor");
        test::Type(dlg, "lastNameEdit", "Okafor");
        test::Type(dlg, "firstNameEdit", "Ngozi");
        Child<QComboBox>(dlg, "statusCombo").setCurrentIndex(CStaffDlg::StatusActive);
        test::Click(dlg, "addButton");
        EXPECT_GT(dlg.PersId(), 0);
        // The new row is already in the list when the click returns. The middle cell is blank
        // because no position was entered.
        EXPECT_EQ(Rows(List(dlg), 3), QStringList{"5021||10"});
        test::Press(dlg, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(script->Opened(), (QStringList{"CStaffDlg", "CPercentEffortDlg"}));
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    EXPECT_TRUE(recorder->Texts().isEmpty()); // no duplicate question, nothing else
    const std::int32_t okafor =
        fixture::Query(admin, "SELECT PersId AS v FROM pers WHERE Username = 'nokafor'").toInt();
    ASSERT_GT(okafor, 0);
    // Okafor's own id went to the procedure, so the person was saved before the effort row was
    // written. The project is the one of 5021.
    EXPECT_EQ(Sent("uspWriteNewPE", "PersId, LastName, ProjectId, PeId"),
              QStringLiteral("%1|Okafor|%2|-1").arg(okafor).arg(asthma));
}

// The first name is left out. Add must then neither open the effort dialog nor save half a person.
TEST_F(StaffEffort, AddWithTheNamesMissingOnANewPersonOpensNothing) {
    Staff({}, [this](CStaffDlg& dlg) {
        test::Click(dlg, "newButton");
        test::Type(dlg, "lastNameEdit", "Okafor");
        test::Click(dlg, "addButton");
        test::Press(dlg, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(script->Opened(), QStringList{"CStaffDlg"});
    // The two people from SetUp and nobody else.
    EXPECT_EQ(fixture::Query(admin, "SELECT count(*) AS v FROM pers"), "2");
}

TEST_F(StaffEffort, EditOpensTheSelectedRowAndDeleteEndsItWithoutAQuestion) {
    fixture::AddEffort(admin, asthma, smith, "Smith", "5", "Key Personnel");
    const std::int32_t peId = fixture::EffortId(admin, smith, sleep);
    // Captures by reference, which is fine because Staff returns before `peId` goes out of scope.
    script->When("CPercentEffortDlg", [&](QDialog& d) {
        auto& effort = static_cast<CPercentEffortDlg&>(d);
        EXPECT_EQ(effort.Mode(), CPercentEffortDlg::ModeEdit);
        EXPECT_EQ(effort.EffortId(), peId);
        EXPECT_EQ(effort.ProjectId(), sleep);
        EXPECT_EQ(effort.GrantId(), GrantOf(sleep));
        EXPECT_EQ(Child<QLineEdit>(d, "costCenterShownEdit").text(), "812");
        EXPECT_EQ(Child<QComboBox>(d, "positionCombo").currentText(), "PI");
        test::Type(d, "percentEdit", "30");
        test::Press(d, QDialogButtonBox::Ok);
    });
    Staff("Smith, Anna", [this](CStaffDlg& dlg) {
        QTreeWidget& list = List(dlg);
        EXPECT_EQ(Rows(list, 4), (QStringList{"812|PI|20|07/01/2009", "5021|Key Personnel|5|07/01/2009"}));
        // The hidden columns carry the project, grant and effort ids of the row, in this order;
        // Edit and Delete need them, but the user does not see them.
        for (int c : {4, 5, 6})
            EXPECT_TRUE(list.isColumnHidden(c)) << c;
        Select(list, "812");
        test::Click(dlg, "editButton");
        // The change from 20 to 30 shows at once, without closing the staff dialog, and the other
        // row is as it was.
        EXPECT_EQ(Rows(List(dlg), 3), (QStringList{"812|PI|30", "5021|Key Personnel|5"}));

        Select(List(dlg), "5021");
        test::Click(dlg, "deleteButton");
        EXPECT_EQ(Rows(List(dlg), 3), QStringList{"812|PI|30"});
        Shoot(dlg, "staff_dialog_efforts");
        test::Press(dlg, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(script->Opened(), (QStringList{"CStaffDlg", "CPercentEffortDlg"}));
    EXPECT_TRUE(recorder->Texts().isEmpty());
    EXPECT_EQ(fixture::EffortId(admin, smith, asthma), -1);
    // Delete does not lose the row: it leaves the current efforts, as the line above checks, and
    // stays in PEHistory with its 5 percent.
    EXPECT_EQ(fixture::Query(admin, "SELECT PTime AS v FROM PEHistory WHERE PersId = " +
                                        std::to_string(smith) + " AND ProjectId = " + std::to_string(asthma)),
              "5");
}

TEST_F(StaffEffort, AFailedDeleteSaysSoAndReloads) {
    fixture::Query(admin,
                   "UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' WHERE name = 'uspDeletePE'");
    Staff("Smith, Anna", [this](CStaffDlg& dlg) {
        Select(List(dlg), "812");
        recorder->Clear();
        test::Click(dlg, "deleteButton");
        ASSERT_FALSE(recorder->Texts().isEmpty());
        EXPECT_EQ(recorder->Texts().last(), "There was an error in the delete process!");
        // The row is still in the database, so the list loaded after the failure shows it again.
        EXPECT_EQ(Rows(List(dlg), 1), QStringList{"812"});
        test::Press(dlg, QDialogButtonBox::Cancel);
    });
}

TEST_F(StaffEffort, ADoubleClickOnARowLoadsItsProjectThenDoesWhatOkDoes) {
    // Queued before the dialog opens, because the question comes while OK is handled inside the
    // double-click.
    recorder->Script({platform::IDYES}); // OK asks about the person's own row
    const std::int32_t before = doc.m_Project.ProjectId;
    // Guards the test itself: if the project were loaded already, the check after the double-click
    // would prove nothing.
    ASSERT_NE(before, sleep);
    Staff("Smith, Anna", [this, before](CStaffDlg& dlg) {
        QTreeWidget& list = List(dlg);
        // Nothing selected yet: a double-click below the rows does nothing.
        DoubleClick(list, QPoint(10, list.viewport()->height() - 5));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(doc.m_Project.ProjectId, before);
        DoubleClick(list, list.visualItemRect(RowWith(list, "812")).center());
    });
    EXPECT_EQ(doc.m_Project.ProjectId, sleep);
    EXPECT_EQ(doc.m_Project.CostCenter, 812.0f);
    EXPECT_TRUE(script->LeftOpen().isEmpty()); // closed by OK
    // Just the question answered with Yes; loading the project adds no message.
    EXPECT_EQ(recorder->Texts().size(), 1);
}

TEST_F(StaffEffort, PeHistoryOpensThePersonsHistory) {
    // Moves Smith's current row into the history, which would otherwise be empty.
    fixture::EndEffort(admin, fixture::EffortId(admin, smith, sleep));
    QString caption;
    QStringList rows;
    script->When("CPeHistoryDlg", [&](QDialog& d) {
        caption = d.windowTitle();
        rows = Rows(Child<QTreeWidget>(d, "historyList"), 3);
        test::Click(d, "okButton");
    });
    Staff("Smith, Anna", [](CStaffDlg& dlg) {
        test::Click(dlg, "peHistoryButton");
        test::Press(dlg, QDialogButtonBox::Cancel);
    });
    // The caption puts the first name first, although the dialog was opened for "Smith, Anna".
    EXPECT_EQ(caption, "Percent Effort History for Anna Smith");
    EXPECT_EQ(rows, QStringList{"812.00|PI|20"});
    EXPECT_TRUE(script->LeftOpen().isEmpty());
}

// The history dialog on its own.
class History : public Effort {
protected:
    // Gives Smith two history rows and leaves her no current one. A row has to be added as a
    // current effort before it can be ended, so the order of these calls matters.
    void SetUp() override {
        Effort::SetUp();
        fixture::AddProject(admin, {6000.25f, 0, "Smith, Anna", "A quarter cost center"});
        // Finds the project just added: 6000.25 is the one cost center above 6000, since the
        // others are 812, 5021 and 700.
        half = fixture::Query(admin, "SELECT ProjectId AS v FROM projects WHERE CC > 6000").toInt();
        fixture::AddEffort(admin, half, smith, "Smith", "7", "Co-Investigator");
        fixture::EndEffort(admin, fixture::EffortId(admin, smith, half));
        fixture::EndEffort(admin, fixture::EffortId(admin, smith, sleep));
    }
    std::unique_ptr<CPeHistoryDlg> Open(std::int32_t persId) {
        auto dlg = std::make_unique<CPeHistoryDlg>();
        dlg->SetSession(&doc.m_ADO);
        dlg->SetPersId(persId);
        // The name is set even for id -1; the dialog must then leave it out of its caption.
        dlg->SetPersonName("Anna Smith");
        Show(*dlg);
        return dlg;
    }
    static QTreeWidget& List(QWidget& dlg) { return Child<QTreeWidget>(dlg, "historyList"); }
    std::int32_t half = -1;
    platform::ScopedDialogScript script;
};

TEST_F(History, ShowsTwoDecimalsWhereTheEffortListShowsNone) {
    auto dlg = Open(smith);
    EXPECT_EQ(dlg->windowTitle(), "Percent Effort History for Anna Smith");
    QTreeWidget& list = List(*dlg);
    ASSERT_EQ(list.columnCount(), 6);
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << list.headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"Cost Center", "Position", "PE", "Start", "", "Finish"}));
    EXPECT_TRUE(list.isColumnHidden(CPeHistoryDlg::ColPeId));
    QStringList costCenters;
    for (int r = 0; r < list.topLevelItemCount(); ++r)
        costCenters << list.topLevelItem(r)->text(0);
    // Sorted because the order of the rows is not under test. The sort is by text, so "6000.25"
    // comes before "812.00".
    costCenters.sort();
    EXPECT_EQ(costCenters, (QStringList{"6000.25", "812.00"}));
    Shoot(*dlg, "percent_effort_history");

    // The same cost center, current, in the staff dialog's list and the cost-center box.
    fixture::AddEffort(admin, half, lee, "Lee", "3", "PI");
    doc.LoadPersonTable();
    // A bare list is enough, as LoadPersonEfforts fills whatever tree it is given. The seven
    // columns make room for the three ids after the four visible values.
    QTreeWidget effortList;
    effortList.setColumnCount(7);
    // The name is given in lower case on purpose: the person is found without regard to case.
    LoadPersonEfforts(doc, "lee, chris", &effortList, store::EffortColumnsFull);
    // Here 6000.25 shows as 6000, where the history shows 6000.25. The last three cells are the
    // project, grant and effort ids.
    EXPECT_EQ(Rows(effortList, 7), QStringList{QStringLiteral("6000|PI|3|07/01/2009|%1|%2|%3")
                                                   .arg(half)
                                                   .arg(GrantOf(half))
                                                   .arg(fixture::EffortId(admin, lee, half))});
}

TEST_F(History, NobodyGivesAnEmptyListUnderThePlainCaption) {
    auto dlg = Open(-1);
    EXPECT_EQ(dlg->windowTitle(), "Percent Effort History");
    EXPECT_EQ(List(*dlg).topLevelItemCount(), 0);
    test::Click(*dlg, "editButton"); // without a row nothing happens
    test::Click(*dlg, "deleteButton");
    EXPECT_TRUE(script->Opened().isEmpty());
    EXPECT_TRUE(recorder->Texts().isEmpty());
}

TEST_F(History, DeleteTakesTheRowAtOnceAndEditWritesOnlyOnOk) {
    auto dlg = Open(smith);
    Select(List(*dlg), "812.00");
    test::Click(*dlg, "deleteButton");
    EXPECT_EQ(Rows(List(*dlg), 1), QStringList{"6000.25"});
    EXPECT_TRUE(recorder->Texts().isEmpty()); // no question
    // One of the two history rows is gone from the database as well, not just from the list.
    EXPECT_EQ(fixture::Query(admin, "SELECT count(*) AS v FROM PEHistory"), "1");

    QStringList shown;
    // This first run changes two fields and then cancels, so the list afterwards must still show
    // the old 7 percent.
    script->When("CEditPeHistoryDlg", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit PE History");
        shown =
            QStringList{Child<QLineEdit>(d, "percentEdit").text(), Child<QLineEdit>(d, "startEdit").text(),
                        Child<QLineEdit>(d, "finishEdit").text()};
        Shoot(d, "edit_pe_history");
        test::Type(d, "percentEdit", "8");
        test::Type(d, "finishEdit", "6/30/2010");
        test::Press(d, QDialogButtonBox::Cancel);
    });
    Select(List(*dlg), "6000.25");
    test::Click(*dlg, "editButton");
    const QString before = Rows(List(*dlg), 6).join(';');
    EXPECT_EQ(shown[0], "7");
    EXPECT_EQ(shown[1], "07/01/2009");
    EXPECT_EQ(before.split('|')[2], "7"); // Cancel writes nothing

    // The second run types values again and confirms them with OK.
    script->When("CEditPeHistoryDlg", [](QDialog& d) {
        test::Type(d, "percentEdit", "8");
        test::Type(d, "startEdit", "8/1/2009");
        test::Type(d, "finishEdit", "6/30/2010");
        test::Press(d, QDialogButtonBox::Ok);
    });
    Select(List(*dlg), "6000.25");
    test::Click(*dlg, "editButton");
    // The cells are taken by position: 1 position, 2 percentage, 3 start, 5 finish. Cell 4 is
    // skipped because its column has no caption to check against.
    const QStringList after = Rows(List(*dlg), 6)[0].split('|');
    EXPECT_EQ(after[2], "8");
    // Typed as 8/1/2009; the list shows month and day with two digits.
    EXPECT_EQ(after[3], "08/01/2009");
    EXPECT_EQ(after[5], "06/30/2010");
    EXPECT_EQ(after[1], "Co-Investigator");
    EXPECT_TRUE(recorder->Texts().isEmpty());
}

// A person's projects, from the personnel list of the main window.
class PersonsProjects : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        const auto sleep = fixture::AddProject(admin, {812.0f, 0, "Jones, Bea", "Sleep and memory"});
        asthma = fixture::AddProject(admin, {5021.0f, 0, "Smith, Anna", "Airway inflammation in asthma"});
        const auto smith = fixture::AddPerson(admin, "Smith", "Anna", "asmith");
        fixture::AddPerson(admin, "Lee", "Chris", "clee");
        fixture::AddEffort(admin, sleep, smith, "Smith", "20", "PI");
        fixture::AddEffort(admin, asthma, smith, "Smith", "5", "Key Personnel");
        // The login script has to be in place before InitInstance, which signs in. It ends with
        // SetUp, so each test starts with a script of its own.
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        ASSERT_TRUE(app.InitInstance());
        doc = app.Doc();
        ASSERT_EQ(doc->LoadProject(812.0f), 1);
        list = app.MainFrame()->PersonnelPane();
    }

    // A right click on the person's row, as the window system delivers it.
    void RightClick(const QString& name) {
        // No row of that name is a fatal failure, which ends this helper but not the calling test.
        QTreeWidgetItem* row = nullptr;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->text(CViewListPers::ColName) == name)
                row = list->topLevelItem(r);
        ASSERT_NE(row, nullptr) << name.toStdString();
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        // QTest's click sends just the press and the release, so the context menu event that a
        // window system adds is sent by hand, at the same point in both local and global
        // coordinates.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &menu);
    }

    // `doc` and `list` point into `app` and are null until SetUp has run. `app` is declared after
    // the database it signs in to, so it is destroyed first.
    fixture::Dove dove;
    MyADO admin;
    CNovarelApp app;
    CDoc* doc = nullptr;
    CViewListPers* list = nullptr;
    std::int32_t asthma = -1;
    platform::ScopedMessageRecorder recorder;
};

TEST_F(PersonsProjects, ARightClickListsThePersonsProjectsAndADoubleClickLoadsOne) {
    platform::ScopedDialogScript script;
    QString caption;
    QStringList rows;
    script->When("CLoadProjectDlg", [&](QDialog& d) {
        caption = d.windowTitle();
        QTreeWidget& projects = Child<QTreeWidget>(d, "projectList");
        EXPECT_EQ(projects.columnCount(), 2);
        EXPECT_EQ(projects.headerItem()->text(0), "Cost Center");
        EXPECT_EQ(projects.headerItem()->text(1), "Position");
        rows = Rows(projects, 2);
        Shoot(d, "load_project");
        // Below the rows with nothing selected: nothing loads, the list stays.
        DoubleClick(projects, QPoint(10, projects.viewport()->height() - 5));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(doc->m_Project.CostCenter, 812.0f);
        // One double-click loads the project and closes the dialog with OK; no button is pressed.
        DoubleClick(projects, projects.visualItemRect(RowWith(projects, "5021")).center());
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    RightClick("Smith, Anna");
    EXPECT_EQ(script->Opened(), QStringList{"CLoadProjectDlg"});
    EXPECT_EQ(caption, "Projects for Smith, Anna");
    EXPECT_EQ(rows, (QStringList{"812|PI", "5021|Key Personnel"}));
    EXPECT_EQ(doc->m_Project.ProjectId, asthma);
    EXPECT_EQ(doc->m_Project.CostCenter, 5021.0f);
    EXPECT_TRUE(recorder->Texts().isEmpty());
}

TEST_F(PersonsProjects, APersonWithoutEffortGetsAnEmptyListAndEnterOrEscapeLoadNothing) {
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        CLoadProjectDlg* seen = nullptr;
        int count = -1;
        QString caption;
        // A new script for each key, so that the dialogs left open are counted for this pass
        // alone.
        platform::ScopedDialogScript script;
        script->When("CLoadProjectDlg", [&](QDialog& d) {
            // Kept just to show that the dialog was opened. It is compared with null and not used
            // after the dialog has gone.
            seen = static_cast<CLoadProjectDlg*>(&d);
            caption = d.windowTitle();
            count = Child<QTreeWidget>(d, "projectList").topLevelItemCount();
            QTest::keyClick(&Child<QTreeWidget>(d, "projectList"), static_cast<Qt::Key>(key));
            EXPECT_FALSE(d.isVisible());
        });
        ShowProjectsOfPerson(*doc, nullptr, "Lee, Chris");
        EXPECT_NE(seen, nullptr);
        EXPECT_EQ(caption, "Projects for Lee, Chris");
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(script->LeftOpen().isEmpty());
    }
    // A person with rows, Enter on a selected row: still nothing loads.
    platform::ScopedDialogScript script;
    // Enter on a selected row closes the dialog like Enter on an empty list: choosing takes a
    // double-click.
    script->When("CLoadProjectDlg", [](QDialog& d) {
        QTreeWidget& projects = Child<QTreeWidget>(d, "projectList");
        Select(projects, "5021");
        QTest::keyClick(&projects, Qt::Key_Return);
    });
    // Mixed case again, to show that the person is found whatever the case.
    ShowProjectsOfPerson(*doc, nullptr, "smith, ANNA");
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    EXPECT_EQ(doc->m_Project.CostCenter, 812.0f);
}

} // namespace

namespace {

// The list shows a fractional cost center rounded; the row still stands for its own project.
TEST_F(PersonsProjects, ADoubleClickOnARoundedCostCenterLoadsTheProjectOfTheRow) {
    // The project has to be found through the row: the displayed text 6000 is not its cost center,
    // so a lookup by that text would miss it.
    const auto quarter = fixture::AddProject(admin, {6000.25f, 0, "Lee, Chris", "A quarter cost center"});
    const auto lee = fixture::Query(admin, "SELECT PersId AS v FROM pers WHERE Username = 'clee'").toInt();
    fixture::AddEffort(admin, quarter, lee, "Lee", "10", "PI");
    platform::ScopedDialogScript script;
    script->When("CLoadProjectDlg", [](QDialog& d) {
        QTreeWidget& projects = Child<QTreeWidget>(d, "projectList");
        ASSERT_EQ(Rows(projects, 2), QStringList{"6000|PI"});
        DoubleClick(projects, projects.visualItemRect(projects.topLevelItem(0)).center());
    });
    ShowProjectsOfPerson(*doc, nullptr, "Lee, Chris");
    EXPECT_EQ(doc->m_Project.ProjectId, quarter);
    EXPECT_EQ(doc->m_Project.CostCenter, 6000.25f);
}

} // namespace

namespace {

// Effort rows are written at once; the personnel list shows a row added to the current project
// also when the staff dialog is then cancelled.
TEST_F(PersonsProjects, TheProjectsPeopleShowAnEffortAddedEvenWhenTheStaffDialogIsCancelled) {
    // Sorted, so the checks depend on who is listed and not on the order of the pane.
    const auto names = [this] {
        QStringList shown;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            shown << list->topLevelItem(r)->text(CViewListPers::ColName);
        shown.sort();
        return shown;
    };
    // Before the change, the current project 812 has just Smith.
    ASSERT_EQ(names(), QStringList{"Smith, Anna"});
    platform::ScopedDialogScript script;
    // The effort is added and the staff dialog then cancelled; the effort dialog runs inside the
    // click on addButton.
    script->When("CStaffDlg", [](QDialog& d) {
        test::Click(d, "addButton");
        test::Press(d, QDialogButtonBox::Cancel);
    });
    script->When("CPercentEffortDlg", [](QDialog& d) {
        // 812 is the current project, so the new row concerns the very people the pane is showing.
        Choose(d, "812");
        test::Type(d, "percentEdit", "5");
        test::Press(d, QDialogButtonBox::Ok);
    });
    OpenStaff(*doc, nullptr, "Lee, Chris");
    EXPECT_EQ(script->Opened(), (QStringList{"CStaffDlg", "CPercentEffortDlg"}));
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    // Lee is listed as soon as OpenStaff returns; the test itself reloads nothing in between.
    EXPECT_EQ(names(), (QStringList{"Lee, Chris", "Smith, Anna"}));
    EXPECT_TRUE(recorder->Texts().isEmpty());
}

} // namespace
