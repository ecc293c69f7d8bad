/*
 * Edits one approval and hands it to the caller's writer. The setters fill the members, showing
 * the dialog copies them into the fields, and OnOK reads them back through the same DoDataExchange
 * before it builds the record.
 */
#include "CComplianceDlg.h"

#include "fields/DateFields.h"
#include "platform/MessageService.h"
#include "ui_CComplianceDlg.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QShowEvent>

namespace novarel {

CComplianceDlg::CComplianceDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CComplianceDlg>()) {
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CComplianceDlg::OnOK);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The Name list is filled each time it gets the focus (the combo or its edit part).
    m_ui->nameCombo->installEventFilter(this);
    m_ui->nameCombo->lineEdit()->installEventFilter(this);
}

// Defaulted here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
CComplianceDlg::~CComplianceDlg() = default;

void CComplianceDlg::DoDataExchange(platform::CDataExchange* pDX) {
    fields::DDX_Date(pDX, m_ui->approvalDateEdit, m_approvalDate);
    platform::DDX_Text(pDX, m_ui->protocolNoEdit, m_idNo);
    platform::DDX_Text(pDX, m_ui->nameCombo->lineEdit(), m_name);
    platform::DDX_Text(pDX, m_ui->reviewCombo->lineEdit(), m_review);
}

void CComplianceDlg::OnInitDialog() {
    UpdateData(false);
    // Only an approval with m_isNew 0 has its protocol number locked, so the focus then goes to
    // the date instead.
    m_ui->protocolNoEdit->setReadOnly(m_isNew == 0);
    (m_isNew == 0 ? m_ui->approvalDateEdit : m_ui->protocolNoEdit)->setFocus(Qt::OtherFocusReason);
}

void CComplianceDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored;
    // loading the members again would discard what was typed.
    if (!event->spontaneous())
        OnInitDialog();
}

bool CComplianceDlg::eventFilter(QObject* watched, QEvent* event) {
    // Coming back from the list's own popup is not a new visit: refilling then would drop the
    // item just chosen from it.
    if (event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        (watched == m_ui->nameCombo || watched == m_ui->nameCombo->lineEdit()))
        FillPersonCombo(m_ui->nameCombo, m_personNames);
    return QDialog::eventFilter(watched, event);
}

void CComplianceDlg::FillPersonCombo(QComboBox* combo, const QStringList& names) {
    // Filling an empty combo makes its first item current, which would replace the typed text. It
    // is therefore saved first and put back last, after the index is set to -1.
    const QString typed = combo->currentText();
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(sorted);
    combo->setCurrentIndex(-1);
    combo->setEditText(typed);
}

void CComplianceDlg::OnOK() {
    if (!UpdateData(true))
        return; // the field's message was shown; nothing is written
    accept();
    const store::ApprovalWrite approval{m_projectId,    m_type, m_assurance, m_idNo,
                                        m_approvalDate, m_name, m_review};
    // The dialog has already closed as accepted when the writer runs, so a missing writer or a
    // false return shows the message but does not bring the fields back.
    if (!m_writer || !m_writer(approval, m_isNew == 1))
        platform::MessageBox(QStringLiteral("Error on Database Write!!!"), platform::MessageKind::OkStop);
}

} // namespace novarel
