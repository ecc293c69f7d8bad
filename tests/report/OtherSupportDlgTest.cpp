// Generate Other Support Report, run by its flow as a person would: the researcher box, the kinds
// of project, OK's checks and file choice, and the report file it leaves.
#include "SupportFixture.h"
#include "app/CNovarelApp.h"
#include "app/LoginScript.h"
#include "document/CDoc.h"
#include "guimain/FileSizeLimit.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/Clock.h"
#include "platform/FileDialogService.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "platform/ScriptedFileDialogs.h"
#include "platform/Settings.h"
#include "report/COtherSupportDlg.h"
#include "report/CurrentSupport.h"
#include "report/OtherSupport.h"
#include "report/ReportWriter.h"
#include "views/CMainFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using novarel::test::Child;
using novarel::test::Click;
using novarel::test::Press;

namespace {

// A file that cannot be opened gives "(no file)" rather than an empty array, so a failed
// comparison shows at once whether the report is missing or merely empty.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// The file is flushed and closed when `file` goes out of scope, so the content is on disk once
// this returns. The ASSERT leaves only this helper, not the test that called it.
void Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Fills the box by focus and keys, as a person would, instead of setting its text in code.
void TypeResearcher(QDialog& dlg, const QString& text) {
    auto& combo = Child<QComboBox>(dlg, "researcherCombo");
    combo.lineEdit()->setFocus(Qt::OtherFocusReason);
    combo.lineEdit()->selectAll();
    // Clearing is a step of its own because an empty `text` sends no keys at all: after
    // TypeResearcher(dlg, "") the box is empty only because of this Delete.
    QTest::keyClick(combo.lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(combo.lineEdit(), text);
}

// A call to one of these means that gathering has begun. uspLoadProject is left out on purpose: it
// reads project records for the current layout and is counted by itself.
const char* const kReportCalls[] = {"uspReportSupportLoadPE", "uspReportSupportLoadPI",
                                    "uspReportSupportLoadClosedPEHistory", "uspReportSupportLoadClosedPE"};

// Runs the whole OtherSupport flow against an embedded database, with message boxes, file choice
// and dialogs all scripted. Every command of the document's connection lands in `calls`, so a test
// can tell how far the flow came before it stopped, not only what it left on disk.
class OtherSupportDlg : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        {
            // Data is entered over a connection of its own, which is gone before the document
            // signs in, so none of these commands appear in `calls`.
            MyADO admin;
            fixture::SignIn(admin, dove);
            p = fixture::AddSupportProjects(admin);
            // The lower-case name is there for the sorting test: ordered by character code,
            // "adams" would come after "Lee" and "Smith".
            fixture::AddPerson(admin, "adams", "Zoe", "zadams");
        }
        fixture::SignIn(doc.m_ADO, dove);
        // Must follow the inserts above, since the dialog offers the persons loaded here, and
        // comes before the trace is installed, so that loading them is not recorded as part of the
        // flow.
        doc.LoadPersonTable();
        // The options are read, changed in one field and set again, which leaves the connection's
        // other options as they were.
        auto options = vellumox::GetOptions(doc.m_ADO);
        options.trace = [this](const std::string& command, std::size_t) {
            // Recorded first, then handed on, so a test's onCall already finds the current command
            // at the end of `calls`.
            calls.push_back(command);
            if (onCall)
                onCall(command);
        };
        vellumox::SetOptions(doc.m_ADO, options);
        // The service that was in place is kept so that TearDown can put it back; `files` stays
        // shared with the test, which sets the answers and reads what was asked.
        previousDialogs = platform::InstallFileDialogService(files);
        // Without this setting the template is looked for beside the program; the tests use the
        // one in the source tree.
        platform::OpenSettings()->setValue(report::kTemplateSetting, TemplatePath());
    }
    // Settings outlast the fixture object. The layout and place are saved by the dialog itself, so
    // a test that chose the current layout would otherwise change how the dialog opens in the next
    // one.
    void TearDown() override {
        platform::InstallFileDialogService(previousDialogs);
        platform::OpenSettings()->remove(report::kTemplateSetting);
        platform::OpenSettings()->remove(report::kLayoutSetting);
        platform::OpenSettings()->remove(report::kPlaceSetting);
    }

    static QString TemplatePath() {
        return qEnvironmentVariable("NOVAREL_SOURCE_DIR") + "/resources/report/OtherSupportTemplate.rtf";
    }

    // One match is enough. `call` is a std::string, so this compares the text and not the
    // pointers.
    bool RanReportCalls() const {
        for (const auto& call : calls)
            for (const char* report : kReportCalls)
                if (call == report)
                    return true;
        return false;
    }

    // Types the researcher, sets the kinds (when given) and presses OK; the dialog is then
    // handed to `after` before the step ends.
    void RunFlow(const QString& researcher, std::function<void(QDialog&)> kinds = {},
                 std::function<void(COtherSupportDlg&)> after = {}) {
        // The handler has to be in place before OtherSupport opens the dialog. It holds references
        // to this function's arguments, which is sound because the dialog opens and ends within
        // the call below.
        script->When("COtherSupportDlg", [&](QDialog& dlg) {
            TypeResearcher(dlg, researcher);
            if (kinds)
                kinds(dlg);
            // OK's work is done when Press returns: checks, file choice, gathering and writing.
            // That is why `after` can already read the entries and the report path.
            Press(dlg, QDialogButtonBox::Ok);
            if (after)
                after(static_cast<COtherSupportDlg&>(dlg));
        });
        OtherSupport(doc, nullptr);
    }

    // Declared before `doc`, so it is destroyed after the document that signed in to it.
    fixture::Dove dove;
    fixture::SupportProjects p;
    CDoc doc;
    std::vector<std::string> calls;
    // Empty unless a test sets it. It runs in the middle of the flow, which lets a test look at
    // the disk while the entries are being gathered.
    std::function<void(const std::string&)> onCall;
    // With no `answers` set, the file choice counts as cancelled. `filters` gets one item per file
    // choice, so an empty list means that nobody was asked for a file.
    std::shared_ptr<platform::ScriptedFileDialogs> files = std::make_shared<platform::ScriptedFileDialogs>();
    std::shared_ptr<platform::FileDialogService> previousDialogs;
    platform::ScopedDialogScript script;
    platform::ScopedMessageRecorder recorder;
    QTemporaryDir dir;
};

} // namespace

// What the open dialog shows is checked inside the handler; what Cancel must leave behind is
// checked once OtherSupport has returned.
TEST_F(OtherSupportDlg, OpensWithTheSortedResearchersAndTheInitialKindsAndCancelWritesNothing) {
    QStringList seen;
    script->When("COtherSupportDlg", [&](QDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Generate Other Support Report");
        EXPECT_EQ(
            Child<QLabel>(dlg, "explanationLabel").text(),
            "Here you can generate an Other Support report.  Select the researcher you want to generate "
            "the report for, and the types you wish to include.");
        auto& combo = Child<QComboBox>(dlg, "researcherCombo");
        EXPECT_TRUE(combo.isEditable());
        EXPECT_EQ(combo.currentText(), "");
        for (int i = 0; i < combo.count(); ++i)
            seen << combo.itemText(i);
        const std::pair<const char*, bool> boxes[] = {{"activeCheck", true},
                                                      {"pendingCheck", true},
                                                      {"closedCheck", false},
                                                      {"closedNotFundedCheck", false},
                                                      {"clinicalCheck", false}};
        for (const auto& [name, checked] : boxes)
            EXPECT_EQ(Child<QCheckBox>(dlg, name).isChecked(), checked) << name;
        // The '&' only marks the shortcut letter, so it is taken out before the words are
        // compared.
        EXPECT_EQ(Child<QCheckBox>(dlg, "closedNotFundedCheck").text().remove('&'), "Closed- NF");

        // A picture for a person to look at.
        combo.showPopup();
        combo.hidePopup();
        TypeResearcher(dlg, "Smith, Anna");
        Child<QCheckBox>(dlg, "closedCheck").setChecked(true);
        EXPECT_EQ(novarel::test::LayoutFaults(dlg), QStringList{});
        EXPECT_TRUE(novarel::test::SaveScreenshot(dlg, "other_support_dialog"));

        Press(dlg, QDialogButtonBox::Cancel);
    });
    OtherSupport(doc, nullptr);

    // Every person of the fixture, by name without regard to case ("adams" before "Lee").
    EXPECT_EQ(seen, (QStringList{"adams, Zoe", "Lee, Chris", "Smith, Anna"}));
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    EXPECT_TRUE(files->filters.isEmpty());
    EXPECT_FALSE(RanReportCalls());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The researcher is checked before a file is asked for, hence the empty `filters`.
TEST_F(OtherSupportDlg, OkWithoutAResearcherSaysSoAndStaysOpen) {
    RunFlow("");
    EXPECT_EQ(recorder->Texts(), QStringList{"You must select a researcher!"});
    EXPECT_EQ(script->LeftOpen(), QStringList{"COtherSupportDlg"});
    EXPECT_TRUE(files->filters.isEmpty());
}

// No answer is scripted, so the file choice is cancelled. Unlike a missing researcher, this closes
// the dialog, without a message and before any report procedure is called.
TEST_F(OtherSupportDlg, CancellingTheFileChoiceClosesTheDialogWithoutWriting) {
    RunFlow("Smith, Anna");
    EXPECT_EQ(files->filters, QStringList{"Rich Text Files (*.rtf);;All Files (*)"});
    EXPECT_EQ(files->proposed, QStringList{""});
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    EXPECT_TRUE(recorder->Texts().isEmpty());
    EXPECT_FALSE(RanReportCalls());
}

// The folder does not exist, so the file cannot be made. This is found out before the database is
// asked for anything, and the dialog stays open for another choice.
TEST_F(OtherSupportDlg, AnOutputFileThatCannotBeMadeIsSaidAndTheDialogStaysOpen) {
    files->answers = {dir.filePath("no-such-folder/report.rtf")};
    RunFlow("Smith, Anna");
    EXPECT_EQ(recorder->Texts(), QStringList{"Error: Can't open output file."});
    EXPECT_EQ(script->LeftOpen(), QStringList{"COtherSupportDlg"});
    EXPECT_FALSE(RanReportCalls());
}

TEST_F(OtherSupportDlg, WritesTheReportOfTheResearcherTypedInAnyCaseOverAnEarlierOne) {
    const QString target = dir.filePath("report.rtf");
    Write(target, "an earlier report");
    files->answers = {dir.filePath("report")}; // the extension is added
    recorder->Script({platform::IDYES});       // replace it
    // While the entries are gathered, the earlier report is still whole.
    QByteArray duringGathering;
    onCall = [&](const std::string& command) {
        // Only the first such call takes the snapshot; a later one must not replace it with a
        // newer state of the file.
        if (command == "uspReportSupportLoadPE" && duringGathering.isEmpty())
            duringGathering = Read(target);
    };
    std::size_t entries = 0;
    // closedCheck starts unticked, so one click adds the closed projects to the active and pending
    // ones: 3 + 1 + 2 = 6 entries.
    RunFlow(
        "smith, anna", [](QDialog& dlg) { Click(dlg, "closedCheck"); },
        [&](COtherSupportDlg& dlg) {
            entries = dlg.Entries().size();
            EXPECT_EQ(dlg.Researcher(), "SMITH, ANNA");
            EXPECT_EQ(dlg.ReportPath(), target);
        });
    EXPECT_EQ(recorder->Texts(), QStringList{"report.rtf already exists.\nDo you want to replace it?"});
    EXPECT_TRUE(script->LeftOpen().isEmpty());
    // The old bytes were still there when gathering began, so agreeing to the replacement does not
    // by itself empty the file.
    EXPECT_EQ(duringGathering, "an earlier report");
    EXPECT_EQ(entries, 6u); // three active, one pending, two closed

    const QByteArray written = Read(target);
    QByteArray expectedStart = Read(TemplatePath());
    // The copy turns LF into CR LF, so the expected text is changed the same way. This holds only
    // while the template in the source tree has plain LF ends; a CR LF there would become CR CR LF
    // here.
    expectedStart.replace("\n", "\r\n");
    EXPECT_TRUE(written.startsWith(expectedStart));
    EXPECT_TRUE(written.contains("\\tab SMITH, ANNA\\tab }"));
    // The name stands once at each section start, not once per entry: six entries, three sections.
    EXPECT_EQ(written.count("{\\b\\f1\\cf1 SMITH, ANNA \\par }"), 3); // ONGOING, PENDING, COMPLETED
    EXPECT_TRUE(written.contains("Airway \\{remodeling\\} in C:\\\\asthma caf\\u233? study"));
    EXPECT_TRUE(written.endsWith("{\\fs22\\loch\\af30\\hich\\af30\\dbch\\af30\\par }}"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.rtf"}); // no temporary left
}

// A typed name need not belong to a person. With no one to look up, no report procedure runs, yet
// the file is written: the name is in the header and no section follows.
TEST_F(OtherSupportDlg, ANameNobodyHasGivesAReportWithTheNameAndNoEntries) {
    files->answers = {dir.filePath("nobody.rtf")};
    RunFlow("Nobody, Here");
    const QByteArray written = Read(dir.filePath("nobody.rtf"));
    EXPECT_TRUE(written.contains("\\tab NOBODY, HERE\\tab }"));
    EXPECT_FALSE(written.contains("{\\b\\f1\\cf1 NOBODY, HERE \\par }"));
    EXPECT_FALSE(RanReportCalls());
    EXPECT_TRUE(recorder->Texts().isEmpty());
}

// The template is opened after the file choice and the replacement question but before the
// gathering. This failure closes the dialog, whereas a failed write or gathering leaves it open.
TEST_F(OtherSupportDlg, AnUnreadableTemplateLeavesAnEarlierReportAsItWas) {
    platform::OpenSettings()->setValue(report::kTemplateSetting, dir.filePath("missing-template.rtf"));
    const QString target = dir.filePath("report.rtf");
    Write(target, "an earlier report");
    files->answers = {target};
    recorder->Script({platform::IDYES});
    RunFlow("Smith, Anna");
    EXPECT_EQ(recorder->Texts(), (QStringList{"report.rtf already exists.\nDo you want to replace it?",
                                              "Unable to open source file!"}));
    EXPECT_TRUE(script->LeftOpen().isEmpty()); // the dialog closed
    EXPECT_EQ(Read(target), "an earlier report");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.rtf"});
    EXPECT_FALSE(RanReportCalls());
}

TEST_F(OtherSupportDlg, AReportThatCannotBeWrittenOrGatheredLeavesTheEarlierOneAndSaysSo) {
    const QString target = dir.filePath("report.rtf");
    const QString cannotWrite = "Error: Can't write output file. Any earlier file of that name is unchanged.";
    const QString cannotGather = "Error: Can't read the researcher's projects from the database. No report "
                                 "was written; any earlier file of that name is unchanged.";
    const QString replace = "report.rtf already exists.\nDo you want to replace it?";
    {
        // A disk that fills up while the template is copied.
        Write(target, "an earlier report");
        files->answers = {target};
        recorder->Script({platform::IDYES});
        // The limit ends with this block, so it does not touch the database change or the second
        // run below. It is set after the earlier report is written, and the template is too long
        // to fit in 256 bytes.
        const novarel::test::FileSizeLimit fullDisk(256);
        RunFlow("Smith, Anna");
    }
    EXPECT_EQ(recorder->Texts(), (QStringList{replace, cannotWrite}));
    EXPECT_EQ(script->LeftOpen(), QStringList{"COtherSupportDlg"}); // to try again
    EXPECT_EQ(Read(target), "an earlier report");
    EXPECT_FALSE(RanReportCalls());

    // A procedure that fails halfway through the gathering.
    {
        MyADO admin;
        fixture::SignIn(admin, dove);
        // Only the second of the listed procedures is broken, so the flow fails with the gathering
        // under way and not at its first step.
        fixture::Query(admin, "UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' "
                              "WHERE name = 'uspReportSupportLoadPI'");
    }
    // Drops the first run's messages, so the count below is about the second run alone. The dialog
    // script is not reset, which is why LeftOpen then names the dialog twice.
    recorder->Clear();
    files->answers = {target};
    recorder->Script({platform::IDYES});
    RunFlow("Smith, Anna");
    // Counted rather than compared as a whole list, so other messages about the failed call may
    // stand beside this one.
    EXPECT_EQ(recorder->Texts().count(cannotGather), 1) << recorder->Texts().join('\n').toStdString();
    EXPECT_EQ(script->LeftOpen(), (QStringList{"COtherSupportDlg", "COtherSupportDlg"}));
    EXPECT_EQ(Read(target), "an earlier report");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.rtf"}); // no temporary left
}

TEST_F(OtherSupportDlg, TheCurrentLayoutWritesAPdfOrRichTextByTypeAndIsKeptForNextTime) {
    // The report prints the day it was made; fixing it here lets the rich text be checked for
    // "Date: 12/17/2026". It stays in force for both runs.
    const platform::ScopedToday today(QDate(2026, 12, 17));
    // Until a person chooses, the continuation page.
    files->answers = {dir.filePath("smith")};
    RunFlow("Smith, Anna", [](QDialog& dlg) {
        EXPECT_TRUE(Child<QRadioButton>(dlg, "continuationRadio").isChecked());
        EXPECT_FALSE(Child<QLineEdit>(dlg, "placeEdit").isEnabled());
        // The place can be typed only in the current layout, so the radio button comes before the
        // keys.
        Click(dlg, "currentRadio");
        EXPECT_TRUE(Child<QLineEdit>(dlg, "placeEdit").isEnabled());
        QTest::keyClicks(&Child<QLineEdit>(dlg, "placeEdit"), "Riverside Medical Research Institute");
    });
    // PDF first among the types, and the default for a name typed without one.
    ASSERT_EQ(files->filters.size(), 1);
    EXPECT_TRUE(files->filters.front().startsWith("PDF Files (*.pdf);;Rich Text Files (*.rtf)"))
        << files->filters.front().toStdString();
    const QByteArray pdf = Read(dir.filePath("smith.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(20).toStdString();
    // Trimmed because a line end may follow the closing %%EOF.
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(recorder->Texts().isEmpty()) << recorder->Texts().join('|').toStdString();
    // The project records were read for the layout, once per current and pending project.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "uspLoadProject"), 3); // two active, one pending
    // 1 stands for the current layout; the next test sets this value directly instead of clicking.
    EXPECT_EQ(platform::Setting({}, report::kLayoutSetting).toInt(), 1);
    EXPECT_EQ(platform::Setting({}, report::kPlaceSetting).toString(),
              "Riverside Medical Research Institute");

    // Next time the dialog opens as it was left; a name ending in .rtf gets the same content as
    // rich text.
    files->answers = {dir.filePath("smith.rtf")};
    // Nothing is clicked or typed but the researcher: layout and place must come from the settings
    // saved by the first run, and the file type from the name alone.
    RunFlow("Smith, Anna", [](QDialog& dlg) {
        EXPECT_TRUE(Child<QRadioButton>(dlg, "currentRadio").isChecked());
        EXPECT_EQ(Child<QLineEdit>(dlg, "placeEdit").text(), "Riverside Medical Research Institute");
    });
    const QByteArray rtf = Read(dir.filePath("smith.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.left(20).toStdString();
    EXPECT_TRUE(rtf.contains("Place of performance:} Riverside Medical Research Institute"));
    EXPECT_TRUE(rtf.contains("Date: 12/17/2026"));
    EXPECT_FALSE(rtf.contains("PHS 398/2590")); // not the continuation page
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"smith.pdf", "smith.rtf"}));
}

// Here the entries are gathered without trouble and the failure comes later, when their projects'
// records are read for the current layout. The earlier file must survive that too, and no
// temporary file may remain.
TEST_F(OtherSupportDlg, ACurrentLayoutWhoseProjectsCannotBeReadLeavesTheEarlierFileAndSaysSo) {
    platform::OpenSettings()->setValue(report::kLayoutSetting, 1);
    const QString target = dir.filePath("smith.pdf");
    Write(target, "an earlier report");
    files->answers = {target};
    recorder->Script({platform::IDYES});
    {
        MyADO admin;
        fixture::SignIn(admin, dove);
        fixture::Query(admin, "UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' "
                              "WHERE name = 'uspLoadProject'");
    }
    RunFlow("Smith, Anna");
    EXPECT_EQ(script->LeftOpen(), QStringList{"COtherSupportDlg"}); // to try again
    EXPECT_EQ(Read(target), "an earlier report");
    // Only the last message is looked at, since the replacement question comes before it.
    EXPECT_TRUE(recorder->Texts().last().startsWith("Error: Can't read the researcher's projects"))
        << recorder->Texts().join('|').toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"smith.pdf"});
}

// The map runs in order of id whatever the order of insertion, so of the two Smiths 7 wins over 9.
// The whole name must match: "Lee" alone finds no one, and neither does an empty text; both give
// -1.
TEST(FindResearcher, ByFullNameIgnoringCaseFirstInIdOrder) {
    std::map<std::int32_t, CPersonRec> persons;
    persons[7].FullName = "Smith, Anna";
    persons[3].FullName = "Lee, Chris";
    persons[9].FullName = "SMITH, ANNA";
    EXPECT_EQ(FindResearcher(persons, "smith, anna"), 7);
    EXPECT_EQ(FindResearcher(persons, "Lee, Chris"), 3);
    EXPECT_EQ(FindResearcher(persons, "Lee"), -1);
    EXPECT_EQ(FindResearcher(persons, ""), -1);
}

// Takes the way through the real application, from login to menu command, instead of calling
// OtherSupport directly.
TEST(OtherSupportCommand, TheReportsMenuOpensTheDialogWithThePersonTable) {
    auto dove = fixture::MakeEmbedded();
    {
        MyADO admin;
        fixture::SignIn(admin, dove);
        fixture::AddSupportProjects(admin);
    }
    CNovarelApp app;
    platform::ScopedDialogScript script;
    // The login answers must be scripted before InitInstance, which opens the login dialog.
    fixture::ScriptLogin(*script, dove);
    ASSERT_TRUE(app.InitInstance());
    // -1 cannot be a count, so a dialog that did not open is told apart from one with an empty
    // list.
    int offered = -1;
    script->When("COtherSupportDlg", [&](QDialog& dlg) {
        offered = Child<QComboBox>(dlg, "researcherCombo").count();
        Press(dlg, QDialogButtonBox::Cancel);
    });
    QAction* command = app.MainFrame()->Action(CMainFrame::ID_OTHER_SUPPORT);
    // Triggering a disabled action does nothing, so this is checked first to make the cause of a
    // failure plain.
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_EQ(script->Opened(), (QStringList{"CLoginDlg", "COtherSupportDlg"}));
    EXPECT_EQ(offered, static_cast<int>(app.Doc()->m_Persons.size()));
    EXPECT_GE(offered, 2);
}
