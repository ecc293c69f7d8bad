/*
 * Keeps one process-wide runner in a function-local static, modal from the first use; since
 * installing null puts a new modal runner in, Dialogs can dereference the pointer without a check.
 */
#include "DialogRunner.h"

#include <QDialog>

namespace novarel::platform {
namespace {

class ModalDialogRunner final : public DialogRunner {
public:
    int Run(QDialog& dialog) override { return dialog.exec(); }
};

std::shared_ptr<DialogRunner>& Current() {
    static std::shared_ptr<DialogRunner> runner = std::make_shared<ModalDialogRunner>();
    return runner;
}

} // namespace

DialogRunner& Dialogs() {
    return *Current();
}

std::shared_ptr<DialogRunner> InstallDialogRunner(std::shared_ptr<DialogRunner> runner) {
    auto previous = Current();
    Current() = runner ? std::move(runner) : std::make_shared<ModalDialogRunner>();
    return previous;
}

} // namespace novarel::platform
