// The embedded engine: a Dove database file opened with the SQLite C API. Logins,
// roles, rights and stored procedures live in the file's vx_ catalog.
#pragma once

#include "engine/Backend.h"
#include "sqlite/SqliteStatement.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellumox::sqlite {

class SqliteSession final : public engine::Backend {
public:
    // Opens <folder>/<database>.sqlite (which must exist) and checks the login. Throws ComError.
    SqliteSession(const std::string& folder, const std::string& user, const std::string& password,
                  const std::string& database, std::vector<ProviderError>& errors);
    ~SqliteSession() override;

    Engine Kind() const override { return Engine::Embedded; }
    std::string DbmsName() const override { return "SQLite"; }
    std::shared_ptr<const engine::ResultRows> Execute(engine::CommandKind kind, const std::string& text,
                                                      const std::vector<engine::BoundValue>& params,
                                                      std::vector<ProviderError>& errors) override;
    bool OffersProcedure(const std::string& name, std::vector<ProviderError>& errors) override;
    bool BeginSnapshot(std::vector<ProviderError>& errors) override;
    void EndSnapshot() noexcept override;
    void BeginWrite(std::vector<ProviderError>& errors) override;
    void EndWrite(bool commit, std::vector<ProviderError>& errors) override;

private:
    struct Step {
        SqliteStatement statement;
        std::vector<std::size_t> sources; // bound value for each of the statement's parameters
        bool writes = false;              // may change the database
        bool control = false;             // begins or ends a transaction or savepoint, attaches or detaches
        engine::RowsPool rows;
    };
    // A procedure body or a text command, prepared statement by statement as it first runs
    // (a later statement may use what an earlier one created) and reused afterwards.
    struct Body {
        std::string name; // a procedure's, as first called; empty for a text command
        std::string params;
        std::string text;
        std::vector<std::string> declared;
        std::vector<Step> steps;
        std::size_t next = 0;    // where preparation goes on in text
        std::size_t markers = 0; // text commands: markers seen so far
        bool complete = false;
        bool writes = true;       // some statement may write
        bool writesKnown = false; // `writes` is known: the body has run to its end
        bool verified = true;
    };

    void Close();
    void SizeCache(const std::filesystem::path& file);
    [[noreturn]] void Fail(const std::string& message, std::int32_t code);
    [[noreturn]] void FailStatement(const std::string& message);
    void CheckLogin(const std::string& user, const std::string& password);
    void LoadRights();
    void NoteDataVersion();
    bool Allowed(const std::string& privilege, const std::string& object) const;
    Body& Procedure(const std::string& name);
    // The procedure, checked: the caller's right to run it and the number of parameters.
    Body& CallableProcedure(const std::string& name, std::size_t parameters);
    Body& TextCommand(const std::string& text);
    bool PrepareNext(Body& body, bool procedure);
    std::shared_ptr<const engine::ResultRows> Run(Body& body, const std::vector<engine::BoundValue>& params,
                                                  bool procedure);
    void BeginAtomic(bool write);
    void EndAtomic(bool commit);
    void RunInternal(SqliteStatement& statement);
    SqliteStatement& Internal(SqliteStatement& statement, const char* sql);
    std::string ErrorText() const;
    static int Authorize(void* self, int action, const char* a, const char* b, const char* db,
                         const char* inner);

    sqlite3* m_db = nullptr;
    std::vector<ProviderError>* m_errors = nullptr;
    std::string m_database;
    std::string m_user;
    bool m_owner = false;
    std::set<std::pair<std::string, std::string>> m_rights; // privilege, lower-case object
    bool m_trusted = true;      // our own statements and procedure bodies run with full rights
    std::string m_denied;       // the last refusal of the authorizer, for its message
    bool m_sawControl = false;  // the statement being prepared controls transactions
    bool m_snapshot = false;    // a read snapshot is open: writes are refused
    bool m_snapshotOwn = false; // ... and its transaction is ours to end
    bool m_writeUnit = false;   // a write unit's transaction is open: texts may not end it
    std::uint64_t m_dataVersion = 0;
    std::unordered_map<std::string, Body> m_procedures; // by lower-case name
    std::unordered_map<std::string, Body> m_texts;
    SqliteStatement m_lookup;
    SqliteStatement m_roles;
    SqliteStatement m_grants;
    std::vector<bool> m_ownTransaction; // per open BeginAtomic: BEGIN (true) or SAVEPOINT
    SqliteStatement m_begin;
    SqliteStatement m_beginWrite;
    SqliteStatement m_commit;
    SqliteStatement m_rollbackTo;
    SqliteStatement m_savepoint;
    SqliteStatement m_release;
    SqliteStatement m_rollback;
    SqliteStatement m_dataVersionQuery;
};

std::unique_ptr<engine::Backend> OpenSqliteSession(const std::string& folder, const std::string& user,
                                                   const std::string& password, const std::string& database,
                                                   std::vector<ProviderError>& errors);

} // namespace vellumox::sqlite
