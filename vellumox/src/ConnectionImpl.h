// The session's connection: the engine it was opened on and the provider errors
// of the last failing operation.
#pragma once

#include "engine/Backend.h"

#include <memory>
#include <string>
#include <vector>
#include <vellumox/Session.h>

namespace vellumox {

class ConnectionImpl final : public Connection {
public:
    std::vector<ProviderError> Errors() const override { return m_errors; }
    const std::vector<ProviderError>& ErrorList() const { return m_errors; }

    ConnectionImpl() = default;
    ~ConnectionImpl() override;
    ConnectionImpl(const ConnectionImpl&) = delete;
    ConnectionImpl& operator=(const ConnectionImpl&) = delete;

    // Picks the engine from the server text and signs in. Throws ComError. The sign-in values are
    // kept (in memory only) for Reopen.
    void Open(const std::string& server, const std::string& user, const std::string& password,
              const std::string& database, const Options& options);
    // Opens again with the values of the last Open. Throws ComError.
    void Reopen(const Options& options);
    bool IsOpen() const { return m_backend != nullptr; }
    engine::Backend* Backend() const { return m_backend.get(); }
    // Counts the openings: what began on an earlier one is over.
    std::uint64_t Opening() const { return m_opening; }

    Failure LastFailure() const { return m_lastFailure; }
    bool Lost() const { return m_lost; }

    std::shared_ptr<const engine::ResultRows> Execute(engine::CommandKind kind, const std::string& text,
                                                      const std::vector<engine::BoundValue>& params,
                                                      const Options& options);

    // Whether the database offers the procedure; throws ComError when the question failed.
    bool OffersProcedure(const std::string& name, const Options& options);

    // Read snapshots, counted: the outermost begins and ends the engine's. Begin returns whether
    // a read transaction is open; it throws ComError when the engine could not begin one.
    bool BeginSnapshot(const Options& options);
    void EndSnapshot() noexcept;

    // Write units, counted: the outermost begins and ends the engine's. Begin throws ComError
    // when none can begin. End returns whether the unit committed (inner ones: whether it still
    // can); a commit that fails throws ComError.
    void BeginWrite(const Options& options);
    bool EndWrite(bool commit, const Options& options);
    // Throws the failure of a unit that ended with the connection it began on.
    [[noreturn]] void FailEndedUnit();

private:
    void OpenBackend(const Options& options);
    // After a failure of the engine: why, and whether the connection is gone with it.
    void NoteFailure();
    [[noreturn]] void FailLost();
    // The host's waiting callback may run its event loop while an engine call waits: a command,
    // a unit or a reconnect started from there must not run inside the waiting one.
    void RefuseNested();

    std::unique_ptr<engine::Backend> m_backend;
    std::vector<ProviderError> m_errors;
    std::string m_server, m_user, m_password, m_database;
    std::uint64_t m_opening = 0;
    Failure m_lastFailure = Failure::None;
    bool m_lost = false;
    bool m_calling = false; // an engine call is in progress
    int m_snapshots = 0;
    bool m_snapshotOpen = false;
    int m_writeUnits = 0;
    bool m_writeDoomed = false; // a command or an inner unit failed: the unit rolls back
};

// True when the server text names the embedded engine: empty or a local folder.
bool IsEmbeddedServer(const std::string& server);

} // namespace vellumox
