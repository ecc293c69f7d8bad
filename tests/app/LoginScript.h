// A login dialog runner that signs in to a fixture database without showing the dialog.
#pragma once

#include "DoveFixture.h"
#include "app/CLoginDlg.h"

#include <functional>

namespace fixture {

inline std::function<int(CLoginDlg&)> AcceptLogin(const Dove& dove) {
    return [&dove](CLoginDlg& dlg) {
        dlg.m_userName = QString::fromStdString(dove.user);
        dlg.m_password = QString::fromStdString(dove.password);
        dlg.m_server = QString::fromStdString(dove.server);
        return static_cast<int>(QDialog::Accepted);
    };
}

} // namespace fixture
