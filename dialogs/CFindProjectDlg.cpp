/*
 * Takes a cost center and an IRB number as plain text and hands both back through its getters; the
 * class itself does no searching.
 */
#include "CFindProjectDlg.h"

#include "ui_CFindProjectDlg.h"

#include <QShowEvent>

namespace novarel {

CFindProjectDlg::CFindProjectDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CFindProjectDlg>()) {
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CFindProjectDlg::accept);
}

CFindProjectDlg::~CFindProjectDlg() = default;

void CFindProjectDlg::DoDataExchange(platform::CDataExchange* pDX) {
    platform::DDX_Text(pDX, m_ui->costCenterEdit, m_costCenter);
    platform::DDX_Text(pDX, m_ui->irbIdNoEdit, m_irbIdNo);
}

void CFindProjectDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        UpdateData(false);
        m_ui->costCenterEdit->setFocus(Qt::OtherFocusReason);
    }
}

void CFindProjectDlg::accept() {
    // A failed exchange leaves the dialog open. After a cancel the members still hold what the
    // setters gave them.
    if (UpdateData(true))
        QDialog::accept();
}

} // namespace novarel
