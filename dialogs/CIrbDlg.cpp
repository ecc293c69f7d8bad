/*
 * Edits one register approval and writes it itself through the MyADO session. The opener sets the
 * members first; OnOK then reads the fields, checks the required ones, turns the cost center into
 * a project id and writes, closing only if the write went through.
 */
#include "CIrbDlg.h"

#include "document/ComplianceStore.h"
#include "fields/FieldRules.h"
#include "platform/MessageService.h"
#include "ui_CIrbDlg.h"

#include <QShowEvent>

namespace novarel {

CIrbDlg::CIrbDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CIrbDlg>()) {
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CIrbDlg::OnOK);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CIrbDlg::~CIrbDlg() = default;

void CIrbDlg::DoDataExchange(platform::CDataExchange* pDX) {
    platform::DDX_Text(pDX, m_ui->costCenterEdit, m_costCenter);
    platform::DDX_Text(pDX, m_ui->assuranceEdit, m_assurance);
    platform::DDX_Text(pDX, m_ui->irbIdNoEdit, m_irbIdNo);
    platform::DDX_Text(pDX, m_ui->approvalDateEdit, m_approvalDate);
    platform::DDX_Text(pDX, m_ui->piNameEdit, m_piName);
    platform::DDX_Text(pDX, m_ui->reviewEdit, m_review);
}

void CIrbDlg::OnInitDialog() {
    UpdateData(false);
}

void CIrbDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        OnInitDialog();
}

void CIrbDlg::OnOK() {
    UpdateData(true);
    // Checked in this order: the first empty value gets its message and the focus, and nothing is
    // written. The values are references to the members, so they show the texts just read.
    const struct {
        const QString& value;
        const char* message;
        QWidget* field;
    } required[] = {
        {m_assurance, "Please enter an assurance number!", m_ui->assuranceEdit},
        {m_approvalDate, "Please enter an approval date!", m_ui->approvalDateEdit},
        {m_irbIdNo, "Please enter an Id number!", m_ui->irbIdNoEdit},
    };
    for (const auto& r : required) {
        if (r.value.isEmpty()) {
            platform::MessageBox(QString::fromLatin1(r.message), platform::MessageKind::OkStop);
            r.field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }

    // Reset on each OK, so that a second try with the cost center cleared does not keep the
    // project found by the first. An empty field or a missing lookup leaves -1 in the approval.
    m_projectId = -1;
    if (!m_costCenter.isEmpty() && m_lookup)
        m_projectId = m_lookup(static_cast<float>(fields::LeadingNumber(m_costCenter)));
    if (!m_ado)
        return;
    // The type is fixed at 0 here, where CComplianceDlg passes its own m_type.
    const store::ApprovalWrite approval{m_projectId,    0,        m_assurance, m_irbIdNo,
                                        m_approvalDate, m_piName, m_review};
    const store::RegisterWriteOutcome out = store::WriteRegisterApproval(*m_ado, approval, m_isEdit == 1);
    // The session has shown why the database refused it; what the user typed stays to be corrected.
    if (!out.written)
        return;
    accept();
}

} // namespace novarel
