// The personnel list in the main window, on a fixture database and a fixed day: the training
// icons and "NA", the order of the rows, a click saving the project before the staff dialog opens,
// the refresh after the dialog, the right click, and the set-up kept across File New.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "dialogs/CStaffDlg.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/Clock.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "views/CMainFrame.h"
#include "views/CViewFormStudy.h"
#include "views/CViewListPers.h"
#include "views/CViewTreeProject.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using test::Child;

namespace {
// The day the training dates are measured against.
const QDate kToday(2010, 12, 15);

using fixture::AddTrainedPerson;

// Each test gets its own database, its own application and a pinned day. Members are destroyed in
// reverse order of declaration, so the application goes first, while the fixed day and the
// database are still there. Keep that order when adding members. The doc and list pointers are
// borrowed from the application and are not deleted here.
class PersonnelList : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        const auto project = fixture::AddProject(admin, {812, 0, "Smith, Anna", "Airway inflammation"});
        // The dates sit on both sides of the three-year limit, which falls on 12/15/2007 for the
        // fixed day. Smith passes by a review exactly on the limit, Lee by a CITI date on it, and
        // Adams by a CITI that is not applicable although the review is from 2001. Brown misses by
        // one day on both. So the expected images are 1, 1, 1 and 0 in this order.
        const struct {
            const char* last;
            const char* first;
            const char* citi;
            const char* review;
            const char* nih;
            const char* ptime;
            const char* position;
        } people[] = {
            {"Smith", "Anna", "01/05/2005", "12/15/2007", "06/01/2009", "20", "PI"},
            {"Lee", "Chris", "12/15/2007", "12/14/2007", "01/01/1901", "5+IK", "Co-Investigator"},
            {"Adams", "Zoe", "01/01/1901", "01/01/2001", "06/01/2009", "10", "Key Personnel"},
            {"Brown", "Bo", "12/14/2007", "12/14/2007", "", "2", "Key Personnel"},
        };
        // The order of insertion matters: the tests expect the list to show these people the other
        // way round, with Brown on top.
        for (const auto& p : people) {
            const auto id = AddTrainedPerson(admin, p.last, p.first, p.citi, p.review, p.nih);
            fixture::AddEffort(admin, project, id, p.last, p.ptime, p.position);
        }

        // The day is pinned before the application starts and held in a member, so it outlasts
        // SetUp and stays in force for the whole test.
        today = std::make_unique<platform::ScopedToday>(kToday);
        // The sign-in script must be in place before InitInstance runs. It ends with SetUp, so a
        // test that opens dialogs installs a script of its own.
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        // A failure here leaves doc and list null. That does no harm, because googletest skips the
        // test body after a fatal failure in SetUp.
        ASSERT_TRUE(app.InitInstance());
        doc = app.Doc();
        list = app.MainFrame()->PersonnelPane();
        // The options are read, given a trace and written back, so the other settings of the
        // connection stay as the application chose them. Tracing begins after the start-up, and
        // queries made through admin are not recorded, since that is a separate connection.
        auto options = vellumox::GetOptions(doc->m_ADO);
        options.trace = [this](const std::string& command, std::size_t) { calls.push_back(command); };
        vellumox::SetOptions(doc->m_ADO, options);
    }

    QStringList Column(int column) const {
        QStringList texts;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            texts << list->topLevelItem(r)->text(column);
        return texts;
    }

    // Gives the first row whose name matches exactly, or -1. Tests also use the -1 as proof that a
    // name has gone from the list.
    int RowOf(const QString& name) const {
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->text(CViewListPers::ColName) == name)
                return r;
        return -1;
    }

    // The point is in viewport coordinates, which is what the mouse helpers need, because an item
    // view takes its mouse input on the viewport and not on the outer widget.
    QPoint RowCenter(int row) const { return list->visualItemRect(list->topLevelItem(row)).center(); }

    void ClickRow(int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(row)); }

    // A right click, as the window system delivers it: the press selects, the menu event follows.
    void RightClick(QPoint at) {
        // QTest sends only the press and the release, so the context menu event has to be built
        // and sent by hand afterwards.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &menu);
    }

    int Calls(const std::string& name) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }

    // Reads the stored title over the admin connection, so it tells what has reached the database
    // and not what the document or the form holds in memory.
    QString Title() { return fixture::Query(admin, "SELECT ProjectTitle AS v FROM projects WHERE CC = 812"); }

    fixture::Dove dove;
    MyADO admin;
    std::unique_ptr<platform::ScopedToday> today;
    CNovarelApp app;
    CDoc* doc = nullptr;
    CViewListPers* list = nullptr;
    // Names of the commands the document's connection has run, in order. Tests clear it just
    // before the step they examine.
    std::vector<std::string> calls;
};

} // namespace

TEST_F(PersonnelList, TrainingIconsAndNotApplicableTexts) {
    // The two dates that decide the image are not treated alike. A CITI of 01/01/1901 gives image
    // 1 by itself, while a review of 01/01/1901 counts for nothing, so with a CITI one day out of
    // date the image is 0. An empty NIH does not prevent image 1.
    const struct {
        const char* review;
        const char* citi;
        const char* nih;
        int image;
        const char* shown[3]; // review, CITI, NIH as the list shows them
    } cases[] = {
        {"12/15/2007", "01/05/2005", "", 1, {"12/15/2007", "01/05/2005", ""}}, // review three years ago today
        {"12/14/2007", "12/15/2007", "", 1, {"12/14/2007", "12/15/2007", ""}}, // review out, CITI in
        {"", "12/15/2007", "", 1, {"", "12/15/2007", ""}},                     // no review, CITI in
        {"12/16/2008", "01/01/1901", "", 1, {"12/16/2008", "NA", ""}},         // CITI not applicable
        {"01/01/1901", "01/01/1901", "01/01/1901", 1, {"NA", "NA", "NA"}},     // all not applicable
        {"12/14/2007", "12/14/2007", "1/1/1901", 0, {"12/14/2007", "12/14/2007", "1/1/1901"}},
        {"", "", "", 0, {"", "", ""}},                                     // no training at all
        {"01/01/1901", "12/14/2007", "", 0, {"NA", "12/14/2007", ""}},     // a review NA is no review
        {"12/15/2007", "1/1/1901", "", 1, {"12/15/2007", "1/1/1901", ""}}, // only the exact text is NA
    };
    // The records are put straight into the document, without the database, so that texts such as
    // 1/1/1901 reach the list exactly as written.
    doc->ClearProjectPersons();
    for (const auto& c : cases) {
        auto e = std::make_unique<CEffortRec>();
        e->FullName = QStringLiteral("%1 / %2").arg(c.review, c.citi);
        e->Review = c.review;
        e->CITI = c.citi;
        e->NIH = c.nih;
        doc->m_ProjectPersons.push_back(std::move(e));
    }
    // The list has to be told to rebuild, because changing the vector directly notifies no view.
    doc->UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
    const int n = static_cast<int>(std::size(cases));
    ASSERT_EQ(list->topLevelItemCount(), n);
    for (int i = 0; i < n; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(QStringLiteral("case %1").arg(i).toStdString());
        // With nine cases, case 0 is expected in row 8 and case 8 in row 0.
        const QTreeWidgetItem* row = list->topLevelItem(n - 1 - i); // the last record on top
        EXPECT_EQ(row->data(CViewListPers::ColName, CViewListPers::RoleImage).toInt(), c.image);
        // Image 0 has an icon too, so a person without valid training is marked and not left
        // blank.
        EXPECT_FALSE(row->icon(CViewListPers::ColName).isNull());
        EXPECT_EQ(row->text(CViewListPers::ColReview), c.shown[0]);
        EXPECT_EQ(row->text(CViewListPers::ColCiti), c.shown[1]);
        EXPECT_EQ(row->text(CViewListPers::ColNih), c.shown[2]);
    }
    // The review counts three years to the day: tomorrow it is out, and only the CITI date helps.
    const platform::ScopedToday tomorrow(kToday.addDays(1));
    // The refresh must follow the change of day, so that the rows are judged again by the new
    // date.
    doc->UpdateAllViews(nullptr, HINT_SHOW_PROJECT);
    // The bottom row is case 0. Its review of 12/15/2007 is now three years and a day old and its
    // CITI is from 2005, so the image falls from 1 to 0.
    EXPECT_EQ(list->topLevelItem(n - 1)->data(CViewListPers::ColName, CViewListPers::RoleImage).toInt(), 0);
}

TEST_F(PersonnelList, ShowsTheProjectsPeopleInReverseOrderWithTheirColumns) {
    QHeaderView* header = list->header();
    QStringList titles;
    for (int c = 0; c < list->columnCount(); ++c)
        titles << list->headerItem()->text(c);
    EXPECT_EQ(titles, (QStringList{"Name", "PE", "Start", "Position", "CITI Review", "CITI", "NIH"}));
    EXPECT_GE(header->sectionSize(0), 150);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->topLevelItemCount(), 0); // no project yet

    ASSERT_EQ(doc->LoadProject(812), 1);
    QStringList documentOrder;
    // Prepending turns the document's order round. The first check ties the list to the document,
    // and the literal names after it pin the actual order, so a change in both at once is still
    // noticed.
    for (const auto& e : doc->m_ProjectPersons)
        documentOrder.prepend(e->FullName);
    EXPECT_EQ(Column(CViewListPers::ColName), documentOrder);
    EXPECT_EQ(Column(CViewListPers::ColName),
              (QStringList{"Brown, Bo", "Adams, Zoe", "Lee, Chris", "Smith, Anna"}));
    // The effort is shown as the text that was stored, since a value like 5+IK is not a number.
    EXPECT_EQ(Column(CViewListPers::ColPercent), (QStringList{"2", "10", "5+IK", "20"}));
    EXPECT_EQ(Column(CViewListPers::ColPosition),
              (QStringList{"Key Personnel", "Key Personnel", "Co-Investigator", "PI"}));
    EXPECT_EQ(Column(CViewListPers::ColStart), QStringList(4, "07/01/2009"));
    EXPECT_EQ(Column(CViewListPers::ColCiti), (QStringList{"12/14/2007", "NA", "12/15/2007", "01/05/2005"}));
    EXPECT_EQ(Column(CViewListPers::ColNih), (QStringList{"", "06/01/2009", "NA", "06/01/2009"}));
    QList<int> images;
    for (int r = 0; r < 4; ++r)
        images << list->topLevelItem(r)->data(0, CViewListPers::RoleImage).toInt();
    EXPECT_EQ(images, (QList<int>{0, 1, 1, 1}));

    // Loading it again gives the same rows, not twice as many.
    ASSERT_EQ(doc->LoadProject(812), 1);
    EXPECT_EQ(list->topLevelItemCount(), 4);
}

TEST_F(PersonnelList, AClickSavesTheProjectThenOpensThePersonAndOkShowsTheChange) {
    ASSERT_EQ(doc->LoadProject(812), 1);
    test::Type(*app.MainFrame()->ProjectForm(), "projectTitleEdit", "Airway inflammation, year 2");
    ASSERT_EQ(doc->m_bModified, 1);
    platform::ScopedMessageRecorder recorder;
    // One answer is scripted for the single message this path is expected to show; the count of
    // recorded texts is checked at the end.
    recorder->Script({platform::IDYES}); // the person's own row
    platform::ScopedDialogScript script;
    QString titleWhenOpened;
    std::int32_t persId = 0;
    // The handler runs while the dialog is open, so the title it reads shows whether the project
    // was saved before the dialog appeared and not merely by the time it closed.
    script->When("CStaffDlg", [&](QDialog& d) {
        auto& dlg = static_cast<CStaffDlg&>(d);
        titleWhenOpened = Title();
        persId = dlg.PersId();
        EXPECT_EQ(dlg.LastName(), "Lee");
        test::Type(dlg, "firstNameEdit", "Christopher");
        test::Press(dlg, QDialogButtonBox::Ok);
    });
    // Drops the commands of the load, so the search below sees only what the click caused.
    calls.clear();
    ClickRow(RowOf("Lee, Chris"));
    EXPECT_EQ(script->Opened(), QStringList{"CStaffDlg"});
    EXPECT_EQ(titleWhenOpened, "Airway inflammation, year 2");
    EXPECT_GT(persId, 0);
    // Compares positions in the trace: the project must be written before the person. If the
    // project was never written, find gives end() and the check fails.
    EXPECT_LT(std::find(calls.begin(), calls.end(), "uspUpdateProject"),
              std::find(calls.begin(), calls.end(), "uspUpdatePers"));
    EXPECT_EQ(doc->m_bModified, 0); // saved
    // OK read the project's people again and every view shows them.
    EXPECT_NE(RowOf("Lee, Christopher"), -1);
    EXPECT_EQ(RowOf("Lee, Chris"), -1);
    EXPECT_EQ(recorder->Texts().size(), 1);
    EXPECT_EQ(Child<QLineEdit>(*app.MainFrame()->ProjectForm(), "projectTitleEdit").text(),
              "Airway inflammation, year 2");
}

// The counterpart of the click test: the New Person action refreshes the people without saving the
// project, so the typed title must survive in the form while the database keeps the old one.
TEST_F(PersonnelList, UnsavedFormEditsAndTheModifiedFlagSurviveTheRefreshAfterANewPerson) {
    ASSERT_EQ(doc->LoadProject(812), 1);
    CViewFormStudy* form = app.MainFrame()->ProjectForm();
    test::Type(*form, "projectTitleEdit", "Not saved yet");
    ASSERT_EQ(doc->m_bModified, 1);
    platform::ScopedMessageRecorder recorder;
    platform::ScopedDialogScript script;
    script->When("CStaffDlg", [](QDialog& dlg) {
        test::Click(dlg, "newButton");
        // The combo box must be editable here, because lineEdit() gives null otherwise.
        QLineEdit* user = Child<QComboBox>(dlg, "userNameCombo").lineEdit();
        user->setFocus();
        QTest::keyClicks(user, "nokafor");
        test::Type(dlg, "lastNameEdit", "Okafor");
        test::Type(dlg, "firstNameEdit", "Ngozi");
        Child<QComboBox>(dlg, "statusCombo").setCurrentIndex(CStaffDlg::StatusActive);
        test::Press(dlg, QDialogButtonBox::Ok);
    });
    app.MainFrame()->Action(CMainFrame::ID_NEW_PERSON)->trigger();
    EXPECT_EQ(script->Opened(), QStringList{"CStaffDlg"});
    EXPECT_TRUE(recorder->Texts().isEmpty());
    EXPECT_EQ(Child<QLineEdit>(*form, "projectTitleEdit").text(), "Not saved yet");
    EXPECT_EQ(doc->m_bModified, 1);
    EXPECT_EQ(Title(), "Airway inflammation"); // New Person saves no project
    // The new person is not assigned to this project, so the list stays at four rows while the
    // document's list of all people grows to five.
    EXPECT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(doc->m_Persons.size(), 5u);
}

TEST_F(PersonnelList, ARightClickAsksForThePersonsProjects) {
    ASSERT_EQ(doc->LoadProject(812), 1);
    QSignalSpy projects(list, &CViewListPers::ShowProjectsRequested);
    platform::ScopedDialogScript script;
    RightClick(RowCenter(RowOf("Adams, Zoe")));
    ASSERT_EQ(projects.count(), 1);
    // The first argument of the first signal carries the full name as the row shows it.
    EXPECT_EQ(projects.at(0).at(0).toString(), "Adams, Zoe");
    EXPECT_EQ(script->Opened(), QStringList{"CLoadProjectDlg"}); // the main window shows them

    // Below the rows: no selection, no request.
    list->clearSelection();
    RightClick(QPoint(10, list->viewport()->height() - 5));
    EXPECT_EQ(projects.count(), 1);
}

TEST_F(PersonnelList, AClickOnTheEmptyListOfANewProjectWritesNothing) {
    app.OnFileNew();
    ASSERT_EQ(doc->m_bNewProject, 1);
    platform::ScopedDialogScript script;
    // Cleared after File New, so that only commands caused by the click are counted.
    calls.clear();
    // The point lies where a first row would be if the list had one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(script->Opened().isEmpty());
    for (const char* write : {"uspWriteNewGrant", "uspWriteNewProject", "uspUpdateProject"})
        EXPECT_EQ(Calls(write), 0) << write;
    // Only the fixture's own project is there, so the new one was not stored under any command
    // name.
    EXPECT_EQ(fixture::Query(admin, "SELECT count(*) AS v FROM projects"), "1");
}

TEST_F(PersonnelList, ColumnsAreSetUpOnceAndKeepTheirWidthsAcrossFileNew) {
    // A width unlike the initial one makes a repeated set-up visible, as it would put the old
    // width back.
    list->header()->resizeSection(CViewListPers::ColName, 222);
    app.OnFileNew();
    EXPECT_EQ(list->columnCount(), 7);
    EXPECT_EQ(list->header()->sectionSize(CViewListPers::ColName), 222);
    EXPECT_EQ(list->headerItem()->text(CViewListPers::ColReview), "CITI Review");
}

TEST_F(PersonnelList, TheRowUnderThePointerIsUnderlinedAndEnterOpensIt) {
    ASSERT_EQ(doc->LoadProject(812), 1);
    QTest::mouseMove(list->viewport(), RowCenter(1));
    EXPECT_EQ(list->HoverRow(), 1);
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // The leave event is sent directly, so the result does not depend on where the real pointer
    // is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_EQ(list->HoverRow(), -1);

    platform::ScopedDialogScript script;
    QString opened;
    script->When("CStaffDlg", [&opened](QDialog& d) { opened = static_cast<CStaffDlg&>(d).LastName(); });
    // The Return key acts on the current item, so it is set first. The key then goes to the list
    // itself, unlike the mouse events, which go to the viewport.
    list->setCurrentItem(list->topLevelItem(RowOf("Smith, Anna")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened, "Smith");
}

TEST_F(PersonnelList, Screenshot) {
    CMainFrame* frame = app.MainFrame();
    // Leaves a maximized state first, so that the fixed size takes effect and the pictures are
    // comparable between runs.
    frame->showNormal();
    frame->resize(1280, 800);
    ASSERT_EQ(doc->LoadProject(812), 1);
    frame->RightSplitter()->setSizes({520, 220});
    // Puts the pointer on a row so that the hover look is in the pictures.
    QTest::mouseMove(list->viewport(), RowCenter(2));
    // Lets pending layout and paint events run before the layout is checked and the pictures are
    // taken.
    QTest::qWait(50);
    EXPECT_EQ(novarel::test::LayoutFaults(*frame), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*frame, "personnel_list"));
    EXPECT_EQ(novarel::test::LayoutFaults(*list), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*list, "personnel_pane"));
}
