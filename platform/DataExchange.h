// Field exchange: moves values between a form's controls and its members, in a fixed order,
// stopping at the first field that fails.
#pragma once

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace novarel::platform {

// Thrown by CDataExchange::Fail and caught by CExchangeForm::UpdateData.
struct ExchangeFailure {};

class CDataExchange {
public:
    CDataExchange(QWidget* form, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(form) {}

    // True: read controls into members. False: show members in controls.
    const bool m_bSaveAndValidate;
    QWidget* const m_pDlgWnd;

    // Shows the message (error icon, OK), moves the focus to the control, selects its text when asked,
    // and aborts the exchange.
    [[noreturn]] void Fail(QWidget* control, const QString& message, bool selectText);
};

// A form or dialog that exchanges its fields.
class CExchangeForm {
public:
    virtual ~CExchangeForm() = default;
    virtual void DoDataExchange(CDataExchange* pDX) = 0;
    // Runs the exchange in one direction; false when a field failed while reading.
    bool UpdateData(bool saveAndValidate = true);

protected:
    virtual QWidget* ExchangeWidget() = 0;
};

// Sets an edit's text from the program and always raises the change notification (textChanged),
// as typing does, even when the text is the same as before. The date and amount fields show this
// way; the plain exchanges below change a control only when its text differs.
void SetEditText(QLineEdit* edit, const QString& text);
void SetEditText(QPlainTextEdit* edit, const QString& text);

// Limits what the user can type or paste into the edit to maxChars characters. A longer text put in
// by the program (one that came from the database) stays whole, so that reading it can refuse it
// instead of cutting it short; the user may shorten it but not lengthen it.
void LimitText(QLineEdit* edit, int maxChars);
void LimitText(QPlainTextEdit* edit, int maxChars);

// The text of the label that names the control on its form ("Cost Center" for "Cost Center:"),
// empty when no label names it.
QString FieldLabel(const QWidget* form, const QWidget* control);

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value);
// With a maximum length: limits typing, and refuses a longer text when reading.
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value, int maxChars);
void DDX_Text(CDataExchange* pDX, QPlainTextEdit* edit, QString& value);
void DDX_Text(CDataExchange* pDX, QPlainTextEdit* edit, QString& value, int maxChars);
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value);
// A number: shown in general format with six significant digits (more only where six would not
// give back the same value); read as one decimal number with blanks or tabs around it.
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, float& value);
void DDX_Check(CDataExchange* pDX, QCheckBox* box, int& value);
void DDX_CBIndex(CDataExchange* pDX, QComboBox* combo, int& index);
// Shows by selecting the first item that begins with the text (letter case ignored), else by
// putting the text into the edit part; an empty text selects nothing.
void DDX_CBString(CDataExchange* pDX, QComboBox* combo, QString& value);

// The number text a form's number field reads: one decimal number (sign, digits, point, exponent)
// with blanks or tabs around it, independent of the user's locale. A zero must be written
// beginning with the digit 0 (".0" and "-0" are refused), and the value must fit a 32-bit float.
bool ParseNumberText(const QString& text, float& value);
// A float in general format with six significant digits, or as many more as it takes to read
// back as the same float.
QString FormatNumberText(float value);

} // namespace novarel::platform
