#include "DataExchange.h"

#include "MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cerrno>
#include <cstdlib>

namespace novarel::platform {

void CDataExchange::Fail(QWidget* control, const QString& message, bool selectText) {
    MessageBox(message, MessageKind::OkStop);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        if (selectText) {
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                edit->selectAll();
            else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
                combo->lineEdit()->selectAll();
        }
    }
    throw ExchangeFailure{};
}

bool CExchangeForm::UpdateData(bool saveAndValidate) {
    CDataExchange dx(ExchangeWidget(), saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const ExchangeFailure&) {
        return false;
    }
    return true;
}

void SetEditText(QLineEdit* edit, const QString& text) {
    if (edit->text() == text)
        emit edit->textChanged(text);
    else
        edit->setText(text);
}

void SetEditText(QPlainTextEdit* edit, const QString& text) {
    if (edit->toPlainText() == text)
        emit edit->textChanged();
    else
        edit->setPlainText(text);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value) {
    if (pDX->m_bSaveAndValidate)
        value = edit->text();
    else
        SetEditText(edit, value);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value, int maxChars) {
    if (pDX->m_bSaveAndValidate) {
        const QString text = edit->text();
        if (text.size() > maxChars)
            pDX->Fail(edit, QStringLiteral("Please enter no more than %1 characters.").arg(maxChars), true);
        value = text;
    } else {
        edit->setMaxLength(maxChars);
        SetEditText(edit, value);
    }
}

void DDX_Text(CDataExchange* pDX, QPlainTextEdit* edit, QString& value) {
    if (pDX->m_bSaveAndValidate)
        value = edit->toPlainText();
    else
        SetEditText(edit, value);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value) {
    if (pDX->m_bSaveAndValidate) {
        const QByteArray text = edit->text().trimmed().toLatin1();
        char* end = nullptr;
        errno = 0;
        const long parsed = std::strtol(text.constData(), &end, 10);
        if (text.isEmpty() || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
            pDX->Fail(edit, QStringLiteral("Please enter an integer."), true);
        value = static_cast<int>(parsed);
    } else {
        SetEditText(edit, QString::number(value));
    }
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, float& value) {
    if (pDX->m_bSaveAndValidate) {
        bool ok = false;
        const float parsed = edit->text().trimmed().toFloat(&ok);
        if (!ok)
            pDX->Fail(edit, QStringLiteral("Please enter a number."), true);
        value = parsed;
    } else {
        SetEditText(edit, QString::number(static_cast<double>(value), 'g', 7));
    }
}

void DDX_Check(CDataExchange* pDX, QCheckBox* box, int& value) {
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void DDX_CBIndex(CDataExchange* pDX, QComboBox* combo, int& index) {
    if (pDX->m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index);
}

void DDX_CBString(CDataExchange* pDX, QComboBox* combo, QString& value) {
    if (pDX->m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(value);
}

} // namespace novarel::platform
