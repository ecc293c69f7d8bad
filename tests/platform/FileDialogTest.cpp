#include "guimain/QtPrinters.h"
#include "platform/FileDialogService.h"
#include "platform/RecordingMessageService.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace novarel;

using namespace platform;

namespace {
class ScriptedFileDialogs : public FileDialogService {
public:
    std::deque<QString> answers;
    std::vector<QString> proposed;
    QString lastFilter;
    QString AskSaveFileName(const QString& filter, const QString& proposedName, const QString&) override {
        lastFilter = filter;
        proposed.push_back(proposedName);
        if (answers.empty())
            return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct ScopedFileDialogs {
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<FileDialogService> previous = InstallFileDialogService(dialogs);
    ~ScopedFileDialogs() { InstallFileDialogService(previous); }
};

const char* kCsvFilter = "Comma Delimited Files (*.csv)|*.csv|All Files (*.*)|*.*||";
} // namespace

TEST(FileDialog, FilterPairsBecomeQtFilters) {
    EXPECT_EQ(QtFilterFromPairs(kCsvFilter), "Comma Delimited Files (*.csv);;All Files (*)");
    EXPECT_EQ(QtFilterFromPairs("Rich Text (*.rtf)|*.rtf||"), "Rich Text (*.rtf)");
}

TEST(FileDialog, DefaultExtensionIsAddedOnlyToANameWithoutOne) {
    QTemporaryDir dir;
    ScopedFileDialogs s;
    ScopedMessageRecorder recorder;
    s.dialogs->answers = {dir.filePath("subjects"), dir.filePath("subjects.txt")};
    SaveFileRequest request{kCsvFilter, "csv", "Subjects.csv", {}};
    EXPECT_EQ(GetSaveFileName(request), dir.filePath("subjects.csv"));
    EXPECT_EQ(GetSaveFileName(request), dir.filePath("subjects.txt"));
    EXPECT_EQ(s.dialogs->proposed.front(), "Subjects.csv");
    EXPECT_EQ(s.dialogs->lastFilter, "Comma Delimited Files (*.csv);;All Files (*)");
    EXPECT_TRUE(recorder->Messages().empty());
}

TEST(FileDialog, ExistingFileIsReplacedOnlyAfterYes) {
    QTemporaryDir dir;
    QFile existing(dir.filePath("old.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    ScopedFileDialogs s;
    ScopedMessageRecorder recorder;
    recorder->Script({IDNO, IDYES});
    // Typed without extension: the question is about the name with it.
    s.dialogs->answers = {dir.filePath("old"), dir.filePath("old.csv")};
    EXPECT_EQ(GetSaveFileName({kCsvFilter, "csv", {}, {}}), dir.filePath("old.csv"));
    ASSERT_EQ(recorder->Messages().size(), 2u);
    EXPECT_EQ(recorder->Messages()[0].text, "old.csv already exists.\nDo you want to replace it?");
    EXPECT_EQ(recorder->Messages()[0].kind, MessageKind::YesNo);
    // After No the dialog came back proposing the same name.
    EXPECT_EQ(s.dialogs->proposed.at(1), dir.filePath("old.csv"));
}

TEST(FileDialog, CancelGivesEmptyName) {
    ScopedFileDialogs s;
    EXPECT_TRUE(GetSaveFileName({kCsvFilter, "csv", {}, {}}).isEmpty());
}
