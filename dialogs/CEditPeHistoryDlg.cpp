/*
 * Carries three texts between the caller and the fields: the setters fill the members, showing the
 * dialog displays them, and OK reads them back for the getters. Nothing in this class parses the
 * percent or the dates.
 */
#include "CEditPeHistoryDlg.h"

#include "ui_CEditPeHistoryDlg.h"

#include <QPushButton>
#include <QShowEvent>

namespace novarel {

CEditPeHistoryDlg::CEditPeHistoryDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CEditPeHistoryDlg>()) {
    m_ui->setupUi(this);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CEditPeHistoryDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CEditPeHistoryDlg::reject);
}

CEditPeHistoryDlg::~CEditPeHistoryDlg() = default;

void CEditPeHistoryDlg::DoDataExchange(platform::CDataExchange* pDX) {
    platform::DDX_Text(pDX, m_ui->percentEdit, m_percent);
    platform::DDX_Text(pDX, m_ui->startEdit, m_start);
    platform::DDX_Text(pDX, m_ui->finishEdit, m_finish);
}

void CEditPeHistoryDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show made by the program loads the fields; one from the window system would overwrite
    // typed text.
    if (!event->spontaneous()) {
        UpdateData(false);
        m_ui->percentEdit->setFocus(Qt::OtherFocusReason);
        m_ui->percentEdit->selectAll();
    }
}

void CEditPeHistoryDlg::accept() {
    if (UpdateData(true))
        QDialog::accept();
}

} // namespace novarel
