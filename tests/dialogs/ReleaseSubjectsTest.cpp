// The "Release Subject Data" command and the Release Subjects dialog, driven as a person drives
// them: the IRB question, the two lists, ReWrite into a file chosen in the (scripted) save dialog,
// Delete, the progress of a long export with its Cancel, and a picture of the dialog.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "dialogs/CReleaseSubjectsDlg.h"
#include "document/CDoc.h"
#include "document/ReleaseStore.h"
#include "guimain/FileSizeLimit.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/FileDialogService.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "platform/ScriptedFileDialogs.h"
#include "views/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <deque>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vellumox/Session.h>

using namespace novarel;
using novarel::test::Child;
using novarel::test::Click;
using platform::ScopedMessageRecorder;

using platform::ScopedFileDialogs;

namespace {

const char* kQuestion = "Does this project have a currently approved IRB?";

using novarel::test::FileSizeLimit;

// The file's bytes; as a std::string so that a difference prints readably.
std::string FileBytes(const QString& path) {
    // Opened without QIODevice::Text, which would turn "\r\n" into "\n" on reading: the tests
    // compare the line ends too. It is an EXPECT because an ASSERT cannot stand in a function that
    // returns a value.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// Flattens the list from top to bottom, one string a row, such as "Cohort recall|2|09/15/2009", so
// comparing the result checks the sort order along with the texts. The three-argument arg() fills
// the places in one pass, so a "%2" inside a name is left as it is.
QStringList Rows(const QTreeWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        rows << QStringLiteral("%1|%2|%3").arg(item->text(0), item->text(1), item->text(2));
    }
    return rows;
}

// Clicks the Released row with this name.
void SelectRelease(const QDialog& dlg, const QString& name) {
    auto& list = Child<QTreeWidget>(dlg, "releasedList");
    // The name must match exactly one row. A failed ASSERT leaves this helper, not the test that
    // called it; the test then goes on without the row selected.
    const auto found = list.findItems(name, Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    // The click goes to viewport coordinates, and visualItemRect() gives a place that can be
    // clicked when the row is in view, hence the scrolling first.
    list.scrollToItem(found.front());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(found.front()).center());
    ASSERT_EQ(list.selectedItems(), found);
}

// Two sessions share one embedded database: admin prepares and checks the data, while the
// application signs in with its own, doc->m_ADO, which the dialog works on. A change seen through
// admin has therefore reached the database. Members are destroyed in reverse order, so app and
// admin go before the dove they signed in to.
class ReleaseSubjectsTest : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        project = fixture::AddProject(admin, {812.0f});
        // Ann's values exercise the conversions of the export. As the expected file shows, "Lee,
        // Kim" loses its comma, "Troy, NY" keeps it and is quoted, zip 68 becomes "+68", and the
        // phone "0" becomes an empty field. Rob's zip of 0 must still come out as "+0", not as a
        // blank.
        fixture::SubjectSpec kim;
        kim.first = "Ann";
        kim.last = "Kim";
        kim.parent = "Lee, Kim";
        kim.city = "Troy, NY";
        kim.zip = 68;
        kim.phone1 = "0";
        const auto ann = fixture::AddSubject(admin, kim);
        fixture::SubjectSpec roe;
        roe.first = "Rob";
        roe.last = "Roe";
        roe.zip = 0;
        const auto rob = fixture::AddSubject(admin, roe);
        // Releases and requests are added oldest first, while the dialog is expected to list the
        // newest first, so an unsorted list fails. Rob belongs to both releases: the counts are 2
        // and 1, and deleting "Survey wave 2" must leave "Cohort recall" with its count of 2.
        fixture::AddRelease(admin, project, "Cohort recall", "2009-09-15", {ann, rob});
        fixture::AddRelease(admin, project, "Survey wave 2", "2010-01-04", {rob});
        fixture::AddRequest(admin, project, "Follow-up contacts", "2009-08-01", 25);
        fixture::AddRequest(admin, project, "Second look", "2010-02-01", 7);

        // The script must be in force before InitInstance() opens the login dialog, for nobody is
        // there to answer it. It ends with SetUp(), so a test can install a script of its own.
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        ASSERT_TRUE(app.InitInstance());
        doc = app.Doc();
    }

    // The dialog for the fixture's project, shown as the flow shows it.
    std::unique_ptr<CReleaseSubjectsDlg> OpenDialog() {
        // Goes past the menu command and its IRB question. show() is used rather than exec(), so
        // the test keeps control and can click and compare between steps.
        auto dlg = std::make_unique<CReleaseSubjectsDlg>(doc->m_ADO);
        dlg->SetProjectId(project);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }

    // Hidden files count too: a leftover temporary file could have a name that starts with a dot,
    // and the tests require that none stays behind.
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // Notes, for each procedure the session runs from now on, whether the wait cursor showed.
    void WatchCursor() {
        // Starts from the session's present options and replaces the trace alone. Call it after
        // the dialog is open, or the procedures that fill the lists land in calls as well.
        auto options = vellumox::GetOptions(doc->m_ADO);
        options.trace = [this](const std::string& command, std::size_t) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            calls.push_back(command + (cursor && cursor->shape() == Qt::WaitCursor ? " (wait)" : ""));
        };
        vellumox::SetOptions(doc->m_ADO, options);
    }

    fixture::Dove dove;
    MyADO admin;
    std::int32_t project = -1;
    CNovarelApp app;
    CDoc* doc = nullptr;
    QTemporaryDir folder;
    std::vector<std::string> calls;
};

TEST_F(ReleaseSubjectsTest, TheCommandDoesNothingForAProjectNeverSaved) {
    ScopedMessageRecorder recorder;
    platform::ScopedDialogScript script;
    ASSERT_EQ(doc->m_Project.ProjectId, -1);
    QAction* command = app.MainFrame()->Action(CMainFrame::ID_RELEASE_SUBJECTS);
    // trigger() on a disabled action does nothing, which would let this test pass for the wrong
    // reason. The command must be enabled and itself turn back on ProjectId -1.
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_TRUE(recorder->Messages().empty());
    EXPECT_TRUE(script->Opened().isEmpty());
}

TEST_F(ReleaseSubjectsTest, OnlyYesToTheIrbQuestionOpensTheDialogWithBothLists) {
    ASSERT_EQ(doc->LoadProject(812.0f), 1);
    ScopedMessageRecorder recorder;
    recorder->Script({platform::IDNO, platform::IDCANCEL, platform::IDYES});
    platform::ScopedDialogScript script;
    QStringList requests, released, headers;
    QString caption;
    std::vector<int> widths;
    // Runs while the dialog is open inside the third trigger. What is compared later is copied
    // into locals, because the dialog is closed by the time trigger() returns.
    script->When("CReleaseSubjectsDlg", [&](QDialog& dlg) {
        caption = dlg.windowTitle();
        auto& requestsList = Child<QTreeWidget>(dlg, "requestsList");
        auto& releasedList = Child<QTreeWidget>(dlg, "releasedList");
        requests = Rows(requestsList);
        released = Rows(releasedList);
        for (QTreeWidget* list : {&requestsList, &releasedList})
            for (int c = 0; c < 3; ++c) {
                headers << list->headerItem()->text(c);
                widths.push_back(list->columnWidth(c));
            }
        EXPECT_EQ(releasedList.selectionBehavior(), QAbstractItemView::SelectRows);
        Click(dlg, "closeButton");
    });
    QAction* command = app.MainFrame()->Action(CMainFrame::ID_RELEASE_SUBJECTS);
    for (int i = 0; i < 3; ++i)
        command->trigger();

    ASSERT_EQ(recorder->Messages().size(), 3u);
    for (const auto& m : recorder->Messages()) {
        EXPECT_EQ(m.text, kQuestion);
        EXPECT_EQ(m.kind, platform::MessageKind::YesNoCancel);
    }
    EXPECT_EQ(script->Opened(), QStringList{"CReleaseSubjectsDlg"}); // after Yes only
    EXPECT_TRUE(script->LeftOpen().isEmpty());                       // Close closed it
    EXPECT_EQ(caption, "Release Subjects");
    EXPECT_EQ(requests, (QStringList{"Second look|7|02/01/2010", "Follow-up contacts|25|08/01/2009"}));
    EXPECT_EQ(released, (QStringList{"Survey wave 2|1|01/04/2010", "Cohort recall|2|09/15/2009"}));
    EXPECT_EQ(headers, (QStringList{"Name", "# of Subjects", "Request Date", "Name", "# of Subjects",
                                    "Release Date"}));
    // 100, 80 and 100 dialog units.
    ASSERT_EQ(widths.size(), 6u);
    // Zero widths would satisfy the ratio below, so a real width is required first. A dialog
    // unit's size in pixels depends on the font, so the columns are compared with one another: at
    // 150 pixels for 100 units, the middle one must be 120, give or take 2 for rounding.
    EXPECT_GT(widths[1], 40);
    EXPECT_NEAR(widths[0] * 80.0 / 100.0, widths[1], 2.0);
    EXPECT_EQ(widths[0], widths[2]);
    EXPECT_EQ(widths[3], widths[0]);
}

TEST_F(ReleaseSubjectsTest, ReWriteAndDeleteAskForASelectionFirst) {
    auto dlg = OpenDialog();
    ScopedMessageRecorder recorder;
    ScopedFileDialogs files;
    Click(*dlg, "rewriteButton");
    Click(*dlg, "deleteButton");
    EXPECT_EQ(recorder->Texts(), (QStringList{"Please Make a Selection!", "Please Make a Selection!"}));
    EXPECT_EQ(recorder->Messages()[0].kind, platform::MessageKind::OkStop);
    EXPECT_TRUE(files->proposed.isEmpty());
    EXPECT_EQ(Child<QTreeWidget>(*dlg, "releasedList").topLevelItemCount(), 2);
}

TEST_F(ReleaseSubjectsTest, ReWriteWritesTheSelectedReleaseIntoTheChosenFile) {
    auto dlg = OpenDialog();
    ScopedMessageRecorder recorder;
    ScopedFileDialogs files;
    files->answers = {folder.filePath("cohort")}; // typed without an extension
    SelectRelease(*dlg, "Cohort recall");
    WatchCursor();
    Click(*dlg, "rewriteButton");
    EXPECT_EQ(calls, (std::vector<std::string>{"uspGetSubjectIdsReleased (wait)", "uspLoadSubjectbyId (wait)",
                                               "uspLoadSubjectbyId (wait)"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    EXPECT_EQ(files->proposed, QStringList{"Cohort recall"});
    EXPECT_EQ(files->Filter(), "Comma Delimited Files (*.csv);;All Files (*)");
    EXPECT_TRUE(recorder->Messages().empty()); // no message reports success
    EXPECT_EQ(Files(), QStringList{"cohort.csv"});
    EXPECT_EQ(FileBytes(folder.filePath("cohort.csv")),
              "Name,Parent,Gender,Birthdate,Address,City,State,Zip,Phone,Type,Phone,Type,Email,Preferred "
              "Contact\r\n"
              "Ann Kim,Lee Kim,F,02/03/2001,12 Oak St,\"Troy, NY\",NE,+68,,Home,,,jane@example.org,Phone\r\n"
              "Rob Roe,,F,02/03/2001,12 Oak St,Omaha,NE,+0,402-555-0100,Home,,,jane@example.org,Phone\r\n");
    EXPECT_EQ(dlg->SubjectIds().size(), 2u);
}

TEST_F(ReleaseSubjectsTest, CancelInTheSaveDialogWritesNothing) {
    auto dlg = OpenDialog();
    ScopedMessageRecorder recorder;
    ScopedFileDialogs files; // no answer: Cancel
    SelectRelease(*dlg, "Survey wave 2");
    Click(*dlg, "rewriteButton");
    EXPECT_EQ(files->proposed, QStringList{"Survey wave 2"});
    EXPECT_TRUE(recorder->Messages().empty());
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(dlg->SubjectIds().size(), 1u); // read all the same
}

TEST_F(ReleaseSubjectsTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
    // Many subjects: the lines go to the disk before the end.
    fixture::AddRelease(admin, project, "Everyone", "2010-06-01", fixture::AddSubjects(admin, 1200));
    auto dlg = OpenDialog();
    ScopedFileDialogs files;
    const QString target = folder.filePath("everyone.csv");
    {
        QFile good(target);
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        good.write("the file handed out last week\r\n");
    }
    SelectRelease(*dlg, "Everyone");
    {
        ScopedMessageRecorder recorder;
        recorder->Script({platform::IDYES}); // replace it
        files->answers = {target};
        // The export cannot fit: 14 columns need 13 commas, which with the line end makes 15 bytes
        // even for a line of blanks, so 1200 lines take at least 18,000 bytes against a limit of
        // 16,384. The object lives to the end of the block, so it does not touch the later cases.
        FileSizeLimit fullDisk(16 * 1024);
        Click(*dlg, "rewriteButton");
        ASSERT_EQ(recorder->Texts(), (QStringList{"everyone.csv already exists.\nDo you want to replace it?",
                                                  "Error: Can't write output file."}));
        EXPECT_EQ(recorder->Messages()[1].kind, platform::MessageKind::OkStop);
    }
    // The user agreed to replace the file and the export then failed, so the old content must
    // still be whole: the new file may take its place only after it was written in full.
    EXPECT_EQ(FileBytes(target), "the file handed out last week\r\n");
    EXPECT_EQ(Files(), QStringList{"everyone.csv"}); // no half-written temporary file either

    // A small release fits the file's buffer: the disk refuses it only when the file is closed,
    // which must fail the export all the same.
    SelectRelease(*dlg, "Survey wave 2");
    {
        ScopedMessageRecorder recorder;
        recorder->Script({platform::IDYES});
        files->answers = {target};
        // The header line alone takes 99 bytes, so 64 are too few even for a release with one
        // subject.
        FileSizeLimit fullDisk(64);
        Click(*dlg, "rewriteButton");
        EXPECT_EQ(recorder->Texts().count("Error: Can't write output file."), 1)
            << recorder->Texts().join('|').toStdString();
    }
    EXPECT_EQ(FileBytes(target), "the file handed out last week\r\n");
    EXPECT_EQ(Files(), QStringList{"everyone.csv"});

    // The last selection, "Survey wave 2", still stands. The folder in this path does not exist,
    // so the file fails to open rather than to write: another message, and no question about
    // replacing.
    ScopedMessageRecorder recorder;
    files->answers = {folder.filePath("no such folder/everyone.csv")};
    Click(*dlg, "rewriteButton");
    EXPECT_EQ(recorder->Texts(), QStringList{"Error: Can't open output file."});
    EXPECT_EQ(recorder->Messages()[0].kind, platform::MessageKind::OkStop);
}

TEST_F(ReleaseSubjectsTest, AReleaseOrASubjectThatCannotBeReadWritesNoFileAndSaysSo) {
    struct Case {
        const char* procedure; // made to fail
        bool asksForAFile;
        const char* message;
    };
    // In this order: each case breaks one more procedure.
    const Case cases[] = {
        {"uspLoadSubjectbyId", true,
         "Error: Can't read a subject of this release. No file was written; any earlier file of that name is "
         "unchanged."},
        {"uspGetSubjectIdsReleased", false,
         "Error: Can't read the subjects of this release. No file was written."},
    };
    const QString target = folder.filePath("cohort.csv");
    // A broken procedure stays broken for the following case. In the second round both fail, and
    // the export must stop at the ids, which it reads first. In the opposite order the subject
    // case would stop there too and not reach its own message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        {
            QFile good(target);
            ASSERT_TRUE(good.open(QIODevice::WriteOnly));
            good.write("the file handed out last week\r\n");
        }
        fixture::Query(admin, std::string("UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' "
                                          "WHERE name = '") +
                                  c.procedure + "'");
        auto dlg = OpenDialog();
        ScopedMessageRecorder recorder;
        recorder->Script({platform::IDYES}); // replace the earlier file, if asked
        ScopedFileDialogs files;
        files->answers = {target};
        SelectRelease(*dlg, "Cohort recall");
        Click(*dlg, "rewriteButton");
        EXPECT_EQ(files->proposed.size(), c.asksForAFile ? 1 : 0);
        EXPECT_EQ(recorder->Texts().count(c.message), 1) << recorder->Texts().join('\n').toStdString();
        EXPECT_EQ(FileBytes(target), "the file handed out last week\r\n");
        EXPECT_EQ(Files(), QStringList{"cohort.csv"}); // no temporary file left either
    }
}

TEST_F(ReleaseSubjectsTest, DeleteRemovesTheReleaseAtOnceWithoutAQuestion) {
    auto dlg = OpenDialog();
    ScopedMessageRecorder recorder;
    SelectRelease(*dlg, "Survey wave 2");
    WatchCursor();
    Click(*dlg, "deleteButton");
    EXPECT_TRUE(recorder->Messages().empty());
    // The lists are read again after the delete.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"uspDeleteRelease (wait)", "uspLoadRequests", "uspLoadReleases"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Rows(Child<QTreeWidget>(*dlg, "releasedList")), QStringList{"Cohort recall|2|09/15/2009"});
    EXPECT_EQ(Child<QTreeWidget>(*dlg, "requestsList").topLevelItemCount(), 2);
    // Read through the other session: the release is gone from the database, not merely from the
    // list.
    EXPECT_EQ(store::LoadReleases(admin, project)->size(), 1u);
}

TEST_F(ReleaseSubjectsTest, ALongExportShowsItsProgressKeepsPaintingAndCancelLeavesNoFile) {
    const auto many = fixture::AddSubjects(admin, 4000);
    fixture::AddRelease(admin, project, "Everyone", "2010-06-01", many);
    auto dlg = OpenDialog();
    ScopedMessageRecorder recorder;
    ScopedFileDialogs files;
    SelectRelease(*dlg, "Everyone");

    // Counts the paintings of the dialog while the export runs.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    dlg->installEventFilter(&counter);

    // Follows the export through its own progress reports: at the first, the dialog behind is
    // marked for repainting; at each later one it must have been painted meanwhile; Cancel is
    // pressed at the first report past 1000 subjects.
    int reports = 0, paintsAtLastReport = -1, maximum = 0, cancelledAt = -1;
    bool paintedEveryTime = true;
    // Runs inside the click on ReWrite, whenever the export reports. It refers to locals of this
    // test and fails on a report after Cancel, which is why it is disconnected before the second
    // export. An ASSERT in it leaves just this handler.
    QObject::connect(dlg.get(), &CReleaseSubjectsDlg::ExportProgressed, [&](int done, int) {
        auto* progress = dlg->findChild<QProgressDialog*>("exportProgress");
        ASSERT_NE(progress, nullptr);
        ASSERT_TRUE(progress->isVisible());
        ASSERT_LT(cancelledAt, 0) << "the export went on after Cancel";
        ++reports;
        maximum = progress->maximum();
        EXPECT_EQ(progress->value(), done);
        if (paintsAtLastReport < 0) {
            novarel::test::SaveScreenshot(*progress, "release_export_progress");
        } else {
            paintedEveryTime = paintedEveryTime && counter.paints > paintsAtLastReport;
        }
        paintsAtLastReport = counter.paints;
        // update() does not paint at once; it leaves a request for the event loop. The count can
        // rise by the next report only if the export lets events through between the two.
        dlg->update();
        if (done >= 1000) {
            // Noted before the click, so that a report sent while the click is handled would
            // already fail the check above.
            cancelledAt = done;
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        }
    });
    files->answers = {folder.filePath("everyone.csv")};
    Click(*dlg, "rewriteButton");

    EXPECT_EQ(maximum, 4000);
    // With steps of 256 the reports come at 256, 512, 768 and 1024; the fourth is the first past
    // 1000 and presses Cancel. Smaller steps give more reports.
    EXPECT_GE(reports, 4); // a report every 256 subjects at the least
    EXPECT_TRUE(paintedEveryTime);
    EXPECT_GE(cancelledAt, 1000);
    EXPECT_LT(cancelledAt, 4000);
    EXPECT_TRUE(recorder->Messages().empty());
    EXPECT_TRUE(Files().isEmpty()); // cancelled: no file, no temporary one
    EXPECT_EQ(dlg->findChild<QProgressDialog*>("exportProgress"), nullptr); // gone with the export

    // Left alone, the same export writes every subject.
    QObject::disconnect(dlg.get(), &CReleaseSubjectsDlg::ExportProgressed, nullptr, nullptr);
    files->answers = {folder.filePath("everyone.csv")};
    Click(*dlg, "rewriteButton");
    // One header line and 4000 subjects, each ended by "\r\n".
    EXPECT_EQ(QByteArray::fromStdString(FileBytes(folder.filePath("everyone.csv"))).count("\r\n"), 4001);
}

TEST_F(ReleaseSubjectsTest, Screenshot) {
    auto dlg = OpenDialog();
    SelectRelease(*dlg, "Cohort recall");
    QTest::qWait(50);
    EXPECT_EQ(novarel::test::LayoutFaults(*dlg), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*dlg, "release_subjects"));
    // Nothing cut off: every column fits its list.
    for (const char* name : {"requestsList", "releasedList"}) {
        const auto& list = Child<QTreeWidget>(*dlg, name);
        EXPECT_LE(list.header()->length(), list.viewport()->width()) << name;
    }
}

} // namespace
