#include "MessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

class QtMessageService final : public MessageService {
public:
    int Show(const QString& text, MessageKind kind) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QString::fromLatin1(kAppTitle));
        box.setText(text);
        switch (kind) {
        case MessageKind::OkStop:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageKind::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageKind::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MessageKind::YesNoInfo:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MessageKind::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Ok:
            return IDOK;
        default:
            return IDCANCEL;
        }
    }
};

std::shared_ptr<MessageService>& Current() {
    static std::shared_ptr<MessageService> service = std::make_shared<QtMessageService>();
    return service;
}

} // namespace

MessageService& Messages() {
    return *Current();
}

std::shared_ptr<MessageService> InstallMessageService(std::shared_ptr<MessageService> service) {
    auto previous = Current();
    Current() = service ? std::move(service) : std::make_shared<QtMessageService>();
    return previous;
}

} // namespace platform
