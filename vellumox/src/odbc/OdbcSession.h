// The ODBC engine: a connection through the unixODBC driver manager.
#pragma once

#include "engine/Backend.h"
#include "odbc/OdbcConnectionString.h"

#include <cstdint>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

namespace vellumox::odbc {

// How a column's values are read: by the column's SQL type.
enum class FetchAs : std::uint8_t { Integer, Real, Double, Text };

class OdbcSession final : public engine::Backend {
public:
    // Connects with the driver of that name, waiting at most `loginTimeoutSeconds` for the server;
    // throws ComError. `lost` is set whenever a diagnostic tells that the connection is gone.
    OdbcSession(const std::string& driver, const std::string& server, const std::string& user,
                const std::string& password, const std::string& database, std::vector<ProviderError>& errors,
                int loginTimeoutSeconds, bool& lost);
    ~OdbcSession() override;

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

private:
    void Close();
    // Runs a transaction statement on its own handle, so that the command's prepared statement
    // stays prepared. Returns the ODBC result.
    SQLRETURN RunControl(const char* sql);
    // The statement handle of the transaction statements and catalog questions, made when first
    // needed; false when it cannot be made.
    bool ControlStatement();
    // Begins the read-only transaction of a snapshot; false when one was open already.
    // Throws ComError.
    bool BeginReadOnly();
    std::string DriverLibrary(const std::string& driver);
    SQLRETURN Connect(DriverDialect dialect, const std::string& driver, const std::string& server,
                      const std::string& user, const std::string& password, const std::string& database);
    void Collect(SQLSMALLINT handleType, SQLHANDLE handle, std::int32_t code);
    [[noreturn]] void Fail(SQLSMALLINT handleType, SQLHANDLE handle, std::int32_t code,
                           const std::string& fallback);
    bool IsPrepared(engine::CommandKind kind, const std::string& text,
                    const std::vector<engine::BoundValue>& params) const;
    void Prepare(engine::CommandKind kind, const std::string& text,
                 const std::vector<engine::BoundValue>& params);
    void BindParameters(const std::vector<engine::BoundValue>& params);
    void Describe(SQLSMALLINT columns);
    std::shared_ptr<engine::ResultRows> FetchAll();
    void ReadText(SQLUSMALLINT column, engine::Value& value, SQLRETURN& rc);

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    SQLHSTMT m_controlStmt = SQL_NULL_HSTMT; // transaction statements of read snapshots
    bool m_snapshotOwn = false;              // the open snapshot's transaction is ours to end
    bool m_writeUnit = false;                // autocommit is off for a write unit
    bool& m_lost;                            // a diagnostic told that the connection is gone
    int m_loginTimeoutSeconds;
    bool m_connected = false;
    bool m_psqlOdbc = false;
    double m_connectSeconds = 0; // how long the last connection attempt took
    std::string m_dbms;
    std::vector<ProviderError>* m_errors = nullptr;

    // What m_stmt is prepared for: the command as given and its parameter types.
    bool m_prepared = false;
    engine::CommandKind m_preparedKind = engine::CommandKind::Text;
    std::string m_preparedText;
    std::vector<engine::Value::Kind> m_preparedParams;
    // Learnt on the first run of the prepared statement. The first result's columns
    // are the same on every run; with psqlODBC the number of results is that of the
    // statements in the text, so a statement that gave one result needs no
    // SQLMoreResults afterwards.
    bool m_firstDescribed = false;
    bool m_singleResult = false;
    // The columns of the result being read: the first result's stay cached.
    std::vector<std::string> m_columnNames;
    std::vector<FetchAs> m_columnKinds;

    // Parameter and column buffers, kept between calls to spare allocations.
    std::vector<std::u16string> m_paramTexts;
    std::vector<SQLINTEGER> m_paramIntegers;
    std::vector<SQLDOUBLE> m_paramDoubles;
    std::vector<SQLLEN> m_paramIndicators;
    std::vector<SQLWCHAR> m_textBuffer;
    std::u16string m_longText;
    engine::RowsPool m_rows;
};

// True when a diagnostic record tells that the connection is gone: SQLSTATE class 08, the
// server's own shutdown states (57P01..57P03), or the texts psqlODBC gives when its socket failed.
// What psqlODBC 13 gives: a backend ended by pg_terminate_backend shows at the next command as
// HY000 (native 1) "FATAL: terminating connection due to administrator command / server closed
// the connection unexpectedly"; a server stopped with a fast shutdown as 57P01 (native 35); a
// connect to a stopped server as 08001 (native 101) "... Connection refused".
bool TellsConnectionLost(const std::string& state, const std::string& text);

} // namespace vellumox::odbc
