/*
 * Builds the dialog from its generated form, whose complete type the destructor needs.
 */
#include "CAboutDlg.h"

#include "ui_CAboutDlg.h"

namespace novarel {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
    m_ui->setupUi(this);
}

CAboutDlg::~CAboutDlg() = default;

} // namespace novarel
