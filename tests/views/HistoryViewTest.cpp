// Where a person sees the history, driven as a person drives the program: History on the project
// form after an edit and a save shows the change with the person's name; the tree's right click on
// a project offers Find Project and History; the staff record's History shows the person's
// changes; a subject export lands in the Export Log, which only an administrator may open, and a
// failed one does not; the History window sorts and writes what it shows to a private file; on a
// database that keeps no history the commands show disabled and say why, and nothing else changes.
// Pictures of the History window and the Export Log.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "dialogs/CHistoryDlg.h"
#include "dialogs/CStaffDlg.h"
#include "dialogs/RecordTable.h"
#include "dialogs/Staff.h"
#include "document/CDoc.h"
#include "document/ChangeHistory.h"
#include "document/HistoryStore.h"
#include "document/ProjectStore.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "platform/ScriptedFileDialogs.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"
#include "views/CMainFrame.h"
#include "views/CViewFormStudy.h"
#include "views/CViewTreeProject.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::test;

namespace {

enum class Engine { Embedded, Postgres };

// The rows of the History window as shown, each as its cells from Who on (the time is the
// database's).
std::vector<QStringList> ShownRows(const CHistoryDlg& dlg, int from = HistWho) {
    std::vector<QStringList> rows;
    const QAbstractItemModel* model = dlg.Table()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = from; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows.push_back(cells);
    }
    return rows;
}

int Mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777)
                                                                   : -1;
}

// The program on a small database: project 812 with a release of two subjects, a second user of
// the program's role ("clerk"), and the program signed in as `who`.
class HistoryApp {
public:
    // `prepare` changes the database as the administrator before the program signs in.
    HistoryApp(Engine engine, bool history, bool asClerk, const std::function<void(MyADO&)>& prepare = {}) {
        const bool postgres = engine == Engine::Postgres;
        dove = postgres ? fixture::MakePostgres(history) : fixture::MakeEmbedded(history);
        fixture::SignIn(admin, dove);
        project = fixture::AddProject(admin, {812.0f, 0, "Smith, Anna", "Airway inflammation"});
        persId = fixture::AddPerson(admin, "Kim", "Ann", "akim");
        fixture::SubjectSpec kim;
        const auto ann = fixture::AddSubject(admin, kim);
        kim.first = "Rob";
        const auto rob = fixture::AddSubject(admin, kim);
        fixture::AddRelease(admin, project, "Cohort recall", "2009-09-15", {ann, rob});
        clerk = fixture::AddProgramUser(admin, dove, UniqueName("clerk"));
        if (postgres)
            platform::OpenSettings()->setValue("OdbcDriver", "PostgreSQL Unicode");
        if (prepare)
            prepare(admin);
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, asClerk ? clerk : dove);
        signedIn = app.InitInstance();
        frame = app.MainFrame();
        doc = app.Doc();
        if (signedIn)
            QApplication::setActiveWindow(frame);
    }
    ~HistoryApp() {
        platform::OpenSettings()->remove("OdbcDriver");
        if (!dove.folder)
            fixture::DropPostgresLogins({clerk.user});
    }

    // Right-clicks the item as the window system delivers it: the press selects, the menu event follows.
    void RightClick(QTreeWidgetItem* item) {
        CViewTreeProject* tree = frame->Tree();
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &menu);
    }

    QTreeWidgetItem* ProjectItem() const {
        QTreeWidgetItem* active = frame->Tree()->Root()->child(0);
        for (int i = 0; i < active->childCount(); ++i)
            if (active->child(i)->text(0).startsWith(QLatin1String("812 --")))
                return active->child(i);
        return nullptr;
    }

    // Tools > Release Subject Data on the loaded project, Yes to the IRB question, ReWrite of the first
    // release to `path`; the messages the person saw.
    QStringList RewriteFirstRelease(const QString& path) {
        platform::ScopedMessageRecorder messages;
        messages->Script({platform::IDYES});
        platform::ScopedFileDialogs files;
        files->answers = {path};
        platform::ScopedDialogScript script;
        script->When("CReleaseSubjectsDlg", [&](QDialog& dlg) {
            auto& list = Child<QTreeWidget>(dlg, "releasedList");
            list.setCurrentItem(list.topLevelItem(0));
            Click(dlg, "rewriteButton");
            Click(dlg, "closeButton");
        });
        frame->Action(CMainFrame::ID_RELEASE_SUBJECTS)->trigger();
        return messages->Texts();
    }

    QPushButton& FormHistory() const { return Child<QPushButton>(*frame->ProjectForm(), "historyButton"); }

    fixture::Dove dove, clerk;
    MyADO admin;
    std::int32_t project = -1, persId = -1;
    CNovarelApp app;
    bool signedIn = false;
    CMainFrame* frame = nullptr;
    CDoc* doc = nullptr;
};

// The staff record of Ann Kim, as a click on her in the personnel list opens it.
void OpenStaffFor(HistoryApp& program) {
    OpenStaff(*program.doc, program.frame, QStringLiteral("Kim, Ann"));
}

class HistoryView : public testing::Test {
protected:
    HistoryApp program{Engine::Embedded, true, true};
    QTemporaryDir folder;
};

TEST_F(HistoryView, APersonEditsAProjectSavesAndSeesTheChangeWithTheirNameInHistory) {
    ASSERT_TRUE(program.signedIn);
    EXPECT_FALSE(program.FormHistory().isEnabled()); // no project yet
    EXPECT_EQ(program.FormHistory().toolTip(), "This project has not been saved yet: it has no history.");
    program.doc->m_bModified = 0;
    ASSERT_EQ(program.doc->LoadProject(812.0f), 1);
    EXPECT_TRUE(program.FormHistory().isEnabled());

    Type(*program.frame->ProjectForm(), "projectTitleEdit", "Airway inflammation in adults");
    platform::ScopedMessageRecorder messages;
    QTest::keySequence(program.frame, QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_EQ(program.doc->m_bModified, 0);

    platform::ScopedDialogScript script;
    std::vector<QStringList> rows;
    QString caption, title;
    int sortColumn = -1;
    script->When("CHistoryDlg", [&](QDialog& dlg) {
        auto& history = static_cast<CHistoryDlg&>(dlg);
        rows = ShownRows(history);
        caption = history.Caption()->text();
        title = history.windowTitle();
        sortColumn = history.Table()->horizontalHeader()->sortIndicatorSection();
        Click(dlg, "closeButton");
    });
    Click(*program.frame->ProjectForm(), "historyButton");
    ASSERT_EQ(script->Opened(), QStringList{"CHistoryDlg"});
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    EXPECT_EQ(title, "History - Project 812");
    EXPECT_EQ(sortColumn, HistWhen);
    ASSERT_FALSE(rows.empty());
    // Newest first: the edit, by the person signed in, then what the administrator made.
    EXPECT_EQ(rows.front(),
              (QStringList{QString::fromStdString(program.clerk.user), "Project 812", "Project Title",
                           "Airway inflammation", "Airway inflammation in adults"}));
    EXPECT_EQ(rows.back()[0], QString::fromStdString(program.dove.user));
    EXPECT_EQ(caption, QStringLiteral("Project 812: %1 changes, newest first.").arg(rows.size()));
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join('\n').toStdString();
}

TEST_F(HistoryView, AnEditNotYetSavedIsNotInTheHistoryAndTheWindowSaysSo) {
    ASSERT_TRUE(program.signedIn);
    program.doc->m_bModified = 0;
    ASSERT_EQ(program.doc->LoadProject(812.0f), 1);
    Type(*program.frame->ProjectForm(), "projectTitleEdit", "Not saved");
    platform::ScopedDialogScript script;
    QString caption;
    std::vector<QStringList> rows;
    script->When("CHistoryDlg", [&](QDialog& dlg) {
        caption = static_cast<CHistoryDlg&>(dlg).Caption()->text();
        rows = ShownRows(static_cast<CHistoryDlg&>(dlg));
    });
    Click(*program.frame->ProjectForm(), "historyButton");
    EXPECT_TRUE(caption.endsWith(QLatin1String("Your changes not yet saved are not in it.")))
        << caption.toStdString();
    for (const QStringList& row : rows)
        EXPECT_FALSE(row.join('|').contains(QLatin1String("Not saved")));
    EXPECT_EQ(program.doc->m_bModified, 1); // the edit stays the person's
}

TEST_F(HistoryView, TheTreesRightClickOnAProjectOffersFindProjectAndItsHistory) {
    ASSERT_TRUE(program.signedIn);
    CViewTreeProject* tree = program.frame->Tree();
    tree->Root()->setExpanded(true);
    tree->Root()->child(0)->setExpanded(true);
    QTreeWidgetItem* item = program.ProjectItem();
    ASSERT_NE(item, nullptr);
    program.RightClick(item);
    QMenu* menu = tree->ContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Find Project...", "History"}));
    QAction* history = menu->actions().at(1);
    EXPECT_TRUE(history->isEnabled());

    platform::ScopedDialogScript script;
    QString title;
    script->When("CHistoryDlg", [&](QDialog& dlg) { title = dlg.windowTitle(); });
    history->trigger();
    menu->hide();
    EXPECT_EQ(script->Opened(), QStringList{"CHistoryDlg"});
    EXPECT_EQ(title, "History - Project 812");

    // Anywhere else in the tree the right click is Find Project's, at once.
    QSignalSpy find(tree, &CViewTreeProject::FindProjectRequested);
    program.RightClick(tree->Root()->child(0));
    EXPECT_EQ(find.count(), 1);
    EXPECT_FALSE(menu->isVisible());
    menu->actions().at(0)->trigger();
    EXPECT_EQ(find.count(), 2);
}

TEST_F(HistoryView, TheStaffRecordsHistoryShowsThePersonsChanges) {
    ASSERT_TRUE(program.signedIn);
    fixture::AddEffort(program.admin, program.project, program.persId, "Kim", "10", "PI");
    platform::ScopedDialogScript script;
    std::vector<QStringList> rows;
    bool enabled = false;
    script->When("CStaffDlg", [&](QDialog& dlg) {
        enabled = Child<QPushButton>(dlg, "historyButton").isEnabled();
        Click(dlg, "historyButton");
        dlg.reject();
    });
    script->When("CHistoryDlg",
                 [&](QDialog& dlg) { rows = ShownRows(static_cast<CHistoryDlg&>(dlg), HistWhat); });
    OpenStaffFor(program);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(script->Opened(), (QStringList{"CStaffDlg", "CHistoryDlg"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mid(0, 2), (QStringList{"Effort Kim", "(added)"}));
    EXPECT_EQ(rows[1].mid(0, 2), (QStringList{"Person Kim, Ann", "(added)"}));
    EXPECT_TRUE(rows[1][3].contains(QLatin1String("User Name: akim")));
}

TEST_F(HistoryView, AnExportIsInTheExportLogAndAFailedOneIsNotWhichOnlyAnAdministratorOpens) {
    ASSERT_TRUE(program.signedIn);
    program.doc->m_bModified = 0;
    ASSERT_EQ(program.doc->LoadProject(812.0f), 1);
    QAction* exportLog = program.frame->Action(CMainFrame::ID_EXPORT_LOG);
    EXPECT_FALSE(exportLog->isEnabled());
    EXPECT_EQ(exportLog->toolTip(), "Only an administrator of the database may read the export log.");

    const QString good = folder.filePath("cohort.csv");
    EXPECT_EQ(program.RewriteFirstRelease(good),
              QStringList{"Does this project have a currently approved IRB?"});
    EXPECT_TRUE(QFile::exists(good));
    EXPECT_EQ(Mode(good), 0600);
    const QString nowhere = folder.filePath("no such folder/cohort.csv");
    EXPECT_EQ(
        program.RewriteFirstRelease(nowhere),
        (QStringList{"Does this project have a currently approved IRB?", "Error: Can't open output file."}));

    const auto log = store::LoadExportLog(program.admin);
    ASSERT_TRUE(log.Ok());
    ASSERT_EQ(log->size(), 1u); // the failed one is not there
    EXPECT_EQ(log->front().by, QString::fromStdString(program.clerk.user));
    EXPECT_EQ(log->front().fileName, good);
    EXPECT_EQ(log->front().subjects, 2);
    EXPECT_EQ(log->front().releaseTitle, "Cohort recall");
}

TEST(HistoryLog, ALoginThatMayNotWriteTheLogExportsNothing) {
    // The database keeps the log, but the right to write to it is taken from the program's users.
    HistoryApp program(Engine::Embedded, true, true, [](MyADO& admin) {
        ASSERT_EQ(admin.RunTextQuery("DELETE FROM vx_right WHERE lower(object) = 'usplogexport'"), 1);
    });
    ASSERT_TRUE(program.signedIn);
    QTemporaryDir folder;
    program.doc->m_bModified = 0;
    ASSERT_EQ(program.doc->LoadProject(812.0f), 1);
    const QString path = folder.filePath("cohort.csv");
    const QStringList texts = program.RewriteFirstRelease(path);
    // The session tells of the refused call as of any other; then the export says what became of it.
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.front(), "Does this project have a currently approved IRB?");
    EXPECT_EQ(texts.back(),
              "Error: The export could not be recorded in the export log, so no file was written.");
    EXPECT_FALSE(QFile::exists(path));
    const auto log = store::LoadExportLog(program.admin);
    ASSERT_TRUE(log.Ok());
    EXPECT_TRUE(log->empty());
}

// The program signed in as the administrator, who may open the Export Log.
class ExportLogView : public testing::Test {
protected:
    HistoryApp program{Engine::Embedded, true, false};
    QTemporaryDir folder;
};

TEST_F(ExportLogView, TheAdministratorOpensTheLogSortsItAndWritesItToAPrivateFile) {
    ASSERT_TRUE(program.signedIn);
    MyADO clerk;
    fixture::SignIn(clerk, program.clerk);
    ASSERT_TRUE(
        store::LogExport(clerk, program.project, "Cohort recall", "09/15/2009", 2, "/home/clerk/a.csv"));
    ASSERT_TRUE(
        store::LogExport(program.admin, program.project, "Survey wave 2", "01/04/2010", 17, "/tmp/b.csv"));
    program.frame->UpdateDatabaseCommands();
    QAction* exportLog = program.frame->Action(CMainFrame::ID_EXPORT_LOG);
    ASSERT_TRUE(exportLog->isEnabled());

    platform::ScopedDialogScript script;
    platform::ScopedFileDialogs files;
    const QString path = folder.filePath("log.csv");
    files->answers = {path};
    std::vector<QStringList> shown, bySubjects;
    QString title, caption;
    script->When("CHistoryDlg", [&](QDialog& dlg) {
        auto& log = static_cast<CHistoryDlg&>(dlg);
        title = log.windowTitle();
        caption = log.Caption()->text();
        shown = ShownRows(log, LogWho);
        // A click on the Subjects header sorts by it, fewest first; Export writes that order.
        QHeaderView* header = log.Table()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(LogSubjects) + 5, header->height() / 2));
        if (header->sortIndicatorOrder() != Qt::AscendingOrder)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(LogSubjects) + 5, header->height() / 2));
        bySubjects = ShownRows(log, LogWho);
        Click(dlg, "exportButton");
    });
    const mode_t old = ::umask(022);
    exportLog->trigger();
    ::umask(old);
    EXPECT_EQ(title, "Export Log");
    EXPECT_EQ(caption, "2 subject exports, newest first.");
    const QString clerkName = QString::fromStdString(program.clerk.user),
                  admin = QString::fromStdString(program.dove.user);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (QStringList{admin, "812", "Survey wave 2", "01/04/2010", "17", "/tmp/b.csv"}));
    EXPECT_EQ(shown[1],
              (QStringList{clerkName, "812", "Cohort recall", "09/15/2009", "2", "/home/clerk/a.csv"}));
    ASSERT_EQ(bySubjects.size(), 2u);
    EXPECT_EQ(bySubjects[0][4], "2");
    EXPECT_EQ(bySubjects[1][4], "17");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two rows, nothing after the last line end
    EXPECT_EQ(lines[0], "When,Who,Cost Center,Release,Release Date,Subjects,File\r");
    EXPECT_TRUE(lines[1].endsWith(",812,Cohort recall,09/15/2009,2,/home/clerk/a.csv\r"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(",812,Survey wave 2,01/04/2010,17,/tmp/b.csv\r")) << lines[2].toStdString();
    EXPECT_EQ(Mode(path), 0600);
}

TEST_F(ExportLogView, Screenshots) {
    ASSERT_TRUE(program.signedIn);
    MyADO clerk;
    fixture::SignIn(clerk, program.clerk);
    ASSERT_TRUE(store::LogExport(clerk, program.project, "Cohort recall", "09/15/2009", 2,
                                 "/home/clerk/Documents/Cohort recall.csv"));
    ASSERT_TRUE(store::LogExport(program.admin, program.project, "Survey wave 2", "01/04/2010", 1,
                                 "/home/admin/Survey wave 2.csv"));
    // A few changes of every kind for the History window.
    auto record = store::LoadProject(clerk, program.project);
    ASSERT_TRUE(record.Ok());
    record.Value().PIName = "Smith-Jones, Anna";
    record.Value().ProjectStart = "08/15/2009";
    record.Value().TDR = 312500.0f;
    ASSERT_TRUE(store::SaveProject(clerk, record.Value(), false).written);
    fixture::AddApproval(program.admin, program.project, 0, "IRB-2009-114", "3/5/2009");

    const auto show = [&](std::unique_ptr<CHistoryDlg> dlg, const char* name) {
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        QTest::qWait(50);
        EXPECT_EQ(LayoutFaults(*dlg), QStringList{}) << name;
        EXPECT_TRUE(SaveScreenshot(*dlg, name));
    };
    auto history = std::make_unique<CHistoryDlg>(program.frame);
    const auto changes = store::LoadProjectHistory(program.doc->m_ADO, program.project);
    ASSERT_TRUE(changes.Ok());
    history->SetChanges("Project 812", changes.Value());
    show(std::move(history), "history");
    auto log = std::make_unique<CHistoryDlg>(program.frame);
    log->SetExports(store::LoadExportLog(program.admin).Value());
    show(std::move(log), "export_log");
}

// A database that keeps neither history nor export log (one made before them; an existing SQL
// Server Dove has neither either), on both engines.
class WithoutHistory : public testing::TestWithParam<Engine> {
protected:
    HistoryApp program{GetParam(), false, false};
    QTemporaryDir folder;
};

TEST_P(WithoutHistory, TheCommandsShowDisabledAndSayWhyAndTheExportStillWrites) {
    ASSERT_TRUE(program.signedIn);
    const QString why = "This database keeps no history of changes.";
    program.doc->m_bModified = 0;
    ASSERT_EQ(program.doc->LoadProject(812.0f), 1);
    EXPECT_FALSE(program.FormHistory().isEnabled());
    EXPECT_EQ(program.FormHistory().toolTip(), why);
    QAction* exportLog = program.frame->Action(CMainFrame::ID_EXPORT_LOG);
    EXPECT_FALSE(exportLog->isEnabled());
    EXPECT_EQ(exportLog->toolTip(), "This database keeps no export log.");

    CViewTreeProject* tree = program.frame->Tree();
    tree->Root()->setExpanded(true);
    tree->Root()->child(0)->setExpanded(true);
    program.RightClick(program.ProjectItem());
    ASSERT_NE(tree->ContextMenu(), nullptr);
    QAction* history = tree->ContextMenu()->actions().at(1);
    EXPECT_FALSE(history->isEnabled());
    EXPECT_EQ(history->toolTip(), why);
    tree->ContextMenu()->hide();

    // The staff record says the same; the subject export writes its file as before, with no log.
    platform::ScopedDialogScript script;
    QString staffTip;
    bool staffEnabled = true;
    script->When("CStaffDlg", [&](QDialog& dlg) {
        staffEnabled = Child<QPushButton>(dlg, "historyButton").isEnabled();
        staffTip = Child<QPushButton>(dlg, "historyButton").toolTip();
    });
    OpenStaffFor(program);
    EXPECT_FALSE(staffEnabled);
    EXPECT_EQ(staffTip, why);

    const QString path = folder.filePath("cohort.csv");
    EXPECT_EQ(program.RewriteFirstRelease(path),
              QStringList{"Does this project have a currently approved IRB?"});
    EXPECT_TRUE(QFile::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Engines, WithoutHistory, testing::Values(Engine::Embedded, Engine::Postgres),
                         [](const auto& info) {
                             return info.param == Engine::Embedded ? std::string("Embedded")
                                                                   : std::string("Postgres");
                         });

} // namespace
