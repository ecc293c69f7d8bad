// Date and amount fields: the exchanges that validate and format them.
#pragma once

#include "FieldRules.h"

#include <QString>

class QLineEdit;

namespace novarel::platform {
class CDataExchange;
}

namespace novarel::fields {

// Dates are kept as typed, month first, at most 19 characters.
void DDX_Date(platform::CDataExchange* pDX, QLineEdit* edit, QString& value);
// As DDX_Date; "NA" in any letter case stores "01/01/1901", which shows as "NA".
void DDX_DateNA(platform::CDataExchange* pDX, QLineEdit* edit, QString& value);
// Dollars and cents; an empty field is -999 (no amount) and -999 shows as an empty field.
void DDX_Money(platform::CDataExchange* pDX, QLineEdit* edit, float& value);

} // namespace novarel::fields
