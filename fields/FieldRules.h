// The rules under the date and amount fields: date validity, amounts as text, whether a dated
// approval or training is still current, and the fixed texts that stand for no value.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace novarel::fields {

inline constexpr const char* kNoDateParam = "1/1/1900";     // sent where a date parameter has no value
inline constexpr const char* kNotApplicable = "01/01/1901"; // stored for "NA"
inline constexpr float kNoAmount = -999.0f;

inline constexpr const char* kInvalidDateMessage =
    "Error: Invalid Date - use MM/DD/YYYY or MM-DD-YYYY format.";
inline constexpr const char* kInvalidNumberMessage = "Invalid characters in numeric field.";

// The years a date may have; the database engines hold the same range.
inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2099;

// Dates are kept as typed, month first, at most this many characters.
inline constexpr int kMaxFieldChars = 19;

// True when every character is one of "0123456789.+-" (an empty text is numeric).
bool IsNumericText(const QString& text);

// 1 when the "MM/DD/YYYY" date moved forward by the number of years is today or later, else 0.
// Today comes from the replaceable clock; the second form takes it from the caller, who reads the
// clock once for a whole series of dates.
int IsDateCurrent(const QString& date, int years);
int IsDateCurrent(const QString& date, int years, QDate today);
// The last day on which IsDateCurrent(date, years, day) holds: the date is current on every day up
// to it and on none after. None for an empty or "NA" date, which is never current. A date that
// names no day of the calendar (the 29th of February in a common year, a 31st of a short month)
// runs to the last real day before it, as the comparison by position does.
std::optional<QDate> CurrentUntil(const QString& date, int years);

bool IsValidDateText(const QString& text);
QString FormatMoney(float amount);
// Reads an amount field's text; false when it holds characters an amount cannot have.
bool ParseMoney(const QString& text, float& amount);
// Leading-integer conversion: blanks, one sign, digits; stops at anything else; no digits gives 0.
int LeadingInt(QStringView text);
// Leading decimal conversion, the same under every locale: blanks, one sign, digits with one point,
// an exponent; stops at anything else. A text that does not begin with a number, or a number too
// large for a double, gives 0.
double LeadingNumber(const QString& text);

} // namespace novarel::fields
