// The ODBC engine as the session sees it: every driver call runs on the connection's own worker
// thread while the caller waits, bounded by the connect and statement timeouts. A connection that
// does not answer in time is given up: the driver's objects go to the worker, which frees them
// once the driver returns.
#pragma once

#include "engine/Backend.h"
#include "odbc/OdbcWorker.h"

#include <memory>
#include <string>
#include <vector>

namespace vellumox::odbc {

class OdbcSession;

class OdbcConnection final : public engine::Backend {
public:
    // Connects; throws ComError, with `failure` telling why.
    OdbcConnection(const Options& options, const std::string& server, const std::string& user,
                   const std::string& password, const std::string& database,
                   std::vector<ProviderError>& errors, Failure& failure);
    ~OdbcConnection() override;

    Engine Kind() const override { return Engine::Odbc; }
    std::string DbmsName() const override { return m_dbms; }
    std::shared_ptr<const engine::ResultRows> Execute(engine::CommandKind kind, const std::string& text,
                                                      const std::vector<engine::BoundValue>& params,
                                                      std::vector<ProviderError>& errors) override;
    bool OffersProcedure(const std::string& name, std::vector<ProviderError>& errors) override;
    bool BeginSnapshot(std::vector<ProviderError>& errors) override;
    void EndSnapshot() noexcept override;
    void BeginWrite(std::vector<ProviderError>& errors) override;
    void EndWrite(bool commit, std::vector<ProviderError>& errors) override;
    void UseOptions(const Options& options) override { m_options = &options; }
    Failure Broken() const override;

    // The driver's side: what the worker works on and hands back. Kept alive by the worker too
    // while a given-up call is still inside the driver.
    struct Shared;

private:
    // Runs `job` on the worker within the statement timeout; appends the job's errors and
    // rethrows its failure. Throws ComError when the connection is given up.
    void Call(const std::function<void()>& job, std::vector<ProviderError>& errors);
    [[noreturn]] void GiveUp(std::vector<ProviderError>& errors, int seconds, std::int32_t code);

    std::shared_ptr<Shared> m_shared;
    OdbcWorker m_worker;
    const Options* m_options = nullptr;
    std::string m_dbms;
    int m_connectTimeoutSeconds = 15;
    bool m_timedOut = false;
};

std::unique_ptr<engine::Backend> OpenOdbcSession(const Options& options, const std::string& server,
                                                 const std::string& user, const std::string& password,
                                                 const std::string& database,
                                                 std::vector<ProviderError>& errors, Failure& failure);

} // namespace vellumox::odbc
