// A dialog runner for tests: each dialog is shown (not modal) and driven by a scripted step, as a
// person would drive it, then its result is returned.
#pragma once

#include "DialogRunner.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>

namespace novarel::platform {

class ScriptedDialogRunner : public DialogRunner {
public:
    using Step = std::function<void(QDialog&)>;

    // The next dialog with this object name runs `step` once it is shown. The step types into its
    // controls and presses its buttons; a dialog the step leaves open is cancelled afterwards.
    void When(const QString& objectName, Step step) { m_steps.emplace_back(objectName, std::move(step)); }

    int Run(QDialog& dialog) override {
        const QString name = dialog.objectName();
        m_opened << name;
        auto it = m_steps.begin();
        while (it != m_steps.end() && it->first != name)
            ++it;
        if (it == m_steps.end()) {
            m_unscripted << name; // nobody would answer it: cancelled, never shown
            return QDialog::Rejected;
        }
        Step step = std::move(it->second);
        m_steps.erase(it);
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
        step(dialog);
        if (dialog.isVisible()) {
            m_leftOpen << name;
            dialog.reject();
        }
        return dialog.result();
    }

    // Object names of the dialogs run, in order.
    const QStringList& Opened() const { return m_opened; }
    // Dialogs that opened without a step, and dialogs their step left open.
    const QStringList& Unscripted() const { return m_unscripted; }
    const QStringList& LeftOpen() const { return m_leftOpen; }
    // Steps never used.
    int Pending() const { return static_cast<int>(m_steps.size()); }

private:
    std::deque<std::pair<QString, Step>> m_steps;
    QStringList m_opened;
    QStringList m_unscripted;
    QStringList m_leftOpen;
};

// Installs a scripted runner for the life of the object and puts the previous one back afterwards.
class ScopedDialogScript {
public:
    ScopedDialogScript() : m_runner(std::make_shared<ScriptedDialogRunner>()) {
        m_previous = InstallDialogRunner(m_runner);
    }
    ~ScopedDialogScript() { InstallDialogRunner(m_previous); }
    ScopedDialogScript(const ScopedDialogScript&) = delete;
    ScopedDialogScript& operator=(const ScopedDialogScript&) = delete;
    ScriptedDialogRunner* operator->() { return m_runner.get(); }
    ScriptedDialogRunner& operator*() { return *m_runner; }

private:
    std::shared_ptr<ScriptedDialogRunner> m_runner;
    std::shared_ptr<DialogRunner> m_previous;
};

} // namespace novarel::platform
