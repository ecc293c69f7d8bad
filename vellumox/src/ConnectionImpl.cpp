#include "ConnectionImpl.h"

#include "odbc/OdbcSession.h"
#include "sqlite/SqliteSession.h"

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

} // namespace

bool IsEmbeddedServer(const std::string& server) {
    return server.empty() || server[0] == '/' || server[0] == '~' || server[0] == '.' ||
           StartsWith(server, "file:");
}

void ConnectionImpl::Open(const std::string& server, const std::string& user, const std::string& password,
                          const std::string& database, const Options& options) {
    m_errors.clear();
    m_backend.reset();
    m_snapshots = 0;
    m_snapshotOpen = false;
    if (IsEmbeddedServer(server)) {
        m_backend =
            sqlite::OpenSqliteSession(EmbeddedFolder(server, options), user, password, database, m_errors);
    } else {
        m_backend = odbc::OpenOdbcSession(options.odbcDriver, server, user, password, database, m_errors);
    }
}

std::shared_ptr<const engine::ResultRows>
ConnectionImpl::Execute(engine::CommandKind kind, const std::string& text,
                        const std::vector<engine::BoundValue>& params) {
    m_errors.clear();
    if (!m_backend) {
        throw ComError(
            kConnectionClosed, kSource,
            "The connection cannot be used to perform this operation. It is either closed or invalid "
            "in this context.");
    }
    return m_backend->Execute(kind, text, params, m_errors);
}

bool ConnectionImpl::BeginSnapshot() {
    if (m_snapshots > 0) {
        ++m_snapshots;
        return m_snapshotOpen;
    }
    m_errors.clear();
    if (!m_backend)
        return false;
    m_snapshotOpen = m_backend->BeginSnapshot(m_errors);
    m_snapshots = 1;
    return m_snapshotOpen;
}

void ConnectionImpl::EndSnapshot() noexcept {
    if (m_snapshots == 0 || --m_snapshots > 0)
        return;
    if (m_backend && m_snapshotOpen)
        m_backend->EndSnapshot();
    m_snapshotOpen = false;
}

} // namespace vellumox
