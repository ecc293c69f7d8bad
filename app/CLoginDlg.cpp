/*
 * Moves the sign-in values between the dialog's members and its widgets, with DoDataExchange as
 * the one mapping for both directions. A showing by the program fills the fields, and OK reads
 * them back and closes the dialog unless the user name is empty. Connecting to the server is left
 * to the caller, which reads the members afterwards.
 */
#include "CLoginDlg.h"

#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "ui_CLoginDlg.h"

#include <QPushButton>
#include <QShowEvent>
#include <pwd.h>
#include <unistd.h>

namespace novarel {

CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CLoginDlg>()) {
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/novarel.png")));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CLoginDlg::OnOK);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CLoginDlg::~CLoginDlg() = default;

// Looks up the effective user id first and falls back to USER when that gives no name; the result
// can still be empty.
QString CLoginDlg::AccountName() {
    QString name;
    if (const passwd* pw = getpwuid(geteuid()))
        name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.left(199);
}

void CLoginDlg::DoDataExchange(platform::CDataExchange* pDX) {
    platform::DDX_Text(pDX, m_ui->userNameEdit, m_userName);
    platform::DDX_Text(pDX, m_ui->passwordEdit, m_password);
    platform::DDX_Text(pDX, m_ui->serverEdit, m_server);
}

void CLoginDlg::OnInitDialog() {
    // Goes first, so that a name stored under this account replaces the one from m_userName.
    UpdateData(false);
    const QString account = AccountName();
    auto settings = platform::OpenSettings();
    settings->beginGroup(QStringLiteral("Login"));
    if (!account.isEmpty() && settings->contains(account))
        m_ui->userNameEdit->setText(settings->value(account).toString());
    m_ui->passwordEdit->setFocus(Qt::OtherFocusReason);
}

void CLoginDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opening the dialog fills it; the window system showing it again (after minimizing) must not
    // wipe what the user typed.
    if (!event->spontaneous())
        OnInitDialog();
}

void CLoginDlg::OnOK() {
    // The members take the typed values before the check, so they are updated even when the dialog
    // stays open.
    if (!UpdateData(true))
        return;
    if (m_userName.isEmpty()) {
        platform::MessageBox(QStringLiteral("You must enter a user name!"), platform::MessageKind::OkStop);
        m_ui->userNameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

} // namespace novarel
