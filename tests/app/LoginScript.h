// Signs in to a fixture database through the real login dialog, typed into by the dialog script.
#pragma once

#include "DoveFixture.h"
#include "guimain/Widgets.h"
#include "platform/ScriptedDialogRunner.h"

#include <QDialog>

namespace fixture {

inline void ScriptLogin(novarel::platform::ScriptedDialogRunner& runner, const Dove& dove) {
    runner.When(QStringLiteral("CLoginDlg"), [&dove](QDialog& dlg) {
        using namespace novarel::test;
        Type(dlg, QStringLiteral("userNameEdit"), QString::fromStdString(dove.user));
        Type(dlg, QStringLiteral("passwordEdit"), QString::fromStdString(dove.password));
        Type(dlg, QStringLiteral("serverEdit"), QString::fromStdString(dove.server));
        Press(dlg, QDialogButtonBox::Ok);
    });
}

} // namespace fixture
