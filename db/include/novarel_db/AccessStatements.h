// The statements that give a new user access to Dove: a login, a database user and
// membership in the role of the program's users, each skipped when it exists already.
#pragma once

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
// only as a bound value, or as a quoted identifier where a statement names the login; the
// initial password is written into the text as a literal with its quotes doubled.
// Throws std::invalid_argument for an empty user name.
std::vector<AccessStatement> AccessStatementsFor(Dbms dbms, const std::string& userName,
                                                 const std::string& initialPassword);

// The engine a signed-in session talks to, from vellumox::EngineOf and DbmsName.
// False when the product is none of the three.
bool DbmsFor(vellumox::Engine engine, const std::string& dbmsName, Dbms& dbms);

// Quoting by each engine's rules.
std::string QuoteSqlServerIdentifier(const std::string& name); // [na]]me]
std::string QuotePgIdentifier(const std::string& name);        // "na""me"
std::string QuoteSqlLiteral(const std::string& text);          // 'it''s'

} // namespace novarel::db
