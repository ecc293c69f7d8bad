// A MyADO session for novarel-db's own work: errors are collected instead of shown, and
// every failure becomes a DoveError that carries the database's messages.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>
#include <vellumox/MyADO.h>

namespace novarel::db {

class DoveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bound value of a text statement.
struct SqlValue {
    enum class Kind { Text, Int, Float } kind = Kind::Text;
    std::string text;
    std::int32_t intValue = 0;
    float floatValue = 0;

    static SqlValue Text(std::string value) { return {Kind::Text, std::move(value), 0, 0}; }
    static SqlValue Int(std::int32_t value) { return {Kind::Int, {}, value, 0}; }
    static SqlValue Float(float value) { return {Kind::Float, {}, 0, value}; }
};

class DoveSession {
public:
    // `odbcDriver` is used for server connections only.
    explicit DoveSession(const std::string& odbcDriver = "PostgreSQL Unicode");

    // Throws DoveError (with `what` and the database's messages) when signing in fails.
    void SignIn(const std::string& server, const std::string& user, const std::string& password,
                const std::string& database, const std::string& what);

    // Runs a text statement with bound values; throws DoveError on failure.
    void Run(const std::string& sql, const std::vector<SqlValue>& values = {});
    // Runs a statement and returns the first column (by name) of every row as text.
    std::vector<std::string> Column(const std::string& sql, const std::string& column,
                                    const std::vector<SqlValue>& values = {});
    // True when several statements can form one transaction on this session: the embedded
    // engine and PostgreSQL, where BEGIN and COMMIT are sent as statements.
    bool Transactional();
    // One transaction over several statements.
    void Begin();
    void Commit();
    void Rollback(); // never throws

    // True when the statement returns a row.
    bool Exists(const std::string& sql, const std::vector<SqlValue>& values = {});

    MyADO& Session() { return m_session; }
    // The database's messages since the last call, joined by new lines; clears them.
    std::string TakeMessages();

private:
    void Bind(const std::vector<SqlValue>& values);

    MyADO m_session;
    std::shared_ptr<std::vector<std::string>> m_messages;
};

} // namespace novarel::db
