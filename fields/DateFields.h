// Date and amount fields: the exchanges that validate and format them, and the currency check.
#pragma once

#include <QString>

class QLineEdit;

namespace platform {
class CDataExchange;
}

namespace fields {

inline constexpr const char* kNoDateParam = "1/1/1900";     // sent where a date parameter has no value
inline constexpr const char* kNotApplicable = "01/01/1901"; // stored for "NA"
inline constexpr float kNoAmount = -999.0f;

inline constexpr const char* kInvalidDateMessage =
    "Error: Invalid Date - use MM/DD/YYYY or MM-DD-YYYY format.";
inline constexpr const char* kInvalidNumberMessage = "Invalid characters in numeric field.";

// Dates are kept as typed, month first, at most 19 characters.
void DDX_Date(platform::CDataExchange* pDX, QLineEdit* edit, QString& value);
// As DDX_Date; "NA" in any letter case stores "01/01/1901", which shows as "NA".
void DDX_DateNA(platform::CDataExchange* pDX, QLineEdit* edit, QString& value);
// Dollars and cents; an empty field is -999 (no amount) and -999 shows as an empty field.
void DDX_Money(platform::CDataExchange* pDX, QLineEdit* edit, float& value);

// True when every character is one of "0123456789.+-" (an empty text is numeric).
bool IsNumericText(const QString& text);

// 1 when the "MM/DD/YYYY" date moved forward by the number of years is today or later, else 0.
int IsDateCurrent(const QString& date, int years);

// The rules under the exchanges, usable on their own.
bool IsValidDateText(const QString& text);
QString FormatMoney(float amount);
// Reads an amount field's text; false when it holds characters an amount cannot have.
bool ParseMoney(const QString& text, float& amount);
// Leading-integer conversion: blanks, one sign, digits; stops at anything else; no digits gives 0.
int LeadingInt(const QString& text);

} // namespace fields
