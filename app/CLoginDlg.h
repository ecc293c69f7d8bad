// The sign-in dialog: user name, masked password and server.
#pragma once

#include "platform/DataExchange.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CLoginDlg;
}

namespace novarel {

class CLoginDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // What the fields show when the dialog opens; after OK, what the user typed.
    void SetUserName(const QString& userName) { m_userName = userName; }
    void SetPassword(const QString& password) { m_password = password; }
    void SetServer(const QString& server) { m_server = server; }
    const QString& UserName() const { return m_userName; }
    const QString& Password() const { return m_password; }
    const QString& Server() const { return m_server; }

    // Fills the fields from the members, pre-fills the user name for this account and puts the focus
    // in the password field. Runs each time the dialog is shown.
    void OnInitDialog();
    // Reads the fields; closes with OK unless the user name is empty.
    void OnOK();

    void DoDataExchange(platform::CDataExchange* pDX) override;

    // The operating-system account name of this process, at most 199 characters.
    static QString AccountName();

protected:
    void showEvent(QShowEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    std::unique_ptr<Ui::CLoginDlg> m_ui;
    QString m_userName;
    QString m_password;
    QString m_server;
};

} // namespace novarel
