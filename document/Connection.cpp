#include "Connection.h"

#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

namespace novarel::connection {
namespace {

// One program, one person: the state is the process's.
struct State {
    bool armed = true;    // the next Ensure may try to connect again
    bool pending = false; // a failure waits to be told
    bool claimed = false; // ... but the action tells it itself
    vellumox::Failure kind = vellumox::Failure::None;
    int pumping = 0; // inside PumpWhileWaiting
};

State& Now() {
    static State state;
    return state;
}

void Tell() {
    State& s = Now();
    if (!s.pending)
        return;
    if (s.pumping > 0) { // not from inside a wait: the action goes on around it
        QTimer::singleShot(50, QCoreApplication::instance(), &Tell);
        return;
    }
    s.pending = false;
    if (!s.claimed)
        platform::MessageBox(Message(s.kind), platform::MessageKind::OkStop);
}

void Notice(vellumox::Failure kind, const std::string& detail) {
    qWarning("database connection: %s", detail.c_str());
    State& s = Now();
    if (s.pending)
        return;
    s.pending = true;
    s.kind = kind;
    // Told once the action is over (or at once where it pumps events): the action may still tell it
    // in its own words, or connect again meanwhile.
    QTimer::singleShot(0, QCoreApplication::instance(), &Tell);
}

// A key or a click is the person's next action: it may try to connect again.
class NextAction : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (event->spontaneous())
                Rearm();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void Install(MyADO& session) {
    auto options = vellumox::GetOptions(session);
    options.connectionReporter = &Notice;
    vellumox::SetOptions(session, std::move(options));
    static NextAction* watcher = nullptr;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new NextAction;
        watcher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
}

bool Ensure(MyADO& session) {
    if (!vellumox::ConnectionLost(session))
        return true;
    State& s = Now();
    if (!s.armed)
        return false;
    s.armed = false;
    if (!vellumox::Reconnect(session))
        return false;
    s.pending = false; // connected again before anything was told: nothing to tell
    return true;
}

void PumpWhileWaiting() {
    State& s = Now();
    ++s.pumping;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --s.pumping;
}

bool Waiting() {
    return Now().pumping > 0;
}

bool ReadAgain(MyADO& session) {
    return Broke(session) && Ensure(session);
}

void Rearm() {
    State& s = Now();
    s.armed = true;
    s.claimed = false;
}

void Claim() {
    Now().claimed = true;
}

bool Broke(const MyADO& session) {
    const vellumox::Failure kind = vellumox::LastFailure(session);
    return kind == vellumox::Failure::ConnectionLost || kind == vellumox::Failure::TimedOut;
}

QString What(vellumox::Failure kind) {
    return kind == vellumox::Failure::TimedOut
               ? QStringLiteral("The database server did not answer in time.")
               : QStringLiteral("The connection to the database server was lost.");
}

QString Message(vellumox::Failure kind) {
    return What(kind) +
           QStringLiteral(" What you were doing was not done; anything you typed is still in the form. "
                          "Novarel connects again at your next action.");
}

} // namespace novarel::connection
