// The change history and the export log: making them in a Dove database, new or made before.
#pragma once

#include <string>
#include <vector>

namespace novarel::db {

class DoveSession;

// Makes whatever of the history the embedded database lacks or holds in an older form, and only
// that, on the session's open transaction: its tables and their guards (history.sql), one trigger
// per tracked table and change, made from the table's columns as they are, and its procedures with
// the program users' right to run them (the export log's reader excepted). Returns what it made;
// empty, with nothing written, when the database has all of it as this version makes it.
std::vector<std::string> InstallEmbeddedHistory(DoveSession& db);

// The PostgreSQL history (history.sql), run as the owner role on the session's transaction: it
// replaces itself, so it also brings a database made before it up to date.
void InstallPostgresHistory(DoveSession& db);

} // namespace novarel::db
