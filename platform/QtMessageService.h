// The message service of the running program: Qt's message boxes.
#pragma once

#include "MessageService.h"

namespace novarel::platform {

class QtMessageService final : public MessageService {
public:
    int Show(const QString& text, MessageKind kind) override;
};

// Installs the program's services that need a window system: the Qt message boxes.
void InstallWidgetServices();

} // namespace novarel::platform
