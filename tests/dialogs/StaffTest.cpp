// The staff dialog on a small database: opening with and without a person, the user-name box, NEW,
// the checks before a save, the duplicate question, the write, and the database access of a person
// saved as "Active - No Password" on both engines, down to that person signing in.
#include "dialogs/Staff.h"

#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "dialogs/CStaffDlg.h"
#include "document/CDoc.h"
#include "document/PersonStore.h"
#include "document/ProjectStore.h"
#include "fields/FieldRules.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"
#include "views/CMainFrame.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using test::Child;

namespace {

enum class Engine { Embedded, Postgres };

// Holds both kinds of quote, a semicolon and spaces, so a password pasted into a statement without
// proper quoting would break it. The leak checks in the access tests search for its beginning,
// "Init 'pw'".
const char* kInitialPassword = "Init 'pw' \"1\"; x";

// A null string removes the setting, while an empty one is stored as an empty value. The test
// without an initial password runs both cases, and Finish() passes null to leave nothing behind.
void SetInitialPassword(const QString& password) {
    auto settings = platform::OpenSettings();
    if (password.isNull())
        settings->remove("InitialLoginPassword");
    else
        settings->setValue("InitialLoginPassword", password);
}

// Types into the user-name box as a person would.
void TypeUserName(CStaffDlg& dlg, const QString& text) {
    // Key events go to the box's line edit, so whatever the dialog does while someone types, such
    // as turning letters to upper case, happens here too; setting the text directly could pass it
    // by. Selecting and deleting first makes an empty text leave the box empty.
    QLineEdit* edit = Child<QComboBox>(dlg, "userNameCombo").lineEdit();
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// NEW, then the names typed in.
void EnterNew(CStaffDlg& dlg, const QString& user, const QString& last, const QString& first) {
    // NEW comes first because it sets PersId to 0 and the status to "Active - No Password".
    // Without it a blank dialog has no status chosen, and the save is refused.
    test::Click(dlg, "newButton");
    TypeUserName(dlg, user);
    test::Type(dlg, "lastNameEdit", last);
    test::Type(dlg, "firstNameEdit", first);
}

// Not a gtest class itself, so that it can be combined with testing::Test for the tests on the
// embedded engine and with testing::TestWithParam for those that run on both engines. The derived
// classes call Start() and Finish() from SetUp() and TearDown().
class StaffFixture {
protected:
    void Start(Engine engine) {
        postgres = engine == Engine::Postgres;
        dove = postgres ? fixture::MakePostgres() : fixture::MakeEmbedded();
        fixture::SignIn(ado, dove);
        // Reports go to message boxes, as in the program.
        auto options = vellumox::GetOptions(ado);
        // The recorder thus sees the session's error reports in the same list, and the same order,
        // as the dialog's own messages. A session opened by a test itself does not get this and
        // has to set its own reporter.
        options.reporter = [](const std::string& text) {
            platform::MessageBox(QString::fromStdString(text), platform::MessageKind::OkStop);
        };
        options.trace = [this](const std::string& command, std::size_t) { calls.push_back(command); };
        vellumox::SetOptions(ado, options);
        smith = fixture::AddPerson(ado, "Smith", "Anna", "asmith");
        lee = fixture::AddPerson(ado, "Lee", "Chris", "clee");
        SetInitialPassword(kInitialPassword);
        // Adding the two persons ran through the traced session. Clearing last makes the counts
        // start at zero for the test.
        calls.clear();
    }

    void Finish() {
        // The setting is stored outside the fixture and would reach the next test. The logins made
        // on PostgreSQL belong to the whole server, not to one database, so they must be dropped
        // by name.
        SetInitialPassword({});
        fixture::DropPostgresLogins(made);
    }

    // The dialog as its openers give it the document's session and person table, shown.
    std::unique_ptr<CStaffDlg> Open(MyADO& session, const QString& fullName = {}) {
        // The session, the table and the callbacks are set before show(). The loader keeps a
        // reference to the session, so the session must outlive the dialog. Both callbacks count
        // their calls, from which the tests read how often the table was read again and the opener
        // told of a save.
        auto dlg = std::make_unique<CStaffDlg>();
        dlg->SetSession(&session);
        dlg->SetPersons(store::LoadPersons(session).Value());
        dlg->SetPersonTableLoader([this, &session] {
            ++reloads;
            return store::LoadPersons(session).Value();
        });
        dlg->SetRefresher([this] { ++refreshes; });
        dlg->SetFullName(fullName);
        dlg->show();
        // Keyboard focus depends on an active window, and several tests check through
        // QApplication::focusWidget() where the focus went.
        QApplication::setActiveWindow(dlg.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return dlg;
    }
    std::unique_ptr<CStaffDlg> Open(const QString& fullName = {}) { return Open(ado, fullName); }

    int Calls(const std::string& name) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }
    // The access statements run, as their texts tell them.
    int AccessCalls() const {
        // The texts are built for a user "any" and compared whole with the traced commands. That
        // counts rightly only while the texts do not vary with the user name or the password.
        const auto statements =
            db::AccessStatementsFor(postgres ? db::Dbms::PostgreSql : db::Dbms::Embedded, "any", "x");
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&statements](const std::string& c) {
                return std::any_of(statements.begin(), statements.end(),
                                   [&c](const db::AccessStatement& s) { return s.text == c; });
            }));
    }
    int AccessStatements(const std::string& user) const {
        return static_cast<int>(
            db::AccessStatementsFor(postgres ? db::Dbms::PostgreSql : db::Dbms::Embedded, user, "x").size());
    }
    // The name is noted in made before a login exists, so Finish() drops the login even when the
    // test fails halfway. Unique names keep runs on a shared server from meeting each other's
    // logins.
    std::string NewUser(const std::string& prefix = "staff") {
        made.push_back(test::UniqueName(prefix));
        return made.back();
    }
    std::set<std::string> Logins() { return fixture::Logins(ado, dove); }

    bool postgres = false;
    fixture::Dove dove;
    MyADO ado;
    std::vector<std::string> calls;
    std::vector<std::string> made;
    std::int32_t smith = -1, lee = -1;
    int reloads = 0, refreshes = 0;
};

class StaffDialog : public StaffFixture, public testing::Test {
protected:
    void SetUp() override { Start(Engine::Embedded); }
    void TearDown() override { Finish(); }
};

class StaffConflict : public StaffFixture, public testing::TestWithParam<Engine> {
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Finish(); }

    // Someone else saves Anna Smith's record with these training dates.
    void OtherSaves(const QString& citi, const QString& nih) {
        // Written through ado, past the dialog. The names and the review date are those Anna Smith
        // starts with, so the two training dates are what can differ from the values the dialog
        // loaded.
        ASSERT_TRUE(store::SavePerson(
            ado, {smith, "Smith", "Anna", "Smith, Anna", "asmith", citi, nih, 0, "", "03/01/2011"}));
    }
};

class StaffAccess : public StaffFixture, public testing::TestWithParam<Engine> {
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Finish(); }
};

QString Text(const CStaffDlg& dlg, const char* edit) {
    return Child<QLineEdit>(dlg, edit).text();
}

} // namespace

TEST_F(StaffDialog, OpensOnTheFullNameInAnyLetterCaseOrBlank) {
    auto dlg = Open("SMITH, anna");
    EXPECT_EQ(dlg->windowTitle(), "Staff");
    EXPECT_EQ(dlg->PersId(), smith);
    EXPECT_EQ(Child<QComboBox>(*dlg, "userNameCombo").currentText(), "ASMITH");
    EXPECT_EQ(Text(*dlg, "lastNameEdit"), "Smith");
    EXPECT_EQ(Text(*dlg, "firstNameEdit"), "Anna");
    EXPECT_EQ(Text(*dlg, "citiTrainingEdit"), "03/01/2010");
    EXPECT_EQ(Text(*dlg, "nihTrainingEdit"), "NA");
    EXPECT_EQ(Text(*dlg, "citiReviewEdit"), "03/01/2011");
    EXPECT_EQ(Child<QComboBox>(*dlg, "statusCombo").currentText(), "Active");
    // The user names of the person table, sorted, in upper case.
    QComboBox& users = Child<QComboBox>(*dlg, "userNameCombo");
    QStringList items;
    for (int i = 0; i < users.count(); ++i)
        items << users.itemText(i);
    EXPECT_EQ(items, (QStringList{"ASMITH", "CLEE"}));
    // The effort list's columns: four shown, the three ids hidden.
    QTreeWidget& efforts = Child<QTreeWidget>(*dlg, "effortList");
    ASSERT_EQ(efforts.columnCount(), 7);
    EXPECT_EQ(efforts.headerItem()->text(0), "Cost Center");
    EXPECT_EQ(efforts.headerItem()->text(3), "Start");
    for (int c = 4; c < 7; ++c)
        EXPECT_TRUE(efforts.isColumnHidden(c));
    // The effort buttons work on the list (the percent-effort tests drive them).
    for (const char* button : {"addButton", "editButton", "deleteButton", "peHistoryButton"})
        EXPECT_TRUE(Child<QPushButton>(*dlg, button).isEnabled()) << button;

    // A null name and one that matches nobody give the same blank dialog. PersId -1 stands for no
    // person loaded, unlike the 0 that NEW sets, and no status is chosen.
    for (const QString& name : {QString(), QString("Nobody, Nina")}) {
        auto blank = Open(name);
        EXPECT_EQ(blank->PersId(), -1);
        EXPECT_EQ(Text(*blank, "lastNameEdit"), "");
        EXPECT_EQ(Child<QComboBox>(*blank, "statusCombo").currentIndex(), -1);
        EXPECT_EQ(Child<QTreeWidget>(*blank, "effortList").topLevelItemCount(), 0);
    }
}

TEST_F(StaffDialog, EmptyNamesDoNothingAndShowNothing) {
    platform::ScopedMessageRecorder recorder;
    const struct {
        const char* user;
        const char* last;
        const char* first;
    } cases[] = {{"", "Okafor", "Ngozi"}, {"nokafor", "", "Ngozi"}, {"nokafor", "Okafor", ""}};
    for (const auto& c : cases) {
        // Three cases with two buttons make six dialogs for one recorder. Even OK must leave the
        // dialog open, and none of the six may show a message.
        for (auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Save}) {
            auto dlg = Open();
            EnterNew(*dlg, c.user, c.last, c.first);
            test::Press(*dlg, button);
            EXPECT_TRUE(dlg->isVisible());
        }
    }
    EXPECT_TRUE(recorder->Texts().isEmpty()) << recorder->Texts().join("\n").toStdString();

    // Names given but no status chosen (no NEW): the user is asked for one.
    auto dlg = Open();
    // NEW would choose a status, so it is left out here. The names pass the first check and the
    // save stops at the status, before anything is written.
    TypeUserName(*dlg, "nokafor");
    test::Type(*dlg, "lastNameEdit", "Okafor");
    test::Type(*dlg, "firstNameEdit", "Ngozi");
    test::Press(*dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(recorder->Texts(), QStringList{"Please choose a status for the person."});
    EXPECT_EQ(QApplication::focusWidget(), &Child<QComboBox>(*dlg, "statusCombo"));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Calls("uspWriteNewPers"), 0);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(StaffDialog, SavingAPersonAsksAboutTheOwnRowAndNoKeepsEverything) {
    platform::ScopedMessageRecorder recorder;
    recorder->Script({platform::IDNO});
    auto dlg = Open("Smith, Anna");
    // "na" is typed once; after No it must still be in the box, for the second press writes it:
    // the review date is then stored as 01/01/1901, the last check below.
    test::Type(*dlg, "citiReviewEdit", "na");
    test::Press(*dlg, QDialogButtonBox::Ok);
    // The question comes up even though neither the name nor the user name was changed, because
    // the row found is the person's own.
    ASSERT_EQ(
        recorder->Texts(),
        QStringList{"Entry for Anna Smith with username ASMITH already exists. Continue saving anyway?"});
    EXPECT_EQ(recorder->Messages()[0].kind, platform::MessageKind::YesNoInfo);
    EXPECT_EQ(Calls("uspUpdatePers"), 0);
    EXPECT_TRUE(dlg->isVisible());

    recorder->Script({platform::IDYES});
    test::Press(*dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(Calls("uspUpdatePers"), 1);
    EXPECT_EQ(AccessCalls(), 0); // status Active: no access statement
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(store::LoadPersonByUserName(ado, "asmith")->Review, "01/01/1901");
}

TEST_F(StaffDialog, UserNameTypedJSmithIsStoredLowerShownUpperAndNewSaveReloadsTheId) {
    platform::ScopedMessageRecorder recorder;
    auto dlg = Open();
    EnterNew(*dlg, "JSmith", "Smith", "John");
    EXPECT_EQ(dlg->PersId(), 0);
    EXPECT_EQ(Child<QComboBox>(*dlg, "statusCombo").currentText(), "Active - No Password");
    EXPECT_EQ(Child<QComboBox>(*dlg, "userNameCombo").currentText(), "JSMITH");
    test::Press(*dlg, QDialogButtonBox::Save);
    EXPECT_TRUE(recorder->Texts().isEmpty()) << recorder->Texts().join("\n").toStdString();
    EXPECT_TRUE(dlg->isVisible());

    const auto saved = store::LoadPersonByUserName(ado, "jsmith");
    ASSERT_TRUE(saved.Ok());
    // Reads the column with plain SQL, so no conversion in the store can hide an upper-case letter
    // in the stored name.
    EXPECT_EQ(fixture::Query(ado, "SELECT Username AS v FROM pers WHERE Lastname = 'Smith' AND Firstname = "
                                  "'John'"),
              "jsmith");
    EXPECT_EQ(saved->Status, 2);
    EXPECT_EQ(saved->FullName, "Smith, John");
    // NEW had set 0; after the save the dialog must hold the id of the stored row. Getting there
    // takes one reload of the person table and one refresh of the opener, counted below.
    EXPECT_EQ(dlg->PersId(), saved->PersId);
    EXPECT_EQ(dlg->FullName(), "Smith, John");
    EXPECT_EQ(Child<QComboBox>(*dlg, "userNameCombo").currentText(), "JSMITH");
    EXPECT_GE(Child<QComboBox>(*dlg, "userNameCombo").findText("JSMITH"), 0); // the table was read again
    EXPECT_EQ(Child<QTreeWidget>(*dlg, "effortList").topLevelItemCount(), 0);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Calls("uspWriteNewPers"), 1);
}

TEST_F(StaffDialog, AnUnknownUserNameBlanksTheNamesAndTrainingButKeepsReviewAndStatus) {
    auto dlg = Open("Smith, Anna");
    dlg->LoadPersonByUserName("nobody");
    EXPECT_EQ(dlg->PersId(), -1);
    EXPECT_EQ(dlg->FullName(), "");
    EXPECT_EQ(Child<QComboBox>(*dlg, "userNameCombo").currentText(), "NOBODY");
    for (const char* edit : {"lastNameEdit", "firstNameEdit", "citiTrainingEdit", "nihTrainingEdit"})
        EXPECT_EQ(Text(*dlg, edit), "") << edit;
    EXPECT_EQ(Child<QPlainTextEdit>(*dlg, "otherTrainingEdit").toPlainText(), "");
    EXPECT_EQ(Text(*dlg, "citiReviewEdit"), "03/01/2011");
    EXPECT_EQ(Child<QComboBox>(*dlg, "statusCombo").currentText(), "Active");

    // Leaving the box with a user name typed in full loads nobody; choosing from the list does.
    QComboBox& users = Child<QComboBox>(*dlg, "userNameCombo");
    TypeUserName(*dlg, "CLEE");
    Child<QLineEdit>(*dlg, "lastNameEdit").setFocus();
    // Typing a name and leaving the box does not search, so reloads stays at 1, from the direct
    // call above. Choosing CLEE in the popup then loads that person and makes it 2.
    EXPECT_EQ(dlg->PersId(), -1);
    EXPECT_EQ(reloads, 1);
    users.setFocus();
    users.showPopup();
    QTest::keyClick(users.view(), Qt::Key_End); // the last entry: CLEE
    QTest::keyClick(users.view(), Qt::Key_Return);
    EXPECT_EQ(dlg->PersId(), lee);
    EXPECT_EQ(Text(*dlg, "lastNameEdit"), "Lee");
    EXPECT_EQ(dlg->FullName(), "Lee, Chris");
    EXPECT_EQ(reloads, 2);

    // Enter on a user name of the list loads that person and does not save it as OK would.
    platform::ScopedMessageRecorder recorder;
    TypeUserName(*dlg, "asmith");
    // In a QDialog, Enter normally presses the default button, which would start a save. The box
    // must use the key up for loading, so the dialog stays open and nothing is asked.
    QTest::keyClick(users.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg->PersId(), smith);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(recorder->Texts().isEmpty());
    EXPECT_EQ(Calls("uspUpdatePers"), 0);
}

TEST_F(StaffDialog, AnInvalidDateIsToldOnceAndNothingIsSaved) {
    platform::ScopedMessageRecorder recorder;
    auto dlg = Open("Lee, Chris");
    // There is no month 13, so the save stops at this field: one message, the focus back in the
    // box, and no write, whatever else was typed.
    test::Type(*dlg, "nihTrainingEdit", "13/1/2000");
    test::Type(*dlg, "lastNameEdit", "Lee-Park");
    test::Press(*dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(recorder->Texts(), QStringList{fields::kInvalidDateMessage});
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &Child<QLineEdit>(*dlg, "nihTrainingEdit"));
    EXPECT_EQ(Calls("uspUpdatePers"), 0);
    EXPECT_EQ(dlg->LastName(), "Lee"); // read after the date, so not read
}

TEST_F(StaffDialog, AFailedWriteSaysSoAndGivesNoAccess) {
    platform::ScopedMessageRecorder recorder;
    recorder->Script({platform::IDYES});
    auto dlg = Open("Lee, Chris");
    // Another person's user name: the database keeps one person per login and refuses it.
    TypeUserName(*dlg, "asmith");
    // This status is the one that gives a login. Choosing it here shows that a failed write keeps
    // the access statements from running.
    Child<QComboBox>(*dlg, "statusCombo").setCurrentIndex(CStaffDlg::StatusNoPassword);
    test::Press(*dlg, QDialogButtonBox::Ok);
    const QStringList texts = recorder->Texts();
    // The session's own report may stand between the question and the dialog's message, so the
    // test looks at the first and the last text and not at an exact count.
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts.front().startsWith("Entry for Chris Lee with username ASMITH"));
    EXPECT_EQ(texts.back(), "Write error on table Pers!");
    EXPECT_EQ(recorder->Messages().back().kind, platform::MessageKind::OkStop);
    EXPECT_EQ(AccessCalls(), 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(store::LoadPersonByUserName(ado, "clee")->PersId, lee);
}

TEST_F(StaffDialog, OtherStatusesGiveNoAccess) {
    platform::ScopedMessageRecorder recorder;
    recorder->Script({platform::IDYES});
    const auto before = Logins();
    for (int status : {CStaffDlg::StatusActive, CStaffDlg::StatusInactive, CStaffDlg::StatusAdministrator}) {
        auto dlg = Open();
        EnterNew(*dlg, QStringLiteral("user%1").arg(status), "Person",
                 QStringLiteral("Number%1").arg(status));
        // Set after EnterNew(), because NEW has chosen "Active - No Password", which would give
        // access.
        Child<QComboBox>(*dlg, "statusCombo").setCurrentIndex(status);
        test::Press(*dlg, QDialogButtonBox::Ok);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(store::LoadPersonByUserName(ado, QStringLiteral("user%1").arg(status))->Status, status);
    }
    // Also for a person whose login exists.
    store::GiveAccess(ado, "clee", kInitialPassword);
    const auto withLee = Logins();
    // GiveAccess() ran on the traced session too; its statements must not count for the save that
    // follows.
    calls.clear();
    auto dlg = Open("Lee, Chris");
    test::Press(*dlg, QDialogButtonBox::Ok); // its own row: Yes
    EXPECT_EQ(Calls("uspUpdatePers"), 1);
    EXPECT_EQ(AccessCalls(), 0);
    EXPECT_EQ(Logins(), withLee);
    EXPECT_EQ(withLee.size(), before.size() + 1);
}

TEST_F(StaffDialog, WithoutAnInitialPasswordThePersonIsSavedWithoutAccessAndTheUserIsTold) {
    // The setting is absent in the first round and empty in the second; both count as no password.
    // The rounds use different persons, or the second would meet the duplicate question.
    for (const QString& unset : {QString(), QString("")}) {
        SetInitialPassword(unset);
        platform::ScopedMessageRecorder recorder;
        const auto before = Logins();
        auto dlg = Open();
        const QString user = unset.isNull() ? "nokafor" : "tbell";
        EnterNew(*dlg, user, "Okafor", unset.isNull() ? "Ngozi" : "Tom");
        test::Press(*dlg, QDialogButtonBox::Save);
        EXPECT_EQ(recorder->Texts(),
                  QStringList{"The person was saved without database access: no initial login password is "
                              "set.\nSet the setting InitialLoginPassword, then save the person again to "
                              "create the login."});
        EXPECT_TRUE(store::LoadPersonByUserName(ado, user).Ok());
        EXPECT_GT(dlg->PersId(), 0);
        EXPECT_EQ(AccessCalls(), 0);
        EXPECT_EQ(Logins(), before);
        EXPECT_EQ(refreshes, unset.isNull() ? 1 : 2);
    }
}

TEST_F(StaffDialog, Screenshot) {
    auto dlg = Open("Smith, Anna");
    Child<QPlainTextEdit>(*dlg, "otherTrainingEdit").setPlainText("GCP refresher 2010\nHIPAA 2009");
    dlg->resize(dlg->sizeHint().expandedTo(dlg->size()));
    QTest::qWait(20);
    EXPECT_EQ(novarel::test::LayoutFaults(*dlg), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*dlg, "staff_dialog"));
}

TEST_P(StaffAccess, AccessIsGivenOnceSkippedOnTheNextSaveAndTheNewUserSignsIn) {
    platform::ScopedMessageRecorder recorder;
    const auto before = Logins();
    const std::string user = NewUser();
    auto dlg = Open();
    EnterNew(*dlg, QString::fromStdString(user), "Okafor", "Ngozi");
    test::Press(*dlg, QDialogButtonBox::Save);
    EXPECT_TRUE(recorder->Texts().isEmpty()) << recorder->Texts().join("\n").toStdString();
    EXPECT_EQ(AccessCalls(), AccessStatements(user));
    auto after = Logins();
    ASSERT_EQ(after.size(), before.size() + 1);
    std::vector<std::string> added;
    // set_difference needs both ranges sorted, which a std::set is. Entries start with the user
    // name and a colon, hence the size() + 1 characters compared below: for a user "ab" the first
    // three, "ab:".
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].substr(0, user.size() + 1), user + ":");
    EXPECT_NE(QString::fromStdString(added[0]).indexOf("vizeruvo", 0, Qt::CaseInsensitive), -1);

    // Saved again: the statements run again, and each finds its work done.
    recorder->Script({platform::IDYES}); // the person's own row
    test::Press(*dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(recorder->Texts().size(), 1);
    // The first save ran the statements once and calls was not cleared, so the total doubles while
    // the logins stay the same.
    EXPECT_EQ(AccessCalls(), 2 * AccessStatements(user));
    EXPECT_EQ(Logins(), after);
    dlg.reset();

    // The new person signs in through the login dialog with the initial password, and reads.
    if (postgres)
        platform::OpenSettings()->setValue("OdbcDriver", "PostgreSQL Unicode");
    const fixture::Dove newcomer{dove.server, user, kInitialPassword, nullptr};
    {
        CNovarelApp app;
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, newcomer);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(login->Opened(), QStringList{"CLoginDlg"});
        EXPECT_EQ(app.Doc()->m_ADO.IsConnected(), 1);
        const auto& persons = app.Doc()->m_Persons;
        // Finding the person's own entry shows that the new login may read the person table, not
        // merely connect.
        EXPECT_TRUE(std::any_of(persons.begin(), persons.end(), [&user](const auto& entry) {
            return entry.second.UserName.toStdString() == user;
        }));
    }
    // Takes back the driver set above for PostgreSQL, so that later tests do not find it. On the
    // embedded engine there is nothing to remove.
    platform::OpenSettings()->remove("OdbcDriver");

    // The password was in no message, no statement text and no report.
    for (const std::string& text : calls)
        EXPECT_EQ(text.find("Init 'pw'"), std::string::npos) << text;
    for (const QString& text : recorder->Texts())
        EXPECT_FALSE(text.contains("Init 'pw'")) << text.toStdString();
}

TEST_P(StaffAccess, AUserNameWithBracketQuotesAndSemicolonMakesExactlyThatLogin) {
    platform::ScopedMessageRecorder recorder;
    const auto before = Logins();
    // A bracket, either quote or a semicolon could end a quoted name or a statement if the user
    // name were pasted in raw. The checks therefore look both ways: exactly one login added under
    // the whole name, and none gone.
    const std::string user = NewUser("o]b'r\"i;en");
    auto dlg = Open();
    EnterNew(*dlg, QString::fromStdString(user), "O'Brien", "Pat");
    test::Press(*dlg, QDialogButtonBox::Ok);
    EXPECT_TRUE(recorder->Texts().isEmpty()) << recorder->Texts().join("\n").toStdString();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(store::LoadPersonByUserName(ado, QString::fromStdString(user))->UserName.toStdString(), user);
    const auto after = Logins();
    std::vector<std::string> added, gone;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].substr(0, user.size() + 1), user + ":");
    EXPECT_TRUE(gone.empty());
    EXPECT_TRUE(store::LoadPersons(ado).Ok()); // pers is still there
    // psqlODBC cannot carry a ';' in a connection string's user name; the embedded engine can.
    if (!postgres) {
        MyADO session;
        fixture::SignIn(session, {dove.server, user, kInitialPassword, nullptr});
        EXPECT_EQ(session.IsConnected(), 1);
    }
}

TEST_P(StaffAccess, AUserWithoutTheRightToGiveAccessGetsTheReportAndThePersonStaysSaved) {
    const std::string clerk = NewUser("clerk");
    // Made before the logins are listed, so the clerk is in both lists. The clerk may write
    // persons but not create logins, which splits the save in two: the first half succeeds, the
    // second is refused.
    ASSERT_EQ(store::GiveAccess(ado, QString::fromStdString(clerk), kInitialPassword).failed, 0);
    MyADO session;
    fixture::SignIn(session, {dove.server, clerk, kInitialPassword, nullptr});
    auto options = vellumox::GetOptions(session);
    options.reporter = [](const std::string& text) {
        platform::MessageBox(QString::fromStdString(text), platform::MessageKind::OkStop);
    };
    vellumox::SetOptions(session, options);

    platform::ScopedMessageRecorder recorder;
    const auto before = Logins();
    const std::string user = NewUser();
    auto dlg = Open(session);
    EnterNew(*dlg, QString::fromStdString(user), "Okafor", "Ngozi");
    test::Press(*dlg, QDialogButtonBox::Ok);
    const QStringList texts = recorder->Texts();
    // At least two: the session reports what was refused, and the dialog ends with its own
    // message. OK still closes the dialog, since the person was saved.
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts.front().startsWith("Error")) << texts.front().toStdString(); // the session's report
    EXPECT_EQ(texts.back(), "The person was saved, but database access could not be given in full.");
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains("Init 'pw'")) << text.toStdString();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(store::LoadPersonByUserName(ado, QString::fromStdString(user)).Ok());
    EXPECT_EQ(Logins(), before);
}

// Two people save one staff record, the dialog on a session of its own: what only the other changed
// is kept and shown, what both changed is asked.
TEST_P(StaffConflict, TheOthersChangesAreKeptAndAFieldBothChangedIsAsked) {
    MyADO session;
    fixture::SignIn(session, dove);
    platform::ScopedMessageRecorder recorder;
    platform::ScopedDialogScript script;
    // Opened before the other save, so the dialog holds CITI 03/01/2010 and NIH NA as the values
    // to compare with. The other person then changes NIH and this user CITI; no field was changed
    // by both, so the two are merged without a question.
    auto dlg = Open(session, "Smith, Anna");

    OtherSaves("03/01/2010", "05/05/2012");
    test::Type(*dlg, "citiTrainingEdit", "04/04/2012");
    recorder->Script({platform::IDYES}); // "already exists. Continue saving anyway?"
    test::Press(*dlg, QDialogButtonBox::Save);
    EXPECT_TRUE(script->Opened().isEmpty());
    auto stored = store::LoadPersonByUserName(ado, "asmith");
    EXPECT_EQ(stored->CITI, "04/04/2012");
    EXPECT_EQ(stored->NIH, "05/05/2012");
    EXPECT_EQ(Text(*dlg, "nihTrainingEdit"), "05/05/2012");

    // The first save renewed the values to compare with: CITI is now 04/04/2012. The other person
    // makes it 06/06/2013 and this user 07/07/2014, both different from that, so the dialog must
    // ask. NIH is the same on both sides and is not listed.
    OtherSaves("06/06/2013", "05/05/2012");
    test::Type(*dlg, "citiTrainingEdit", "07/07/2014");
    QStringList rows;
    script->When("CEditConflictDlg", [&](QDialog& d) {
        const auto& list = Child<QTreeWidget>(d, "conflictList");
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            for (int c = 0; c < 3; ++c)
                rows << list.topLevelItem(i)->text(c);
        EXPECT_EQ(novarel::test::LayoutFaults(d), QStringList{});
        EXPECT_TRUE(novarel::test::SaveScreenshot(d, "edit_conflict"));
        EXPECT_TRUE(Child<QLabel>(d, "explanationLabel").text().contains("the staff record of ASMITH"));
        // Taking theirs keeps 06/06/2013 in the database and puts it into the box.
        test::Click(d, "takeTheirsButton");
    });
    recorder->Script({platform::IDYES});
    test::Press(*dlg, QDialogButtonBox::Save);
    EXPECT_EQ(script->Opened(), QStringList{"CEditConflictDlg"});
    EXPECT_EQ(rows, (QStringList{"CITI Training", "06/06/2013", "07/07/2014"}));
    EXPECT_EQ(store::LoadPersonByUserName(ado, "asmith")->CITI, "06/06/2013");
    EXPECT_EQ(Text(*dlg, "citiTrainingEdit"), "06/06/2013");
}

// The generator puts the engine into the test's name in place of a number, so a failure says which
// one it was. gtest accepts just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, StaffConflict, testing::Values(Engine::Embedded, Engine::Postgres),
                         [](const auto& info) {
                             return info.param == Engine::Embedded ? std::string("Embedded")
                                                                   : std::string("Postgres");
                         });

INSTANTIATE_TEST_SUITE_P(Engines, StaffAccess, testing::Values(Engine::Embedded, Engine::Postgres),
                         [](const auto& info) {
                             return info.param == Engine::Embedded ? std::string("Embedded")
                                                                   : std::string("Postgres");
                         });

// The flow from the document: the person table the dialog offers is the document's, and a save
// reads the table again into the document.
TEST(StaffFlow, TheDialogWorksOnTheDocumentsTableAndSession) {
    auto dove = fixture::MakeEmbedded();
    CDoc doc;
    ASSERT_TRUE(doc.SignIn(QString::fromStdString(dove.server), QString::fromStdString(dove.user),
                           QString::fromStdString(dove.password)));
    // Added after the sign-in, so the table is loaded into the document again before the dialog
    // opens; the dialog offers what the document holds.
    fixture::AddPerson(doc.m_ADO, "Smith", "Anna", "asmith");
    doc.LoadPersonTable();
    SetInitialPassword({});
    platform::ScopedMessageRecorder recorder;
    platform::ScopedDialogScript script;
    QStringList offered;
    script->When("CStaffDlg", [&offered](QDialog& d) {
        auto& dlg = static_cast<CStaffDlg&>(d);
        QComboBox& users = Child<QComboBox>(dlg, "userNameCombo");
        for (int i = 0; i < users.count(); ++i)
            offered << users.itemText(i);
        EnterNew(dlg, "nokafor", "Okafor", "Ngozi");
        // NEW's status would ask for a login, and with the initial password unset that ends in a
        // message. With "Active" the recorder must stay empty.
        Child<QComboBox>(dlg, "statusCombo").setCurrentIndex(CStaffDlg::StatusActive);
        test::Press(dlg, QDialogButtonBox::Ok);
    });
    // Returns after the script has closed the dialog. offered was filled before the new person was
    // saved, so it lists Anna Smith's user name alone.
    NewPerson(doc, nullptr);
    EXPECT_EQ(offered, QStringList{"ASMITH"});
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    EXPECT_TRUE(recorder->Texts().isEmpty());
    EXPECT_EQ(doc.m_Persons.size(), 2u); // read again after the new person was saved
}
