// The subject export: the comma-separated file of a release's subjects that is handed to the
// researcher. Lines end with CR LF; a field that holds a comma, a quote or a line break is quoted
// (doubling the quotes inside) so every subject keeps its fourteen columns; a text a spreadsheet
// would run as a formula is written so that it shows as text. The file holds research subjects'
// names, addresses and birth dates: it is readable by this account only (0600). It is written beside
// the target under a temporary name and takes the target's place only when it is complete.
#pragma once

#include "Loaded.h"
#include "ReleaseStore.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class MyADO;

namespace novarel {

inline constexpr const char* kSubjectHeader =
    "Name,Parent,Gender,Birthdate,Address,City,State,Zip,Phone,Type,Phone,Type,Email,Preferred Contact";

// A text as one field: quoted when it holds a comma, a double quote, a carriage return or a line
// feed; unchanged otherwise.
QString CsvField(const QString& text);

// A text that a spreadsheet would take for a formula, with an apostrophe in front so that it shows
// as text. Phone-like texts that begin with "+" or "-" (digits, blanks, brackets, dots, slashes)
// stay as they are.
QString NeutraliseFormula(const QString& text);

// One subject's line, without its line end.
QString SubjectLine(const store::SubjectRow& subject);

// The export file being written. Nothing replaces the target until Commit succeeds; a file that is
// destroyed uncommitted leaves no trace.
class SubjectFile {
public:
    explicit SubjectFile(const QString& path);
    ~SubjectFile();
    SubjectFile(const SubjectFile&) = delete;
    SubjectFile& operator=(const SubjectFile&) = delete;

    // Creates the temporary file and writes the header line; false when it cannot be created.
    bool Open();
    // Writes one subject's line; false once a write has failed.
    bool Add(const store::SubjectRow& subject);
    // Writes what is left and puts the file in the target's place; false on a write error, which
    // leaves the target as it was.
    bool Commit();
    // Drops the temporary file; the target stays as it was.
    void Discard();

private:
    bool Flush();
    void Append(QStringView line);

    QSaveFile m_file;
    QString m_line;
    QByteArray m_pending;
    bool m_failed = false;
};

enum class ExportStatus {
    Written,     // the file is in place
    Cancelled,   // the user stopped it: nothing written
    OpenFailed,  // the file could not be created
    WriteFailed, // a write failed (a full disk): the target is as it was
    ReadFailed,  // a subject could not be read (the session has reported it): nothing written
    NotRecorded, // the export could not be recorded in the database's export log: nothing written
};

struct ExportOutcome {
    ExportStatus status = ExportStatus::Written;
    int lines = 0; // subject lines written
};

// Told after each subject: how many of the ids are done and how many there are. Returning false
// stops the export.
using ExportProgress = std::function<bool(int done, int total)>;

// Records a finished export (the number of subject lines written) in the database's export log;
// true when recorded. It runs on the export's session inside the write unit that the file's rename
// joins.
using ExportRecord = std::function<bool(int lines)>;

// Writes the header and one line per subject id that has a row, in the order of the ids (one
// uspLoadSubjectbyId per id); subjects without a row get no line. With `record`, the file takes its
// target's place only together with the record: the record is written, the file renamed, and the
// record committed in one write unit; an export that cannot be recorded leaves no file, and one that
// fails records nothing.
ExportOutcome ExportSubjects(MyADO& ado, const std::vector<std::int32_t>& subjectIds, const QString& path,
                             const ExportProgress& progress = {}, const ExportRecord& record = {});

} // namespace novarel
