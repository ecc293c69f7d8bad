// Every modal dialog of the program runs through here, like the message boxes: the caller builds
// the dialog, gives it its inputs, runs it, and reads its results when it was accepted. Tests
// install a scripted runner that drives the real dialog instead of waiting for a person.
#pragma once

#include <memory>

class QDialog;

namespace novarel::platform {

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // Runs the dialog modally; returns QDialog::Accepted (1) or QDialog::Rejected (0).
    virtual int Run(QDialog& dialog) = 0;
};

// The runner in use: QDialog::exec unless one was installed.
DialogRunner& Dialogs();
// Installs a runner; returns the previous one. Null restores the modal one.
std::shared_ptr<DialogRunner> InstallDialogRunner(std::shared_ptr<DialogRunner> runner);

inline int RunDialog(QDialog& dialog) {
    return Dialogs().Run(dialog);
}

} // namespace novarel::platform
