// The Dove SQL sources built into the library, and the two parsers that read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace novarel::db {

// One procedure of the embedded engine, as it goes into vx_procedure.
struct ProcedureSource {
    std::string name;
    std::vector<std::string> params; // declared names in binding order, without '@'
    std::string body;                // statements separated by ';', comment lines dropped
};

// Reads the embedded engine's procedure file: a line "--@procedure name(a, b)" starts a
// procedure, the lines up to the next marker are its body. Throws std::runtime_error for a
// malformed marker, a repeated name or an empty body.
std::vector<ProcedureSource> ParseProcedureSource(std::string_view text);

// Splits an SQL script into statements at ';' outside quotes, quoted identifiers,
// dollar-quoted bodies and comments. Statements without SQL (only comments) are dropped.
std::vector<std::string> SplitSqlScript(std::string_view text);

std::string_view EmbeddedSchemaSql();
std::string_view EmbeddedProceduresSql();
// The change history and export log of the embedded engine: its tables and guards (one script, run
// whole: its triggers hold semicolons), and its procedures in the format of the procedure file.
std::string_view EmbeddedHistorySql();
std::string_view EmbeddedHistoryProceduresSql();
std::string_view PostgresSchemaSql();
// The date reader of the procedures; replaces itself, so it also brings an existing database up to date.
std::string_view PostgresDatesSql();
std::string_view PostgresProceduresSql();
// The reads of a whole set in one call (the tree's of one status, everyone's efforts); they replace
// themselves and grant themselves to the program's users, so they also bring a database made before them
// up to date.
std::string_view PostgresReadsSql();
std::string_view PostgresAccessSql();
std::string_view PostgresAccessFunctionSql();
// The change history and export log on PostgreSQL; replaces itself, so it also brings a database made
// before it up to date.
std::string_view PostgresHistorySql();

} // namespace novarel::db
