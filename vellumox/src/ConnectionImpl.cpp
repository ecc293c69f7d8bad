/*
 * Keeps one engine session behind a common set of calls: the server text decides between the
 * embedded SQLite engine and ODBC, and later commands, snapshots and write units go to the backend
 * chosen then. Commands and outermost begins refuse nesting, mark a call in progress, clear the
 * error list and stop early if the connection is lost. Failures surface as ComError, with m_errors
 * and m_lastFailure holding the details. Reopening replaces the backend and raises m_opening, by
 * which holders of older snapshots and units see that theirs have ended.
 */
#include "ConnectionImpl.h"

#include "odbc/OdbcConnection.h"
#include "sqlite/SqliteSession.h"

#include <algorithm>
#include <cstdlib>

namespace vellumox {

namespace {

constexpr const char* kSource = "vellumox.Connection";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

// Where the embedded database lives when the host did not say: the user's
// application-data folder, as the desktop program would place it.
std::string DefaultEmbeddedFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base = (data != nullptr && *data != '\0') ? data : HomeFolder() + "/.local/share";
    return base + "/Local AppWizard-Generated Applications/Novarel";
}

std::string EmbeddedFolder(const std::string& server, const Options& options) {
    std::string folder = server;
    if (folder.empty())
        folder = options.embeddedFolder.empty() ? DefaultEmbeddedFolder() : options.embeddedFolder;
    if (StartsWith(folder, "file://"))
        folder.erase(0, 7);
    else if (StartsWith(folder, "file:"))
        folder.erase(0, 5);
    if (folder == "~" || StartsWith(folder, "~/"))
        folder = HomeFolder() + folder.substr(1);
    return folder;
}

// Marks an engine call in progress for its duration.
class Calling {
public:
    // The flag has one level only: a second Calling built while another is alive would clear the
    // outer mark when it ends. RefuseNested or a test of m_calling therefore has to come first.
    explicit Calling(bool& flag) : m_flag(flag) { m_flag = true; }
    // Runs on exceptions as well, so a failed call does not leave the session refusing later
    // commands.
    ~Calling() { m_flag = false; }
    Calling(const Calling&) = delete;
    Calling& operator=(const Calling&) = delete;

private:
    bool& m_flag;
};

} // namespace

// A relative folder needs a leading dot: "./data" is embedded, while plain "data" is taken as an
// ODBC server.
bool IsEmbeddedServer(const std::string& server) {
    return server.empty() || server[0] == '/' || server[0] == '~' || server[0] == '.' ||
           StartsWith(server, "file:");
}

ConnectionImpl::~ConnectionImpl() {
    std::fill(m_password.begin(), m_password.end(), '\0');
}

void ConnectionImpl::Open(const std::string& server, const std::string& user, const std::string& password,
                          const std::string& database, const Options& options) {
    std::fill(m_password.begin(), m_password.end(), '\0');
    // Stored before the opening is tried, so Reopen has its values even when this attempt fails.
    m_server = server;
    m_user = user;
    m_password = password;
    m_database = database;
    OpenBackend(options);
}

void ConnectionImpl::RefuseNested() {
    if (!m_calling)
        return;
    m_lastFailure = Failure::Refused;
    throw ComError(kStatementFailed, kSource,
                   "The session is still waiting for the server's answer to another command; this one was "
                   "not run.");
}

void ConnectionImpl::Reopen(const Options& options) {
    // Stands outside the try block so that a reconnect refused during a running call does not mark
    // the connection as lost.
    RefuseNested();
    try {
        OpenBackend(options);
    } catch (const ComError&) {
        m_lost = true; // nothing is open: the commands fail at once until an opening succeeds
        if (m_lastFailure != Failure::TimedOut)
            m_lastFailure = Failure::ConnectionLost;
        throw;
    }
}

void ConnectionImpl::FailEndedUnit() {
    m_errors.clear();
    m_lastFailure = Failure::ConnectionLost;
    m_errors.push_back({kConnectionClosed, "Nothing of the write unit was saved: the connection it ran on "
                                           "was lost."});
    throw ComError(kConnectionClosed, kSource, m_errors.back().description);
}

void ConnectionImpl::OpenBackend(const Options& options) {
    RefuseNested();
    Calling calling(m_calling);
    m_errors.clear();
    m_lastFailure = Failure::None;
    // What was open on the earlier connection is over; its objects' ends touch nothing new.
    ++m_opening;
    m_snapshots = 0;
    m_snapshotOpen = false;
    m_writeUnits = 0;
    m_writeDoomed = false;
    // Released before the new one is opened; if that fails, m_backend stays null and IsOpen
    // returns false.
    m_backend.reset();
    try {
        if (IsEmbeddedServer(m_server)) {
            m_backend = sqlite::OpenSqliteSession(EmbeddedFolder(m_server, options), m_user, m_password,
                                                  m_database, m_errors);
        } else {
            // Stands unless OpenOdbcSession changes it. The inner catch stores the value first,
            // because the outer one fills in Refused only where no kind has been set.
            Failure failure = Failure::Refused;
            try {
                m_backend = odbc::OpenOdbcSession(options, m_server, m_user, m_password, m_database, m_errors,
                                                  failure);
            } catch (const ComError&) {
                m_lastFailure = failure;
                throw;
            }
        }
    } catch (const ComError&) {
        if (m_lastFailure == Failure::None)
            m_lastFailure = Failure::Refused;
        // A connection that was lost stays lost until an opening succeeds.
        throw;
    }
    m_lastFailure = Failure::None;
    m_lost = false;
}

// A rejected statement leaves the connection usable; only a kind other than None from Broken marks
// it lost. Inside a write unit either case dooms the unit, so its commit rolls back even if the
// commands after the failure succeed.
void ConnectionImpl::NoteFailure() {
    const Failure broken = m_backend ? m_backend->Broken() : Failure::None;
    if (broken != Failure::None) {
        m_lost = true;
        m_lastFailure = broken;
    } else {
        m_lastFailure = Failure::Refused;
    }
    if (m_writeUnits > 0)
        m_writeDoomed = true;
}

// Adds to m_errors without clearing it. The callers empty the list beforehand, so the host finds
// just this entry.
void ConnectionImpl::FailLost() {
    m_lastFailure = Failure::ConnectionLost;
    m_errors.push_back(
        {kConnectionClosed, "The connection to the server was lost; it must be reopened first."});
    throw ComError(kConnectionClosed, kSource, m_errors.back().description);
}

std::shared_ptr<const engine::ResultRows>
ConnectionImpl::Execute(engine::CommandKind kind, const std::string& text,
                        const std::vector<engine::BoundValue>& params, const Options& options) {
    RefuseNested();
    Calling calling(m_calling);
    m_errors.clear();
    if (m_lost)
        FailLost(); // at once: no round trip on a connection known to be gone
    // A failed Open leaves no backend but does not set m_lost, so this case needs its own test.
    if (!m_backend) {
        m_lastFailure = Failure::Refused;
        throw ComError(
            kConnectionClosed, kSource,
            "The connection cannot be used to perform this operation. It is either closed or invalid "
            "in this context.");
    }
    m_backend->UseOptions(options);
    try {
        auto rows = m_backend->Execute(kind, text, params, m_errors);
        m_lastFailure = Failure::None;
        return rows;
    } catch (const ComError&) {
        NoteFailure();
        throw;
    }
}

bool ConnectionImpl::OffersProcedure(const std::string& name, const Options& options) {
    RefuseNested();
    Calling calling(m_calling);
    m_errors.clear();
    if (m_lost)
        FailLost();
    if (!m_backend) {
        m_lastFailure = Failure::Refused;
        throw ComError(kConnectionClosed, kSource, "The connection is not open.");
    }
    m_backend->UseOptions(options);
    try {
        const bool offered = m_backend->OffersProcedure(name, m_errors);
        m_lastFailure = Failure::None;
        return offered;
    } catch (const ComError&) {
        NoteFailure();
        throw;
    }
}

bool ConnectionImpl::BeginSnapshot(const Options& options) {
    // Nothing here reaches the engine, so no nesting check is needed. With a snapshot open the
    // count goes from 1 to 2 and the result is m_snapshotOpen. The first snapshot inside a write
    // unit goes from 0 to 1 and returns false, yet still has to be balanced by EndSnapshot.
    if (m_snapshots > 0 || m_writeUnits > 0) {
        // Joins the open snapshot; inside a write unit the reads are the unit's own.
        ++m_snapshots;
        return m_snapshots > 1 && m_snapshotOpen;
    }
    RefuseNested();
    Calling calling(m_calling);
    m_errors.clear();
    if (m_lost)
        FailLost();
    if (!m_backend)
        return false;
    m_backend->UseOptions(options);
    try {
        m_snapshotOpen = m_backend->BeginSnapshot(m_errors);
    } catch (const ComError&) {
        NoteFailure();
        throw;
    }
    // Counted only after the engine call has returned, so a throw leaves nothing to end. A false
    // from the engine is counted too; m_snapshotOpen then keeps EndSnapshot away from the engine.
    m_snapshots = 1;
    return m_snapshotOpen;
}

void ConnectionImpl::EndSnapshot() noexcept {
    // The zero test keeps the count from going negative, for instance when BeginSnapshot found no
    // backend and counted nothing.
    if (m_snapshots == 0 || --m_snapshots > 0)
        return;
    if (m_backend && m_snapshotOpen && !m_lost && !m_calling) {
        Calling calling(m_calling);
        m_backend->EndSnapshot();
        if (m_backend->Broken() != Failure::None)
            m_lost = true;
    }
    m_snapshotOpen = false;
}

void ConnectionImpl::BeginWrite(const Options& options) {
    if (m_writeUnits > 0) {
        ++m_writeUnits; // joins the outer unit
        return;
    }
    RefuseNested();
    Calling calling(m_calling);
    m_errors.clear();
    if (m_lost)
        FailLost();
    if (!m_backend) {
        throw ComError(
            kConnectionClosed, kSource,
            "The connection cannot be used to perform this operation. It is either closed or invalid "
            "in this context.");
    }
    // Only this order is refused: a snapshot begun inside a write unit simply joins it.
    if (m_snapshots > 0) {
        m_lastFailure = Failure::Refused;
        m_errors.push_back({kStatementFailed, "A write unit cannot begin while the session reads under a "
                                              "read snapshot."});
        throw ComError(kStatementFailed, kSource, m_errors.back().description);
    }
    m_backend->UseOptions(options);
    try {
        m_backend->BeginWrite(m_errors);
    } catch (const ComError&) {
        NoteFailure();
        throw;
    }
    m_lastFailure = Failure::None;
    m_writeUnits = 1;
    m_writeDoomed = false;
}

// An outer and an inner unit make the count 2. If the inner one ends with commit false, the unit
// is doomed, the count drops to 1 and false is returned; the outer commit then reaches 0, rolls
// back and throws kStatementFailed. Had the inner one succeeded, its true would mean only that the
// outer unit can still commit.
bool ConnectionImpl::EndWrite(bool commit, const Options& options) {
    if (m_writeUnits == 0)
        return false;
    if (!commit)
        m_writeDoomed = true;
    if (--m_writeUnits > 0)
        return !m_writeDoomed;
    // The count is already 0 here, so a commit that fails below leaves no unit counted and
    // NoteFailure dooms nothing.
    const bool doomed = m_writeDoomed;
    m_writeDoomed = false;
    if (m_calling) {
        if (commit)
            RefuseNested();
        return false; // not inside the waiting call: the transaction stays open until the connection ends
    }
    Calling calling(m_calling);
    // A plain rollback keeps the list, so the errors of the command that led to it can still be
    // read.
    if (commit)
        m_errors.clear();
    if (m_lost || !m_backend) {
        if (commit)
            FailLost();
        return false;
    }
    m_backend->UseOptions(options);
    if (!commit || doomed) {
        std::vector<ProviderError> ignored;
        try {
            m_backend->EndWrite(false, commit ? m_errors : ignored);
        } catch (const ComError&) {
        }
        // The rollback's own exception is dropped above, so the backend is asked here whether the
        // connection went with it.
        if (m_backend->Broken() != Failure::None) {
            m_lost = true;
            if (commit) {
                m_lastFailure = m_backend->Broken();
                throw ComError(kConnectionClosed, kSource, "The connection to the server was lost.");
            }
        }
        if (commit) {
            m_lastFailure = Failure::Refused;
            m_errors.push_back({kStatementFailed, "Nothing of the write unit was saved: a command inside it "
                                                  "failed, and the unit was rolled back."});
            throw ComError(kStatementFailed, kSource, m_errors.back().description);
        }
        return false;
    }
    try {
        m_backend->EndWrite(true, m_errors);
    } catch (const ComError&) {
        NoteFailure();
        throw;
    }
    m_lastFailure = Failure::None;
    return true;
}

} // namespace vellumox
