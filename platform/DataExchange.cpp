/*
 * Moves values between a form's widgets and its variables, in a direction chosen by
 * m_bSaveAndValidate: true reads and checks the widgets, false shows the variables. UpdateData
 * starts a pass through DoDataExchange, whose DDX calls handle one control each. A value that
 * cannot be read goes to Fail, which throws ExchangeFailure, and UpdateData turns that into false.
 * Length limits live in a dynamic property on the edit, which the validator, the trimming slot and
 * LimitText share.
 */
#include "DataExchange.h"

#include "MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace novarel::platform {

// Does not return: the throw at the end skips the rest of the exchange, so callers may assign the
// parsed value right after a check. A null control gets the message without a focus change, and
// selectText affects line edits and editable combo boxes alone.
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

// Other exceptions pass through. A false result does not undo anything: variables stored before
// the failing control keep their new values.
bool CExchangeForm::UpdateData(bool saveAndValidate) {
    CDataExchange dx(ExchangeWidget(), saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const ExchangeFailure&) {
        return false;
    }
    return true;
}

namespace {

// Refuses an edit that makes the text longer than the limit. QLineEdit does not validate a text the
// program sets, and lets the user edit such a text freely until it fits; after that it keeps it
// within the limit.
constexpr const char* kLimitProperty = "novarelMaxChars";
// True while code changes a plain text edit, so that TrimInsertion leaves that change alone.
constexpr const char* kProgramProperty = "novarelProgramSets";

class MaxLengthValidator : public QValidator {
public:
    // The edit is also the parent, which gives the validator an owner; setValidator takes none.
    explicit MaxLengthValidator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString& input, int&) const override {
        // The limit is read on each call, so LimitText can change it without installing another
        // validator. Invalid makes the line edit refuse the change.
        return input.size() > m_edit->property(kLimitProperty).toInt() ? Invalid : Acceptable;
    }

private:
    QLineEdit* m_edit;
};

// Sets the text as the program, past the limit that holds the user's typing.
void SetPlainText(QPlainTextEdit* edit, const QString& text) {
    // contentsChange fires inside setPlainText, so the flag must be up before the call and down
    // after it.
    edit->setProperty(kProgramProperty, true);
    edit->setPlainText(text);
    edit->setProperty(kProgramProperty, false);
}

// Keeps what the user types or pastes within the limit: an insertion that would pass it is cut to
// fit (a longer text the program set may shrink but not grow).
void TrimInsertion(QPlainTextEdit* edit, int position, int removed, int added) {
    // Runs after the document has changed, so it can only take back what was inserted. With a
    // limit of 10, pasting 5 characters at position 3 into a text of 8 gives length 13, before 8,
    // allowed 10 and excess 3: positions 5 to 8 are removed and the first 2 pasted characters
    // stay.
    if (added <= 0 || edit->property(kProgramProperty).toBool())
        return;
    const int maxChars = edit->property(kLimitProperty).toInt();
    QTextDocument* document = edit->document();
    const int length = document->characterCount() - 1; // less the final paragraph separator
    const int before = length - added + removed;
    // A text of 15 under a limit of 10 may stay at 15, so replacing a selection with as many
    // characters still works.
    const int allowed = std::max(maxChars, before);
    const int excess = std::min(length - allowed, added);
    if (excess <= 0)
        return;
    QTextCursor cursor(document);
    cursor.setPosition(position + added - excess);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    // The removal raises contentsChange again; the flag keeps this function from running inside
    // itself.
    edit->setProperty(kProgramProperty, true);
    cursor.removeSelectedText();
    edit->setProperty(kProgramProperty, false);
}

// With a label the result reads like "City: please enter a number."; without one the complete
// sentence in unnamed is used, since request starts in lower case.
QString Named(const QString& label, const QString& request, const QString& unnamed) {
    return label.isEmpty() ? unnamed : QStringLiteral("%1: %2").arg(label, request);
}

QString TooLongMessage(CDataExchange* pDX, QWidget* control, int maxChars, int length) {
    return Named(
        FieldLabel(pDX->m_pDlgWnd, control),
        QStringLiteral("please enter no more than %1 characters (it holds %2).").arg(maxChars).arg(length),
        QStringLiteral("Please enter no more than %1 characters.").arg(maxChars));
}

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

// setText emits nothing when the text is unchanged, so the signal is raised by hand. Slots that
// depend on textChanged thus run on every call, unlike with DDX_Text, which stays silent for an
// equal text.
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
        SetPlainText(edit, text);
}

void LimitText(QLineEdit* edit, int maxChars) {
    // The property doubles as the mark of an earlier call. Loading a form calls this each time,
    // and later calls just update the number instead of adding a validator.
    const bool limited = edit->property(kLimitProperty).isValid();
    edit->setProperty(kLimitProperty, maxChars);
    if (!limited)
        edit->setValidator(new MaxLengthValidator(edit));
}

void LimitText(QPlainTextEdit* edit, int maxChars) {
    // Connecting once matters: a second slot would get positions that the first one's trimming had
    // already made stale.
    const bool connected = edit->property(kLimitProperty).isValid();
    edit->setProperty(kLimitProperty, maxChars);
    if (!connected)
        QObject::connect(
            edit->document(), &QTextDocument::contentsChange, edit,
            [edit](int position, int removed, int added) { TrimInsertion(edit, position, removed, added); });
}

// Finds the first label whose buddy is the control and strips its mnemonic marker and final colon:
// "&Last name :" gives "Last name". The second trim removes the blank before the colon. Without
// such a label the accessible name serves, which may be empty.
QString FieldLabel(const QWidget* form, const QWidget* control) {
    if (!form || !control)
        return {};
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        if (label->buddy() != control)
            continue;
        QString text = label->text();
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text.trimmed();
    }
    return control->accessibleName();
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value) {
    // On loading, an equal text is not set again, which keeps the cursor and undo history and
    // emits no signal.
    if (pDX->m_bSaveAndValidate)
        value = edit->text();
    else if (edit->text() != value)
        edit->setText(value);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value, int maxChars) {
    if (pDX->m_bSaveAndValidate) {
        const QString text = edit->text();
        // The validator does not cover texts set by the program, so the length is checked again
        // here. Fail throws, and value keeps its old content.
        if (text.size() > maxChars)
            pDX->Fail(edit, TooLongMessage(pDX, edit, maxChars, static_cast<int>(text.size())), true);
        value = text;
    } else {
        LimitText(edit, maxChars);
        if (edit->text() != value)
            edit->setText(value);
    }
}

void DDX_Text(CDataExchange* pDX, QPlainTextEdit* edit, QString& value) {
    if (pDX->m_bSaveAndValidate)
        value = edit->toPlainText();
    else if (edit->toPlainText() != value)
        SetPlainText(edit, value);
}

void DDX_Text(CDataExchange* pDX, QPlainTextEdit* edit, QString& value, int maxChars) {
    if (pDX->m_bSaveAndValidate) {
        const QString text = edit->toPlainText();
        // Needed despite the trimming, which lets an overlong text set by the program stay.
        if (text.size() > maxChars)
            pDX->Fail(edit, TooLongMessage(pDX, edit, maxChars, static_cast<int>(text.size())), false);
        value = text;
    } else {
        LimitText(edit, maxChars);
        if (edit->toPlainText() != value)
            SetPlainText(edit, value);
    }
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value) {
    if (pDX->m_bSaveAndValidate) {
        const QByteArray text = edit->text().trimmed().toLatin1();
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
        // number.
        errno = 0;
        const long parsed = std::strtol(text.constData(), &end, 10);
        // The empty test is separate because strtol leaves end at the terminator for an empty
        // text, as it does after a full number. "12a" stops at the "a" and is refused. The
        // comparison with the 32-bit limits matters where long is wider than int; ERANGE covers
        // the rest.
        if (text.isEmpty() || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
            pDX->Fail(edit,
                      Named(FieldLabel(pDX->m_pDlgWnd, edit), QStringLiteral("please enter a whole number."),
                            QStringLiteral("Please enter an integer.")),
                      true);
        value = static_cast<int>(parsed);
    } else if (const QString text = QString::number(value); edit->text() != text) {
        edit->setText(text);
    }
}

// Accepts the text only if all of it, apart from outer blanks and tabs, is one number that fits a
// float; value is untouched on failure. The accepted characters are copied into number for
// from_chars, which ignores the locale.
bool ParseNumberText(const QString& text, float& value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    qsizetype end = n;
    while (end > i && IsBlank(text[end - 1]))
        --end;
    if (i == end)
        return false;
    const QChar first = text[i];
    // Sign, digits with at most one point (a digit on one side at least), then an exponent.
    QByteArray number;
    qsizetype j = i;
    if (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')) {
        // Only a minus is copied, because from_chars refuses a leading plus.
        if (text[j] == QLatin1Char('-'))
            number += '-';
        ++j;
    }
    bool digits = false;
    bool point = false;
    for (; j < end; ++j) {
        const QChar c = text[j];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        number += static_cast<char>(c.unicode());
    }
    if (!digits)
        return false;
    if (j < end && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E'))) {
        number += 'e';
        ++j;
        if (j < end && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            number += static_cast<char>(text[j++].unicode());
        bool exponentDigits = false;
        for (; j < end && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9'); ++j) {
            number += static_cast<char>(text[j].unicode());
            exponentDigits = true;
        }
        // "1e" or "1e+" is refused as a whole rather than read as 1.
        if (!exponentDigits)
            return false;
    }
    if (j != end)
        return false;
    double parsed = 0;
    const char* begin = number.constData();
    const auto [rest, error] = std::from_chars(begin, begin + number.size(), parsed);
    if (error != std::errc() || rest != begin + number.size())
        return false;
    if (!std::isfinite(parsed) || std::fabs(parsed) > std::numeric_limits<float>::max())
        return false;
    // A zero must be written as one: ".0" or "-0" is not taken for a number.
    if (parsed == 0.0 && first != QLatin1Char('0'))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

// Gives the shortest text, from 6 significant digits up, that reads back as the same float, so
// loading and saving does not alter the value. 0.1f stops at 6 digits with "0.1"; 16777216 needs
// 8, since 6 give 1.67772e+07, which is 16777200. Nine digits are enough to identify any float.
QString FormatNumberText(float value) {
    if (!std::isfinite(value))
        return QString::number(static_cast<double>(value), 'g', 6);
    for (int digits = 6; digits < 9; ++digits) {
        const QString text = QString::number(static_cast<double>(value), 'g', digits);
        float back = 0;
        if (ParseNumberText(text, back) && back == value)
            return text;
    }
    return QString::number(static_cast<double>(value), 'g', 9);
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, float& value) {
    if (pDX->m_bSaveAndValidate) {
        // Parsed into a local, so a refused text leaves value as it was.
        float parsed = 0;
        if (!ParseNumberText(edit->text(), parsed))
            pDX->Fail(edit,
                      Named(FieldLabel(pDX->m_pDlgWnd, edit), QStringLiteral("please enter a number."),
                            QStringLiteral("Please enter a number.")),
                      true);
        value = parsed;
    } else if (const QString text = FormatNumberText(value); edit->text() != text) {
        edit->setText(text);
    }
}

// Any nonzero value shows as checked, but saving stores 1: a 5 comes back as 1.
void DDX_Check(CDataExchange* pDX, QCheckBox* box, int& value) {
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

// An index of -1 means no selection in both directions.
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
    // The first item that begins with the value wins, in any letter case, so the order of the
    // items matters. An empty value would match every item and therefore skips the search.
    for (int i = 0; !value.isEmpty() && i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // Clearing the selection also clears an editable combo's text, so the unmatched value must be
    // put in afterwards.
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(value);
}

} // namespace novarel::platform
