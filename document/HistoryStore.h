// The database call sequences of the change history and the export log: a project's or a person's
// changes as the database recorded them, recording a subject export, and the log of exports. Each
// function takes the session and plain values and returns what it read; none shows anything.
#pragma once

#include "Loaded.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

class MyADO;

namespace novarel::store {

// The procedures, by name: the program asks the database whether it offers them.
inline constexpr const char* kProjectHistory = "uspLoadProjectHistory";
inline constexpr const char* kPersonHistory = "uspLoadPersonHistory";
inline constexpr const char* kLogExport = "uspLogExport";
inline constexpr const char* kExportLog = "uspLoadExportLog";

// One recorded change of one row. An insert or a delete holds the whole row as a JSON object of
// texts in its new or old value and no field; an update holds one changed column's values.
struct ChangeRow {
    QDateTime at;      // UTC
    QString by;        // the database login
    char action = 'U'; // 'I', 'U' or 'D'
    QString table;     // as the database names it (letter case differs between engines)
    std::int32_t rowKey = -1;
    QString rowLabel; // what names the row: a protocol number, a name; may be empty
    QString field;    // the column, for an update
    QString oldValue;
    QString newValue;
};

// uspLoadProjectHistory: the changes of the project, its approvals, efforts, effort history and
// releases, and of its grant, newest first.
Loaded<std::vector<ChangeRow>> LoadProjectHistory(MyADO& ado, std::int32_t projectId);
// uspLoadPersonHistory: the changes of the person's record, efforts and effort history, newest
// first.
Loaded<std::vector<ChangeRow>> LoadPersonHistory(MyADO& ado, std::int32_t persId);

// One subject export, as the log keeps it.
struct ExportLogRow {
    QDateTime at; // UTC
    QString by;
    std::int32_t projectId = -1;
    float costCenter = -1; // the project's at the time; -1 when it had none
    QString releaseTitle;
    QString releaseDate; // "MM/DD/YYYY"
    std::int32_t subjects = 0;
    QString fileName;
};

// uspLogExport: records that the signed-in login wrote `subjects` subjects of the release (named by
// its project, title and date as the Released list shows them) to the file. True when recorded.
bool LogExport(MyADO& ado, std::int32_t projectId, const QString& releaseTitle, const QString& releaseDate,
               std::int32_t subjects, const QString& fileName);
// uspLoadExportLog: every export, newest first (administrators only).
Loaded<std::vector<ExportLogRow>> LoadExportLog(MyADO& ado);

} // namespace novarel::store
