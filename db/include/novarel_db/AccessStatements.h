// The statements that give a new user access to Dove: a login, a database user and
// membership in the role of the program's users, each skipped when it exists already.
#pragma once

#include <cstddef>
#include <string>
#include <vector>
#include <vellumox/Session.h>

namespace novarel::db {

enum class Dbms { Embedded, PostgreSql, SqlServer };

// One text statement: '?' markers take `values` in order (bound as text).
struct AccessStatement {
    std::string text;
    std::vector<std::string> values;
};

// The access statements for one engine, in the order they must run. The user name enters
// only as a bound value, or as a quoted identifier where a statement names the login. The
// initial password is bound too, so that it is in no statement text (no trace, statement
// cache or server log holds it), except on SQL Server, whose CREATE LOGIN takes no parameter:
// there it is a literal with its quotes doubled. On PostgreSQL the one statement calls
// dove_access.give_access(name, password), which only members of the database's owner role
// may execute. Throws std::invalid_argument for an empty user name.
std::vector<AccessStatement> AccessStatementsFor(Dbms dbms, const std::string& userName,
                                                 const std::string& initialPassword);

// The engine a signed-in session talks to, from vellumox::EngineOf and DbmsName.
// False when the product is none of the three.
bool DbmsFor(vellumox::Engine engine, const std::string& dbmsName, Dbms& dbms);

// The roles of one Dove database on PostgreSQL, named after it: nothing is shared between two
// databases of a server.
struct PgRoles {
    std::string owner;  // owns the database and its objects; administrators are its members
    std::string users;  // the program's users: the procedures and a few reads and deletes
    std::string access; // owns dove_access.give_access, the one function that makes logins
};
PgRoles PgRolesFor(const std::string& database);
// The longest database name whose role names PostgreSQL can hold (63 bytes).
constexpr std::size_t kMaxPgDatabaseName = 63 - 9;

// Login names as PostgreSQL keeps them for Dove: ASCII letters in lower case, as the staff
// records keep user names.
std::string PgLoginName(const std::string& userName);

// Quoting by each engine's rules.
std::string QuoteSqlServerIdentifier(const std::string& name); // [na]]me]
std::string QuotePgIdentifier(const std::string& name);        // "na""me"
std::string QuoteSqlLiteral(const std::string& text);          // 'it''s'

} // namespace novarel::db
