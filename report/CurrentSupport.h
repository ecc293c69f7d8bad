// Other Support in the layout sponsors ask for today: for one researcher, each active and pending
// project with its title, goals, status, number, contact PI, source, place of performance, period,
// total award, role and effort in person-months for each budget year; then the contributions in
// kind, the overlaps the projects record, and a line to sign and date. Built from the entries that
// the report's gathering reads and each project's own record; written as PDF or as rich text from
// the same blocks.
#pragma once

#include "SupportEntry.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class QIODevice;

namespace novarel::report {

inline constexpr const char* kLayoutSetting = "OtherSupportLayout"; // 0 continuation page, 1 current
inline constexpr const char* kPlaceSetting = "PlaceOfPerformance";

struct BudgetYear {
    int number = 0;
    QString from; // MM/YYYY
    QString to;   // MM/YYYY
    double personMonths = 0;
};

// One project: its entries (one per effort row of the researcher) taken together.
struct CurrentProject {
    std::int32_t projectId = -1;
    QString title;
    QString goals;
    QString status; // "Active" or "Pending"
    QString projectNumber;
    QString contactPi;
    QString source;
    QString place;
    QString start; // MM/YYYY
    QString end;   // MM/YYYY
    QString award; // "$1,234,567", empty when the record gives no amount
    QString role;
    QString effortText;          // as written, the rows' texts joined by " + "
    bool effortGiven = false;    // some row gives an effort text
    bool effortReadable = false; // every text given reads by the effort rule
    bool inKind = false;
    double percent = 0;
    std::vector<BudgetYear> years; // empty without readable dates or effort
};

struct InKindContribution {
    QString projectNumber;
    QString title;
    QString effort; // "5 % in kind"
    QString personMonths;
};

struct OverlapNote {
    QString projectNumber;
    QString title;
    QString text;
};

struct CurrentSupport {
    QString researcher;
    QString date; // MM/DD/YYYY, the day it was made
    std::vector<CurrentProject> active;
    std::vector<CurrentProject> pending;
    std::vector<InKindContribution> inKind;
    std::vector<OverlapNote> overlaps;
};

// "07/01/2009" gives "07/2009"; a text that is no date gives an empty text.
QString MonthYear(const QString& date);
// The budget years from start to end (twelve months each from the start, the last one to the end)
// with the person-months of an effort of `percent` in each; none when a date cannot be read or the
// end is before the start.
std::vector<BudgetYear> BudgetYears(const QString& start, const QString& end, double percent);

// Active (and clinical) projects first, then pending ones, each project once in the order of the
// entries; closed entries are left out. A value the records do not give stays empty.
CurrentSupport BuildCurrentSupport(const QString& researcher, const std::vector<SupportEntry>& entries,
                                   const std::map<std::int32_t, SupportDetails>& details,
                                   const QString& place, QDate today);

// What the document says, in order, for both outputs.
struct Block {
    enum Kind { Title, Heading, Subheading, Field, Text, Signature };
    Kind kind = Text;
    QString label; // a field's name
    QString text;  // may hold line breaks
};
std::vector<Block> CurrentSupportBlocks(const CurrentSupport& support);

// The whole document as plain lines, one block per line (the tests' golden form).
QString CurrentSupportText(const std::vector<Block>& blocks);

// A rich-text document of US Letter pages with one-inch margins and numbered pages.
QByteArray CurrentSupportRtf(const std::vector<Block>& blocks);
// A PDF of US Letter pages with one-inch margins, in Liberation Sans, pages numbered "Page n of m".
// Needs a running QGuiApplication (fonts). False when writing failed.
bool WriteCurrentSupportPdf(QIODevice& out, const std::vector<Block>& blocks, const QString& title);

} // namespace novarel::report
