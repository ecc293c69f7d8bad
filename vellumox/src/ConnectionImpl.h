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

    // Picks the engine from the server text and signs in. Throws ComError.
    void Open(const std::string& server, const std::string& user, const std::string& password,
              const std::string& database, const Options& options);
    bool IsOpen() const { return m_backend != nullptr; }
    engine::Backend* Backend() const { return m_backend.get(); }

    std::shared_ptr<const engine::ResultRows> Execute(engine::CommandKind kind, const std::string& text,
                                                      const std::vector<engine::BoundValue>& params);

    // Read snapshots, counted: the outermost begins and ends the engine's. Begin returns whether
    // a read transaction is open; it throws ComError when the engine could not begin one.
    bool BeginSnapshot();
    void EndSnapshot() noexcept;

private:
    std::unique_ptr<engine::Backend> m_backend;
    std::vector<ProviderError> m_errors;
    int m_snapshots = 0;
    bool m_snapshotOpen = false;
};

// True when the server text names the embedded engine: empty or a local folder.
bool IsEmbeddedServer(const std::string& server);

} // namespace vellumox
