/*
 * Holds the process-wide message service, which starts as the standard-error one and is replaced
 * by InstallMessageService. DefaultAnswer is the rule for boxes nobody answers, and it picks the
 * answer that does not agree to anything: No, or Cancel where the box has it.
 */
#include "MessageService.h"

#include <cstdio>

namespace novarel::platform {
namespace {

class StderrMessageService final : public MessageService {
public:
    int Show(const QString& text, MessageKind kind) override {
        std::fprintf(stderr, "%s: %s\n", kAppTitle, text.toLocal8Bit().constData());
        return DefaultAnswer(kind);
    }
};

std::shared_ptr<MessageService>& Current() {
    static std::shared_ptr<MessageService> service = std::make_shared<StderrMessageService>();
    return service;
}

} // namespace

int DefaultAnswer(MessageKind kind) {
    switch (kind) {
    case MessageKind::OkStop:
    case MessageKind::Ok:
        return IDOK;
    case MessageKind::YesNo:
    case MessageKind::YesNoInfo:
        return IDNO;
    case MessageKind::YesNoCancel:
        return IDCANCEL;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return IDCANCEL;
}

MessageService& Messages() {
    return *Current();
}

std::shared_ptr<MessageService> InstallMessageService(std::shared_ptr<MessageService> service) {
    auto previous = Current();
    Current() = service ? std::move(service) : std::make_shared<StderrMessageService>();
    return previous;
}

} // namespace novarel::platform
