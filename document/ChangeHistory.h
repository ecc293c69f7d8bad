// The change history and the export log in words: what a person reads in the History and Export Log
// windows and in their comma-separated files. No widgets: the windows show these texts.
#pragma once

#include "HistoryStore.h"

#include <QString>
#include <vector>

namespace novarel {

// The columns of the History window, in order.
enum HistoryColumn { HistWhen, HistWho, HistWhat, HistField, HistOld, HistNew, HistColumnCount };
// The columns of the Export Log window, in order.
enum ExportLogColumn {
    LogWhen,
    LogWho,
    LogCostCenter,
    LogRelease,
    LogReleaseDate,
    LogSubjects,
    LogFile,
    LogColumnCount
};

QString HistoryHeader(int column);
QString ExportLogHeader(int column);

// A time the database keeps in UTC as this computer's local time, "MM/dd/yyyy HH:mm:ss".
QString LocalTimeText(const QDateTime& utc);

// One cell of a change as the History window shows it:
//  - When, Who: the time (local) and the login;
//  - What: the kind of row and what names it ("Approval IRB-100", "Project 812", "Effort Smith"), its
//    id when nothing names it ("Effort History 17");
//  - Field: the changed field's label ("P.I. Name", "Approval Date"); "(added)" or "(deleted)" for
//    a whole row;
//  - Old, New: the values as the program shows them (dates month first, "NA", codes in words); a
//    whole row as "Label: value; ..." of its fields that hold something, in the table's order.
QString HistoryCell(const store::ChangeRow& row, int column);
// One cell of an export as the Export Log window shows it.
QString ExportLogCell(const store::ExportLogRow& row, int column);

// The rows as comma-separated text, header first, CR LF line ends, fields quoted and formula-like
// texts neutralised as in the other exports; `order` gives the rows' order (indexes into `rows`).
QString HistoryCsv(const std::vector<store::ChangeRow>& rows, const std::vector<int>& order);
QString ExportLogCsv(const std::vector<store::ExportLogRow>& rows, const std::vector<int>& order);

} // namespace novarel
