// A connection to a shared server breaks now and then: the server restarts, stalls, or the network
// drops. The program then says so once for what the person was doing, in plain words (the driver's
// text goes to the log), keeps what they typed, and connects again at their next action (a key or a
// click) or at once where a flow offers to try again.
#pragma once

#include <QString>
#include <type_traits>
#include <vellumox/MyADO.h>
#include <vellumox/Session.h>

namespace novarel::connection {

// Routes the session's connection failures here and watches for the person's next action.
void Install(MyADO& session);

// When the session's connection was lost: tries once per action to connect again (bounded by the
// connect timeout). True when the session is connected.
bool Ensure(MyADO& session);

// After a read failed: true when the failure was the connection and it is open again, so that the
// read may run once more. Only for reads: a write whose connection broke may have landed.
bool ReadAgain(MyADO& session);

// Runs a read; when it failed because the connection broke and the connection is open again, runs
// it once more (a server that restarted since the last call). `read` returns a Loaded<> or a bool.
template <class Read> auto ReadRetried(MyADO& session, Read read) {
    auto result = read();
    const auto failed = [](const auto& r) {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, bool>)
            return !r;
        else
            return r.IsFailed();
    };
    if (failed(result) && ReadAgain(session))
        result = read();
    return result;
}

// The next Ensure may try again: the person's next action, or their choice to try again now.
void Rearm();

// The current action tells the person itself: the lost connection's own message is not shown for it.
void Claim();

// True when the session's last failure was its connection (lost, or given up after the timeout).
bool Broke(const MyADO& session);

// While a call waits for the server: lets the window paint (no input, no message of ours meanwhile).
void PumpWhileWaiting();
// True inside PumpWhileWaiting: a call is under way on the session, so no other may start.
bool Waiting();

// What happened, in one sentence, for the kind of failure.
QString What(vellumox::Failure kind);
// What the person is told when the action does not say it itself.
QString Message(vellumox::Failure kind);

} // namespace novarel::connection
