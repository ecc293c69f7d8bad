// The subject export: how each field is written, and whole files from a fixture database on both
// engines, read back with a standard CSV reader (the sqlite3 shell's importer).
#include "document/SubjectExport.h"

#include "app/StoreTest.h"
#include "document/HistoryStore.h"
#include "document/ReleaseStore.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

// Checks the export of a release's subjects to CSV, from single fields up to whole files. The
// field tests need no database: text that a spreadsheet would run is defused, then quoted if it
// would break the line, and a subject's fields are joined in the order of this header. The file
// tests add subjects, fetch their ids through the release store, export them and compare the bytes
// on disk. They also hold the export to all or nothing: when it is stopped, cannot read or cannot
// be recorded, the folder stays as it was.
const QByteArray kHeaderLine =
    "Name,Parent,Gender,Birthdate,Address,City,State,Zip,Phone,Type,Phone,Type,Email,Preferred Contact\r\n";

// A leading =, @, tab or carriage return always earns an apostrophe. A leading + or - earns one
// only if something other than digits, spaces, brackets and hyphens follows: "+1 555 0100" stays,
// "+cmd" becomes "'+cmd". Only the very start counts, so "a=b" and " =1" are left alone.
TEST(SubjectFields, FormulasAreWrittenAsTextAndPhoneNumbersStay) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1", "'\t=1"},
        {"\rx", "'\rx"},
        {"+cmd", "'+cmd"},
        {"-A1", "'-A1"},
        {"+=1", "'+=1"},
        // Starts like a number, then calls out: written as text all the same.
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"+1 555 0100", "+1 555 0100"},
        {"+(44) 20 7946 0958", "+(44) 20 7946 0958"},
        {"-5", "-5"},
        {"- 3", "- 3"},
        {"+[1]555-0100", "+[1]555-0100"},
        {"+", "+"},
        {"-", "-"},
        {"", ""},
        {"Smith", "Smith"},
        {"a=b", "a=b"},
        {"O'Brien", "O'Brien"},
        {" =1", " =1"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(NeutraliseFormula(text), written) << text.toStdString();
}

// A comma, a double quote, a line feed or a carriage return brings on the quoting, and quotes
// inside are doubled. A field that is a single quote thus becomes four: the outer pair around the
// doubled one.
TEST(SubjectFields, FieldsThatWouldBreakTheLineAreQuoted) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"Troy, NY", "\"Troy, NY\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"\"", "\"\"\"\""},
        {"plain text", "plain text"},
        {"", ""},
        {"O'Brien", "O'Brien"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(CsvField(text), written) << text.toStdString();
}

TEST(SubjectFields, ALineFieldByField) {
    store::SubjectRow s;
    s.firstName = "Ann";
    s.lastName = "Kim";
    // Parent and address lose their commas instead of being quoted: "Lee, Kim" is written as Lee
    // Kim.
    s.parent = "Lee, Kim";
    s.sex = "F";
    s.birth = "02/03/2001";
    s.address = "12 Oak St, Apt 4";
    s.city = "Omaha";
    s.state = "NE";
    // The zip is written as a number with its sign, 68 as +68, and 0 still fills its column as +0.
    s.zip = 68;
    // A phone of exactly "0" stands for none and leaves its column empty, though its type is still
    // written.
    s.phone1 = "0";
    s.phone1Type = "Home";
    s.phone2 = "402-555-0199";
    s.phone2Type = "Work";
    s.email = "ann@example.org";
    s.contact = "Mail";
    EXPECT_EQ(SubjectLine(s),
              "Ann Kim,Lee Kim,F,02/03/2001,12 Oak St Apt 4,Omaha,NE,+68,,Home,402-555-0199,Work,"
              "ann@example.org,Mail");
    s.zip = 0;
    s.phone1 = "";
    s.phone2 = "0";
    EXPECT_EQ(SubjectLine(s),
              "Ann Kim,Lee Kim,F,02/03/2001,12 Oak St Apt 4,Omaha,NE,+0,,Home,,Work,ann@example.org,Mail");
    // Near misses of "0" are kept as they are: "00" and " 0" both reach the line.
    s.phone1 = "00";
    s.phone2 = " 0";
    EXPECT_EQ(
        SubjectLine(s),
        "Ann Kim,Lee Kim,F,02/03/2001,12 Oak St Apt 4,Omaha,NE,+0,00,Home, 0,Work,ann@example.org,Mail");
}

// Reads a CSV file with the sqlite3 shell's importer: every record as its fields. A record with more
// or fewer than 14 fields makes the importer complain, which fails the test.
std::vector<std::vector<QString>> ReadCsv(const QString& path) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:")});
    if (!shell.waitForStarted()) {
        ADD_FAILURE() << "the sqlite3 shell is needed to read the file back";
        return {};
    }
    // Columns without a declared type keep the text as it stands. A numeric column would turn +68
    // into the number 68, which toString below would then read as empty.
    QString script = QStringLiteral("CREATE TABLE t(");
    for (int i = 1; i <= 14; ++i)
        script += QStringLiteral("%1c%2").arg(i > 1 ? "," : "").arg(i);
    // As the table already exists, the importer takes the header line for an ordinary record, so
    // record 0 is the header. The quotes around the path are needed for the space in the file
    // name, and JSON output keeps quotes and line breaks inside a field unambiguous.
    script += QStringLiteral(");\n.import --csv '%1' t\n.mode json\nSELECT * FROM t;\n").arg(path);
    shell.write(script.toUtf8());
    // The shell ends when its input does; left open, the wait below would run until it timed out.
    shell.closeWriteChannel();
    shell.waitForFinished();
    const QByteArray errors = shell.readAllStandardError();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    std::vector<std::vector<QString>> records;
    for (const QJsonValue& row : QJsonDocument::fromJson(shell.readAllStandardOutput()).array()) {
        std::vector<QString> fields;
        for (int i = 1; i <= 14; ++i)
            fields.push_back(row.toObject().value(QStringLiteral("c%1").arg(i)).toString());
        records.push_back(std::move(fields));
    }
    return records;
}

// The file's bytes; as a std::string so that a difference prints readably.
std::string FileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// Gives each test a project and a temporary folder of its own, with path as the usual target
// inside it. The folder goes when the test object does, so no test sees another's files.
class SubjectExport : public fixture::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        project = fixture::AddProject(ado, {812.0f});
        path = folder.filePath(QStringLiteral("Cohort recall.csv"));
    }

    std::vector<std::int32_t> Released(const QString& title, const QString& date) {
        const auto ids = store::SubjectIdsReleased(ado, project, title, date);
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ids.Ok());
        return ids.Value();
    }

    // Hidden files are listed too, so a temporary file left under a dotted name would show up.
    QStringList Entries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    std::int32_t project = -1;
    QTemporaryDir folder;
    QString path;
};

TEST_P(SubjectExport, WritesTheHeaderAndOneLinePerSubjectThatAStandardReaderSplitsRight) {
    fixture::SubjectSpec kim;
    kim.first = "Ann";
    kim.last = "Kim";
    kim.parent = "Lee, Kim";
    kim.address = "12 Oak St, Apt 4";
    kim.city = "Troy, NY";
    kim.state = "NY";
    kim.zip = 68;
    kim.phone1 = "0";
    kim.phone2 = "+1 555 0100";
    kim.phone2Type = "Cell";
    kim.email = "ann@example.org";
    kim.contact = "Mail";
    fixture::SubjectSpec roe;
    roe.first = "Rob";
    roe.last = "Roe";
    roe.birth.clear();
    roe.sex = "M";
    roe.zip = 0;
    roe.phone1 = "";
    fixture::SubjectSpec quoted;
    // A quote in the first name and a line feed in the last put both inside one Name field, which
    // must still read back as one record.
    quoted.first = "Bo \"Bobby\"";
    quoted.last = "Lane\nSmith";
    quoted.contact = "Mail, then phone";
    fixture::SubjectSpec formulas;
    // The formula sits in the first name, and the name is joined before it is defused, so the
    // apostrophe lands in front of the whole "first last" text.
    formulas.first = "=HYPERLINK(\"http://evil\")";
    formulas.last = "X";
    formulas.city = "@SUM(A1)";
    formulas.email = "-2+3+cmd|' /C calc'!A0";
    formulas.contact = "+cmd";
    const std::vector<std::int32_t> ids = {fixture::AddSubject(ado, kim), fixture::AddSubject(ado, roe),
                                           fixture::AddSubject(ado, quoted),
                                           fixture::AddSubject(ado, formulas)};
    fixture::AddRelease(ado, project, "Cohort recall", "2009-09-15", ids);

    std::vector<std::int32_t> released = Released("Cohort recall", "09/15/2009");
    ASSERT_EQ(released, ids);
    // Five ids go in and four lines come out: the unknown one is skipped without an error or a
    // report.
    released.insert(released.begin() + 1, 999999); // a subject without a row gets no line
    const ExportOutcome out = ExportSubjects(ado, released, path);
    EXPECT_EQ(out.status, ExportStatus::Written);
    EXPECT_EQ(out.lines, 4);
    EXPECT_TRUE(reports.empty());

    // The city keeps its comma by being quoted, while the address loses its own. In the last
    // record the apostrophe stands inside the outer quotes, which shows that defusing comes before
    // quoting.
    const QByteArray expected =
        kHeaderLine +
        "Ann Kim,Lee Kim,F,02/03/2001,12 Oak St Apt 4,\"Troy, NY\",NY,+68,,Home,+1 555 0100,Cell,"
        "ann@example.org,Mail\r\n"
        "Rob Roe,,M,,12 Oak St,Omaha,NE,+0,,Home,,,jane@example.org,Phone\r\n"
        "\"Bo \"\"Bobby\"\" Lane\nSmith\",,F,02/03/2001,12 Oak St,Omaha,NE,+68101,402-555-0100,Home,,,"
        "jane@example.org,\"Mail, then phone\"\r\n"
        "\"'=HYPERLINK(\"\"http://evil\"\") X\",,F,02/03/2001,12 Oak "
        "St,'@SUM(A1),NE,+68101,402-555-0100,Home,"
        ",,'-2+3+cmd|' /C calc'!A0,'+cmd\r\n";
    EXPECT_EQ(FileBytes(path), expected.toStdString());

    const auto records = ReadCsv(path);
    // The header and four subjects; the line feed within Lane's quoted name must not count as a
    // record end.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0][13], "Preferred Contact");
    EXPECT_EQ(records[1][0], "Ann Kim");
    EXPECT_EQ(records[1][5], "Troy, NY");
    EXPECT_EQ(records[1][6], "NY");
    EXPECT_EQ(records[1][7], "+68");
    EXPECT_EQ(records[1][8], "");
    EXPECT_EQ(records[1][10], "+1 555 0100");
    EXPECT_EQ(records[1][13], "Mail");
    EXPECT_EQ(records[3][0], "Bo \"Bobby\" Lane\nSmith");
    EXPECT_EQ(records[3][13], "Mail, then phone");
    EXPECT_EQ(records[4][0], "'=HYPERLINK(\"http://evil\") X");
    EXPECT_EQ(Entries(), QStringList{"Cohort recall.csv"}); // no temporary file left behind
}

TEST_P(SubjectExport, EveryOneOfTwelveHundredSubjectsIsWrittenInOrder) {
    const auto made = fixture::AddSubjects(ado, 1200);
    fixture::AddRelease(ado, project, "Everyone", "2010-06-01", made);
    const auto ids = Released("Everyone", "06/01/2010");
    ASSERT_EQ(ids.size(), 1200u);
    int calls = 0;
    const ExportOutcome out = ExportSubjects(ado, ids, path, [&](int done, int total) {
        // Progress is called once per subject with a count that rises by one, from 1 to 1200;
        // returning true lets the export go on.
        EXPECT_EQ(done, ++calls);
        EXPECT_EQ(total, 1200);
        return true;
    });
    EXPECT_EQ(out.status, ExportStatus::Written);
    EXPECT_EQ(out.lines, 1200);
    const QList<QByteArray> lines = QByteArray::fromStdString(FileBytes(path)).split('\n');
    // Splitting at line feeds gives the header, 1200 subjects and an empty piece after the last
    // line end, 1202 in all. Subject i is therefore lines[i], still ending in its carriage return.
    ASSERT_EQ(lines.size(), 1202); // and nothing after the last line end
    EXPECT_TRUE(lines.back().isEmpty());
    for (int i = 1; i <= 1200; ++i) {
        ASSERT_TRUE(lines[i].startsWith(QStringLiteral("First%1 Last%1,").arg(i).toUtf8())) << i;
        ASSERT_TRUE(lines[i].endsWith("\r")) << i;
    }
    EXPECT_TRUE(lines[1200].contains(",+69200,"));
}

TEST_P(SubjectExport, SubjectsAllMissingGiveTheHeaderOnly) {
    // Having no subject to write is not a failure: the export still succeeds and leaves a file
    // with the header alone.
    const ExportOutcome out = ExportSubjects(ado, {999998, 999999}, path);
    EXPECT_EQ(out.status, ExportStatus::Written);
    EXPECT_EQ(out.lines, 0);
    EXPECT_EQ(FileBytes(path), kHeaderLine.toStdString());
}

TEST_P(SubjectExport, StoppingHalfWayOrAFailedReadLeavesTheFileThatWasThere) {
    const auto ids = fixture::AddSubjects(ado, 50);
    {
        // The inner block closes the file, so its bytes are on disk before the export runs.
        QFile good(path);
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        good.write("a good file\r\n");
    }
    // Lets subjects 1 to 9 pass and refuses at 10, when lines have already been produced; the old
    // file must survive that.
    const ExportOutcome cancelled = ExportSubjects(ado, ids, path, [](int done, int) { return done < 10; });
    EXPECT_EQ(cancelled.status, ExportStatus::Cancelled);
    EXPECT_EQ(FileBytes(path), "a good file\r\n");
    EXPECT_EQ(Entries(), QStringList{"Cohort recall.csv"});

    const QString fresh = folder.filePath(QStringLiteral("fresh.csv"));
    // Refusing at the first call, with no earlier file there, must not leave even an empty one.
    EXPECT_EQ(ExportSubjects(ado, ids, fresh, [](int, int) { return false; }).status,
              ExportStatus::Cancelled);
    EXPECT_FALSE(QFile::exists(fresh));

    // Comes last because the procedure stays broken, while the cancelled runs above need it to
    // read subjects.
    BreakProcedure("uspLoadSubjectbyId");
    EXPECT_EQ(ExportSubjects(ado, ids, path).status, ExportStatus::ReadFailed);
    EXPECT_FALSE(reports.empty()); // the session reported it
    EXPECT_EQ(FileBytes(path), "a good file\r\n");
    EXPECT_EQ(Entries(), QStringList{"Cohort recall.csv"});
}

TEST_P(SubjectExport, AFileThatCannotBeCreatedIsReported) {
    const QString nowhere = folder.filePath(QStringLiteral("no such folder/out.csv"));
    EXPECT_EQ(ExportSubjects(ado, {1}, nowhere).status, ExportStatus::OpenFailed);
    EXPECT_FALSE(QFile::exists(nowhere));
}

// The file's permission bits; -1 when it is not there.
int Mode(const QString& path) {
    struct stat info {};
    // st_mode holds the file type as well, so the mask leaves just the nine permission bits that
    // are compared with values such as 0600.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777)
                                                                   : -1;
}

TEST_P(SubjectExport, TheFileIsReadableByThisAccountOnlyUnderAnOpenUmaskAndOverAFileOthersCouldRead) {
    const auto ids = fixture::AddSubjects(ado, 3);
    // The umask belongs to the whole process, so the old one is kept and put back. The modes are
    // noted down in between and compared afterwards.
    const mode_t old = ::umask(022);
    // What the umask gives a file written the ordinary way: readable by everyone.
    const QString ordinary = folder.filePath(QStringLiteral("ordinary.csv"));
    {
        // The control: with this umask an ordinary file gets 0666 less 022, that is 0644. Without
        // it, a 0600 export might merely reflect a strict umask.
        QSaveFile file(ordinary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        ASSERT_TRUE(file.commit());
    }
    const ExportOutcome fresh = ExportSubjects(ado, ids, path);
    const int freshMode = Mode(path);
    // Opens the exported file to group and others, so the second export replaces a file with wide
    // permissions and must not take them over.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const int openedUp = Mode(path);
    const ExportOutcome over = ExportSubjects(ado, ids, path);
    ::umask(old);
    EXPECT_EQ(Mode(ordinary), 0644);
    EXPECT_EQ(fresh.status, ExportStatus::Written);
    EXPECT_EQ(freshMode, 0600);
    EXPECT_EQ(openedUp, 0644);
    EXPECT_EQ(over.status, ExportStatus::Written);
    EXPECT_EQ(Mode(path), 0600);
    EXPECT_EQ(over.lines, 3);
}

TEST_P(SubjectExport, AnExportIsRecordedWithItsFileAndOneThatFailsRecordsNothingAndLeavesNoFile) {
    const auto made = fixture::AddSubjects(ado, 20);
    fixture::AddRelease(ado, project, "Cohort recall", "2009-09-15", made);
    const auto ids = Released("Cohort recall", "09/15/2009");
    const auto record = [&](const QString& file) {
        // The file name is captured by copy because the returned callback outlives this function's
        // parameter. The export hands it the number of lines, and what LogExport returns decides
        // whether the export counts as recorded.
        return ExportRecord([this, file](int lines) {
            return store::LogExport(ado, project, "Cohort recall", "09/15/2009", lines, file);
        });
    };
    // Reads the log afresh at each use, so every check sees what is stored at that moment.
    const auto logged = [&] {
        const auto log = store::LoadExportLog(ado);
        EXPECT_TRUE(log.Ok());
        return log.Value();
    };
    const ExportOutcome written = ExportSubjects(ado, ids, path, {}, record(path));
    EXPECT_EQ(written.status, ExportStatus::Written);
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_EQ(logged().front().subjects, 20);
    EXPECT_EQ(logged().front().fileName, path);
    // No user is passed to LogExport; the entry must carry the one signed in to the session.
    EXPECT_EQ(logged().front().by, QString::fromStdString(dove.user));
    // These bytes are the reference for every failing case below.
    const std::string first = FileBytes(path);

    // Each way an export fails: nothing recorded, no new file, the one there as it was.
    const QString fresh = folder.filePath(QStringLiteral("fresh.csv"));
    const QString nowhere = folder.filePath(QStringLiteral("no such folder/out.csv"));
    // before runs ahead of the export and may be empty, as may progress; status is the failure
    // expected.
    struct Case {
        const char* what;
        QString file;
        std::function<void()> before;
        ExportProgress progress;
        ExportStatus status;
    };
    // The order matters, since a broken procedure stays broken. Once uspLogExport is, the next
    // case needs no preparation of its own. The last case breaks reading as well and still expects
    // ReadFailed, so subjects are read before anything is recorded.
    const Case cases[] = {
        {"stopped half-way", fresh, {}, [](int done, int) { return done < 10; }, ExportStatus::Cancelled},
        {"stopped over the first file",
         path,
         {},
         [](int done, int) { return done < 10; },
         ExportStatus::Cancelled},
        {"no such folder", nowhere, {}, {}, ExportStatus::OpenFailed},
        {"the log refuses", fresh, [this] { BreakProcedure("uspLogExport"); }, {}, ExportStatus::NotRecorded},
        {"the log refuses the file over the first", path, {}, {}, ExportStatus::NotRecorded},
        {"a subject cannot be read",
         fresh,
         [this] { BreakProcedure("uspLoadSubjectbyId"); },
         {},
         ExportStatus::ReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calling an empty std::function would throw, hence the test.
        if (c.before)
            c.before();
        EXPECT_EQ(ExportSubjects(ado, ids, c.file, c.progress, record(c.file)).status, c.status);
        // Still only the entry of the first, successful export. The checks after it hold for every
        // case, whichever file it aimed at: neither new file exists and the first is unchanged and
        // alone in the folder.
        EXPECT_EQ(logged().size(), 1u);
        EXPECT_FALSE(QFile::exists(fresh));
        EXPECT_FALSE(QFile::exists(nowhere));
        EXPECT_EQ(FileBytes(path), first);
        EXPECT_EQ(Entries(), QStringList{"Cohort recall.csv"});
    }
}

// The TEST_P cases run only through this, once per engine; the plain TESTs on fields need no
// engine and run once.
NOVAREL_ON_BOTH_ENGINES(SubjectExport);

} // namespace
