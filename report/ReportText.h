// The texts of the Other Support report: percents given in kind, category words, amounts, the PI
// text, and database text made safe for rich text.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace novarel::report {

// Effort given in kind is written with "IK" after the percent, and a percent may be a sum
// ("5+5 IK"). When "IK" first occurs after the first character, the trailing I, K and blanks go
// and a sum is added up: "5 IK" gives "5", "5+3IK" gives "8". Any other text comes back unchanged
// ("10", "IK").
QString ReduceInKind(const QString& text);
// True when the percent says the effort is given in kind (and so without salary).
bool IsInKind(const QString& percent);

// "ONGOING" for active and clinical projects, "PENDING" for pending ones, "COMPLETED" otherwise.
QString CategoryWord(std::int32_t category);

// Whole dollars with at most two separators: "$0", "$1,234", "$1,234,567", "$1234,567,890".
// -999 (no amount) gives "$0"; a negative amount gives "-$1,234".
QString AmountText(float amount);

struct PercentText {
    QString percent; // "25", or "10 IK" for effort in kind
    QString note;    // "(no salary support)" for effort in kind, else empty
};
PercentText PercentAndNote(const QString& percent);

// The PI's name up to its first comma: "Smith, John" gives "Smith".
QString PiText(const QString& piName);

// Text for the body of a rich-text document: "\", "{" and "}" escaped, tabs and line breaks as
// their control words, every character beyond ASCII as a Unicode escape with "?" for readers
// that do not know them.
QByteArray RtfText(const QString& text);

} // namespace novarel::report
