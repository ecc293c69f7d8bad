#include "DateFields.h"

#include "platform/DataExchange.h"

#include <QLineEdit>
#include <cmath>

namespace novarel::fields {
namespace {

void ReadDate(platform::CDataExchange* pDX, QLineEdit* edit, QString& value, bool allowNA) {
    value = edit->text().left(kMaxFieldChars);
    if (value.isEmpty())
        return;
    if (allowNA && value.compare(QLatin1String("NA"), Qt::CaseInsensitive) == 0) {
        value = QString::fromLatin1(kNotApplicable);
        return;
    }
    if (!IsValidDateText(value))
        pDX->Fail(edit, QString::fromLatin1(kInvalidDateMessage), true);
}

} // namespace

void DDX_Date(platform::CDataExchange* pDX, QLineEdit* edit, QString& value) {
    if (pDX->m_bSaveAndValidate)
        ReadDate(pDX, edit, value, false);
    else
        platform::SetEditText(edit, value);
}

void DDX_DateNA(platform::CDataExchange* pDX, QLineEdit* edit, QString& value) {
    if (pDX->m_bSaveAndValidate)
        ReadDate(pDX, edit, value, true);
    else
        platform::SetEditText(edit, value == QLatin1String(kNotApplicable) ? QStringLiteral("NA") : value);
}

void DDX_Money(platform::CDataExchange* pDX, QLineEdit* edit, float& value) {
    if (pDX->m_bSaveAndValidate) {
        // Untouched since it was shown: the amount stays as stored, also when it holds more than the
        // cents the field shows (a save would otherwise change an amount nobody edited).
        if (std::isfinite(value) && edit->text() == FormatMoney(value))
            return;
        float amount = value;
        if (!ParseMoney(edit->text(), amount))
            pDX->Fail(edit, QString::fromLatin1(kInvalidNumberMessage), false);
        value = amount;
    } else {
        platform::SetEditText(edit, FormatMoney(value));
    }
}

} // namespace novarel::fields
