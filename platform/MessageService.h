// Every message box of the program goes through here, titled "Novarel".
#pragma once

#include <QString>
#include <memory>

namespace novarel::platform {

// The kinds of box the program shows.
enum class MessageKind {
    OkStop,      // error: OK button, stop icon
    Ok,          // OK button, no icon
    YesNo,       // question without icon
    YesNoInfo,   // question with the information icon
    YesNoCancel, // question without icon, with Cancel
};

// Answers, with the framework's numbers.
enum MessageAnswer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

inline constexpr const char* kAppTitle = "Novarel";

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual int Show(const QString& text, MessageKind kind) = 0;
};

// The service in use. The program installs the Qt message boxes at start (InstallWidgetServices);
// until something is installed, boxes are written to standard error and answered OK, No or Cancel,
// so that code without a window system never waits for a box nobody sees.
MessageService& Messages();
// Installs a service (tests install a recorder); returns the previous one. Null restores the
// standard-error service.
std::shared_ptr<MessageService> InstallMessageService(std::shared_ptr<MessageService> service);

// The answer a box gives when nobody chooses: OK, or No/Cancel for questions.
int DefaultAnswer(MessageKind kind);

// Shorthand used throughout the program.
inline int MessageBox(const QString& text, MessageKind kind = MessageKind::OkStop) {
    return Messages().Show(text, kind);
}

} // namespace novarel::platform
