// Every message box of the program goes through here, titled "Novarel".
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace platform {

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

// The service in use; a Qt message box service unless one was installed.
MessageService& Messages();
// Installs a service (tests install a recorder); returns the previous one. Null restores the default.
std::shared_ptr<MessageService> InstallMessageService(std::shared_ptr<MessageService> service);

// Shorthand used throughout the program.
inline int MessageBox(const QString& text, MessageKind kind = MessageKind::OkStop) {
    return Messages().Show(text, kind);
}

} // namespace platform
