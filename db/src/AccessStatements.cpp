#include <algorithm>
#include <cctype>
#include <novarel_db/AccessStatements.h>
#include <stdexcept>

namespace novarel::db {

namespace {

// open + text with every `close` doubled + close. Built by appending only: GCC 12 at -O3
// warns falsely (-Wrestrict) about "literal" + std::string.
std::string Quoted(char open, const std::string& text, char close) {
    std::string result(1, open);
    result.reserve(text.size() + 4);
    for (char c : text) {
        result.push_back(c);
        if (c == close)
            result.push_back(c);
    }
    result.push_back(close);
    return result;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::string QuoteSqlServerIdentifier(const std::string& name) {
    return Quoted('[', name, ']');
}

std::string QuotePgIdentifier(const std::string& name) {
    return Quoted('"', name, '"');
}

std::string QuoteSqlLiteral(const std::string& text) {
    return Quoted('\'', text, '\'');
}

std::vector<AccessStatement> AccessStatementsFor(Dbms dbms, const std::string& userName,
                                                 const std::string& initialPassword) {
    if (userName.empty())
        throw std::invalid_argument("a login needs a user name");
    switch (dbms) {
    case Dbms::SqlServer: {
        const std::string password = QuoteSqlLiteral(initialPassword);
        const std::string name = QuoteSqlServerIdentifier(userName);
        return {
            {"IF NOT EXISTS (SELECT 1 FROM sys.server_principals WHERE name = ?) "
             "CREATE LOGIN " +
                 name + " WITH PASSWORD = N" + password + ", CHECK_POLICY = OFF",
             {userName}},
            {"IF NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE name = ?) "
             "CREATE USER " +
                 name + " FOR LOGIN " + name,
             {userName}},
            {"IF NOT EXISTS (SELECT 1 FROM sys.database_role_members m "
             "JOIN sys.database_principals p ON p.principal_id = m.member_principal_id "
             "WHERE p.name = ?) EXEC sp_addrolemember N'VizeRuvo', ?",
             {userName, userName}},
        };
    }
    case Dbms::PostgreSql:
        // Roles cannot be made conditionally by plain statements, and the administrator may not
        // make roles at all: the database's access function tests, quotes (format %I) and
        // creates on the server side, with the rights of a role made for it alone.
        return {
            {"SELECT dove_access.give_access(?, ?)", {userName, initialPassword}},
        };
    case Dbms::Embedded:
        // The embedded engine has no separate database user: the login is the user.
        return {
            {"INSERT INTO vx_login (name, hash) SELECT ?, vx_password_hash(?) "
             "WHERE NOT EXISTS (SELECT 1 FROM vx_login WHERE name = ?)",
             {userName, initialPassword, userName}},
            {"INSERT INTO vx_role_member (role, login) SELECT 'vizeruvo', ? "
             "WHERE EXISTS (SELECT 1 FROM vx_login WHERE name = ?) "
             "AND NOT EXISTS (SELECT 1 FROM vx_role_member WHERE login = ?)",
             {userName, userName, userName}},
        };
    }
    throw std::invalid_argument("unknown database product");
}

PgRoles PgRolesFor(const std::string& database) {
    return {database + "_owner", database + "_vizeruvo", database + "_access"};
}

std::string PgLoginName(const std::string& userName) {
    std::string name = userName;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

bool DbmsFor(vellumox::Engine engine, const std::string& dbmsName, Dbms& dbms) {
    if (engine == vellumox::Engine::Embedded) {
        dbms = Dbms::Embedded;
        return true;
    }
    if (engine != vellumox::Engine::Odbc)
        return false;
    const std::string name = Lower(dbmsName);
    if (name.find("postgres") != std::string::npos) {
        dbms = Dbms::PostgreSql;
        return true;
    }
    if (name.find("sql server") != std::string::npos) {
        dbms = Dbms::SqlServer;
        return true;
    }
    return false;
}

} // namespace novarel::db
