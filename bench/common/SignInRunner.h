// The sign-in dialog answered at once with a target's credentials, for benchmarks that start the
// real program. A second showing (the sign-in failed) is cancelled, which ends the program's start.
#pragma once

#include "BenchSupport.h"
#include "app/CLoginDlg.h"
#include "platform/DialogRunner.h"

namespace novarel::bench {

class SignInRunner : public platform::DialogRunner {
public:
    explicit SignInRunner(Target target) : m_target(std::move(target)) {}
    int Run(QDialog& dialog) override {
        if (m_shown++ > 0)
            return QDialog::Rejected;
        auto& dlg = dynamic_cast<CLoginDlg&>(dialog);
        dlg.SetUserName(QString::fromStdString(m_target.user));
        dlg.SetPassword(QString::fromStdString(m_target.password));
        dlg.SetServer(QString::fromStdString(m_target.server));
        return QDialog::Accepted;
    }

private:
    Target m_target;
    int m_shown = 0;
};

} // namespace novarel::bench
