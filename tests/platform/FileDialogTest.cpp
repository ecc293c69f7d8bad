/*
 * Tests how a file name is chosen, with scripted answers in place of the real dialog.
 * GetSaveFileName takes the next answer, adds the default extension if the name has none, and asks
 * through the message service before it returns a file that exists.
 */
#include "guimain/QtPrinters.h"
#include "platform/FileDialogService.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedFileDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace novarel;

using namespace platform;

namespace {
const char* kCsvFilter = "Comma Delimited Files (*.csv)|*.csv|All Files (*.*)|*.*||";
} // namespace

// Each pair is a label and a pattern, closed by a double bar. "*.*" becomes "*", which also
// matches names without a dot.
TEST(FileDialog, FilterPairsBecomeQtFilters) {
    EXPECT_EQ(QtFilterFromPairs(kCsvFilter), "Comma Delimited Files (*.csv);;All Files (*)");
    EXPECT_EQ(QtFilterFromPairs("Rich Text (*.rtf)|*.rtf||"), "Rich Text (*.rtf)");
}

TEST(FileDialog, DefaultExtensionIsAddedOnlyToANameWithoutOne) {
    QTemporaryDir dir;
    ScopedFileDialogs s;
    ScopedMessageRecorder recorder;
    s->answers = {dir.filePath("subjects"), dir.filePath("subjects.txt")};
    SaveFileRequest request{kCsvFilter, "csv", "Subjects.csv", {}};
    EXPECT_EQ(GetSaveFileName(request), dir.filePath("subjects.csv"));
    EXPECT_EQ(GetSaveFileName(request), dir.filePath("subjects.txt"));
    EXPECT_EQ(s->proposed.front(), "Subjects.csv");
    EXPECT_EQ(s->Filter(), "Comma Delimited Files (*.csv);;All Files (*)");
    EXPECT_TRUE(recorder->Messages().empty());
}

TEST(FileDialog, ExistingFileIsReplacedOnlyAfterYes) {
    QTemporaryDir dir;
    QFile existing(dir.filePath("old.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    ScopedFileDialogs s;
    ScopedMessageRecorder recorder;
    // No sends the first answer back to the dialog; the second answer names the same file, so the
    // question comes again and Yes lets it through.
    recorder->Script({IDNO, IDYES});
    // Typed without extension: the question is about the name with it.
    s->answers = {dir.filePath("old"), dir.filePath("old.csv")};
    EXPECT_EQ(GetSaveFileName({kCsvFilter, "csv", {}, {}}), dir.filePath("old.csv"));
    ASSERT_EQ(recorder->Messages().size(), 2u);
    EXPECT_EQ(recorder->Messages()[0].text, "old.csv already exists.\nDo you want to replace it?");
    EXPECT_EQ(recorder->Messages()[0].kind, MessageKind::YesNo);
    // After No the dialog came back proposing the same name.
    EXPECT_EQ(s->proposed.at(1), dir.filePath("old.csv"));
}

TEST(FileDialog, CancelGivesEmptyName) {
    ScopedFileDialogs s;
    // With no answer scripted, the dialog counts as cancelled.
    EXPECT_TRUE(GetSaveFileName({kCsvFilter, "csv", {}, {}}).isEmpty());
}
