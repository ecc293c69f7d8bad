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
// as typing does, even when the text is the same as before.
void SetEditText(QLineEdit* edit, const QString& text);
void SetEditText(QPlainTextEdit* edit, const QString& text);

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value);
// With a maximum length: limits typing, and refuses a longer text when reading.
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value, int maxChars);
void DDX_Text(CDataExchange* pDX, QPlainTextEdit* edit, QString& value);
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value);
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, float& value);
void DDX_Check(CDataExchange* pDX, QCheckBox* box, int& value);
void DDX_CBIndex(CDataExchange* pDX, QComboBox* combo, int& index);
// Shows by selecting the first item that begins with the text (letter case ignored), else by
// putting the text into the edit part.
void DDX_CBString(CDataExchange* pDX, QComboBox* combo, QString& value);

} // namespace novarel::platform
