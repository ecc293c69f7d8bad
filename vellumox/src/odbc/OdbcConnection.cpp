/*
 * Runs the session's work as jobs on m_worker while the caller waits up to a limit. Each operation
 * copies its inputs into Shared, Call() runs the job, and the job leaves its result, provider
 * errors or exception in Shared for the caller to pick up. When a wait runs out, the connection is
 * marked as timed out and the stalled job may still be using Shared. The constructor must succeed
 * first, since it creates the session that the other jobs use.
 */
#include "odbc/OdbcConnection.h"

#include "odbc/OdbcSession.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace vellumox::odbc {

namespace {

constexpr const char* kSource = "vellumox.ODBC";

// At least one second: a setting of 0 or -5 gives 1000 ms rather than a wait that ends at once.
std::chrono::milliseconds Seconds(int seconds) {
    return std::chrono::seconds(std::max(seconds, 1));
}

} // namespace

// Jobs capture a bare pointer to this, so m_shared goes to Run() with each of them: a call that
// was given up can finish after the connection object is gone.
struct OdbcConnection::Shared {
    std::unique_ptr<OdbcSession> session;
    // The call's inputs and outputs, read and written by the worker while the caller waits.
    std::string driver, server, user, password, database;
    int loginTimeoutSeconds = 15;
    engine::CommandKind kind = engine::CommandKind::Text;
    std::string text;
    std::vector<engine::BoundValue> params;
    std::shared_ptr<const engine::ResultRows> rows;
    std::vector<ProviderError> errors;
    std::exception_ptr failure;
    bool commit = false;
    bool flag = false;
    bool lost = false;

    // Overwrites the characters but keeps the length. It runs as soon as the connect attempt ends,
    // and again on destruction in case that job never got so far.
    void Forget() { std::fill(password.begin(), password.end(), '\0'); }
    ~Shared() {
        session.reset(); // before the strings the driver's objects were made from
        Forget();
    }
};

OdbcConnection::OdbcConnection(const Options& options, const std::string& server, const std::string& user,
                               const std::string& password, const std::string& database,
                               std::vector<ProviderError>& errors, Failure& failure)
    : m_shared(std::make_shared<Shared>()), m_options(&options),
      m_connectTimeoutSeconds(std::max(options.connectTimeoutSeconds, 1)) {
    Shared* s = m_shared.get();
    s->driver = options.odbcDriver;
    s->server = server;
    s->user = user;
    s->password = password;
    s->database = database;
    s->loginTimeoutSeconds = m_connectTimeoutSeconds;
    const OdbcWorker::Waiting* waiting = options.waiting ? &options.waiting : nullptr;
    const bool answered = m_worker.Run(
        [s] {
            try {
                s->session =
                    std::make_unique<OdbcSession>(s->driver, s->server, s->user, s->password, s->database,
                                                  s->errors, s->loginTimeoutSeconds, s->lost);
                s->rows = nullptr;
            } catch (...) {
                // Kept instead of thrown, so that the caller's thread can rethrow it with its type
                // intact.
                s->failure = std::current_exception();
            }
            s->Forget();
        },
        Seconds(m_connectTimeoutSeconds), waiting, m_shared);
    if (!answered) {
        // Set before GiveUp(), which throws: a failed constructor leaves no object whose Broken()
        // could be asked, so the cause must go out through this reference.
        failure = Failure::TimedOut;
        GiveUp(errors, m_connectTimeoutSeconds, kConnectFailed);
    }
    errors.insert(errors.end(), s->errors.begin(), s->errors.end());
    s->errors.clear();
    if (s->failure) {
        failure = s->lost ? Failure::ConnectionLost : Failure::Refused;
        std::rethrow_exception(std::exchange(s->failure, nullptr));
    }
    m_dbms = s->session->DbmsName();
}

OdbcConnection::~OdbcConnection() {
    if (m_worker.GivenUp())
        return; // the worker frees the driver's objects when its call returns
    // Disconnecting may wait for the server (a rollback is sent first): bounded like a connect.
    Shared* s = m_shared.get();
    m_worker.Run([s] { s->session.reset(); }, Seconds(m_connectTimeoutSeconds), nullptr, m_shared);
}

// m_timedOut is tested first: after a timeout a stalled job may still write `lost`, so that flag
// is left unread.
Failure OdbcConnection::Broken() const {
    if (m_timedOut)
        return Failure::TimedOut;
    return m_shared->lost ? Failure::ConnectionLost : Failure::None;
}

// Always throws, so code after a call to it can rely on the worker having answered. The timeout
// goes into the caller's own list, not the one in Shared, which the stalled job may still be
// filling.
void OdbcConnection::GiveUp(std::vector<ProviderError>& errors, int seconds, std::int32_t code) {
    m_timedOut = true;
    errors.push_back({code, "The server did not answer within " + std::to_string(seconds) +
                                " seconds; the connection was given up."});
    throw ComError(code, kSource, errors.back().description);
}

void OdbcConnection::Call(const std::function<void()>& job, std::vector<ProviderError>& errors) {
    Shared& s = *m_shared;
    // Leftovers of the previous call would otherwise be reported as this one's.
    s.errors.clear();
    s.failure = nullptr;
    // Read anew for each call: a setting of 0 waits 1 second, 30 waits 30, and without options the
    // limit is 60.
    const int seconds = m_options != nullptr ? std::max(m_options->statementTimeoutSeconds, 1) : 60;
    const OdbcWorker::Waiting* waiting =
        m_options != nullptr && m_options->waiting ? &m_options->waiting : nullptr;
    if (!m_worker.Run(job, Seconds(seconds), waiting, m_shared))
        GiveUp(errors, seconds, kStatementFailed);
    errors.insert(errors.end(), s.errors.begin(), s.errors.end());
    if (s.failure)
        std::rethrow_exception(std::exchange(s.failure, nullptr));
}

std::shared_ptr<const engine::ResultRows>
OdbcConnection::Execute(engine::CommandKind kind, const std::string& text,
                        const std::vector<engine::BoundValue>& params, std::vector<ProviderError>& errors) {
    Shared* s = m_shared.get();
    s->kind = kind;
    s->text = text; // copies: a given-up call may still read them after the caller has gone on
    s->params = params;
    Call(
        [s] {
            try {
                s->rows = s->session->Execute(s->kind, s->text, s->params, s->errors);
            } catch (...) {
                s->failure = std::current_exception();
            }
        },
        errors);
    // RowsPool::Take() reuses a slot at a use count of 1. Pool and caller make 2, which falls to 1
    // once the caller lets go; a pointer left here would hold it at 2.
    return std::move(s->rows); // the session's rows pool sees the caller as their only holder
}

bool OdbcConnection::OffersProcedure(const std::string& name, std::vector<ProviderError>& errors) {
    Shared* s = m_shared.get();
    s->text = name;
    Call(
        [s] {
            try {
                s->flag = s->session->OffersProcedure(s->text, s->errors);
            } catch (...) {
                s->failure = std::current_exception();
            }
        },
        errors);
    // Not stale after a failure, since Call() throws before this is reached.
    return s->flag;
}

bool OdbcConnection::BeginSnapshot(std::vector<ProviderError>& errors) {
    Shared* s = m_shared.get();
    Call(
        [s] {
            try {
                s->flag = s->session->BeginSnapshot(s->errors);
            } catch (...) {
                s->failure = std::current_exception();
            }
        },
        errors);
    return s->flag;
}

void OdbcConnection::EndSnapshot() noexcept {
    Shared* s = m_shared.get();
    std::vector<ProviderError> ignored;
    try {
        Call([s] { s->session->EndSnapshot(); }, ignored);
    } catch (...) {
        // Given up: Broken() tells, and the next command fails at once.
    }
}

void OdbcConnection::BeginWrite(std::vector<ProviderError>& errors) {
    Shared* s = m_shared.get();
    Call(
        [s] {
            try {
                s->session->BeginWrite(s->errors);
            } catch (...) {
                s->failure = std::current_exception();
            }
        },
        errors);
}

void OdbcConnection::EndWrite(bool commit, std::vector<ProviderError>& errors) {
    Shared* s = m_shared.get();
    // Held in Shared because a given-up job may read it after this call has returned.
    s->commit = commit;
    Call(
        [s] {
            try {
                s->session->EndWrite(s->commit, s->errors);
            } catch (...) {
                s->failure = std::current_exception();
            }
        },
        errors);
}

std::unique_ptr<engine::Backend> OpenOdbcSession(const Options& options, const std::string& server,
                                                 const std::string& user, const std::string& password,
                                                 const std::string& database,
                                                 std::vector<ProviderError>& errors, Failure& failure) {
    return std::make_unique<OdbcConnection>(options, server, user, password, database, errors, failure);
}

} // namespace vellumox::odbc
