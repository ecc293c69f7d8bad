/*
 * Sets up the recording of row changes in a database and brings an existing setup up to date. On
 * the embedded engine it runs a script if one of its objects is missing, generates insert, update
 * and delete triggers from the present columns of the tracked tables, and stores procedures with
 * their rights. Each of these is compared with what the database holds and written only if it
 * differs, so a second run with nothing changed returns an empty list. For PostgreSQL the script's
 * statements are simply run in order. Neither installer opens a transaction itself.
 */
#include "History.h"

#include <cctype>
#include <novarel_db/DoveSession.h>
#include <novarel_db/SqlSources.h>
#include <regex>

namespace novarel::db {

namespace {

// The tables whose changes the history keeps: the row's key column, the columns that tie a row to
// a project and to a person (nullptr: none), and the column that names the row to a person
// reading the history. The PostgreSQL triggers (history.sql) name the same.
struct Tracked {
    const char* table;
    const char* key;
    const char* project;
    const char* person;
    const char* label;
};
// Projects and pers give their own key as the project or person column, so their rows are filed
// under themselves. Rows of grants2 and subjects are filed under neither.
constexpr Tracked kTracked[] = {
    {"projects", "ProjectId", "ProjectId", nullptr, "CC"},
    {"grants2", "Grantid", nullptr, nullptr, "GrantNo"},
    {"approvals", "ApprovalId", "ProjectId", nullptr, "IdNo"},
    {"pers", "PersId", nullptr, "PersId", "Fullname"},
    {"pe", "PEId", "ProjectId", "PersId", "LastName"},
    {"PEHistory", "PEId", "ProjectId", "PersId", nullptr},
    {"releases", "ReleaseId", "ProjectId", nullptr, "Title"},
    {"subjects", "SubjectId", nullptr, nullptr, nullptr},
};

// The program's users may run every history procedure but the export log's reader.
constexpr const char* kAdministratorsOnly = "uspLoadExportLog";

// A quote inside the name is doubled: a"b becomes "a""b".
std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Puts text straight into a trigger's SQL, where SQLite allows no bound parameters. O'Neil becomes
// 'O''Neil'.
std::string Literal(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Trigger {
    std::string name;
    std::string sql; // as sqlite_master keeps it
};

// `side`."column" as text for the history, or NULL for no column.
std::string Value(const char* side, const char* column) {
    return column == nullptr ? std::string("NULL")
                             : "vx_text(" + std::string(side) + "." + QuoteIdentifier(column) + ")";
}

// Unlike Value, this passes the column on without vx_text; it serves the row key and the project
// and person ids.
std::string Plain(const char* side, const char* column) {
    return column == nullptr ? std::string("NULL") : std::string(side) + "." + QuoteIdentifier(column);
}

// The three triggers of a table, made from its columns as they are now: a column added later is
// in the history once the triggers are made again (upgrade compares them).
std::vector<Trigger> TriggersOf(DoveSession& db, const Tracked& t) {
    // The key is left out because head already writes it as the row key.
    std::vector<std::string> columns;
    for (const std::string& column : db.Column("PRAGMA table_info(" + QuoteIdentifier(t.table) + ")", "name"))
        if (!EqualsNoCase(column, t.key))
            columns.push_back(column);
    const std::string table = QuoteIdentifier(t.table);
    const std::string now = "strftime('%Y-%m-%d %H:%M:%f', 'now')";
    // Gives eight values in the order of the columns that `into` lists, from ChangedAt to PersId.
    // Change the two together, and the insert for moved rows below, which spells out the same list
    // itself.
    const auto head = [&](const char* side, const char* action) {
        return now + ", vx_user(), " + Literal(t.table) + ", " + Plain(side, t.key) + ", " +
               Value(side, t.label) + ", '" + action + "', " + Plain(side, t.project) + ", " +
               Plain(side, t.person);
    };
    // Columns A and B on side new give json_object('A', vx_text(new."A"), 'B', vx_text(new."B")),
    // so an insert or delete takes a single history row.
    const auto wholeRow = [&](const char* side) {
        std::string object = "json_object(";
        for (std::size_t i = 0; i < columns.size(); ++i)
            object += (i ? ", " : "") + Literal(columns[i]) + ", " + Value(side, columns[i].c_str());
        return object + ")";
    };
    // Left open after PersId: each statement adds its own value columns and the closing bracket.
    const std::string into =
        "INSERT INTO changehistory (ChangedAt, ChangedBy, TableName, RowKey, RowLabel, Action, ProjectId, "
        "PersId, ";
    std::vector<Trigger> triggers;
    const std::string base = std::string(t.table) + "_history_";
    triggers.push_back({base + "insert", "CREATE TRIGGER " + QuoteIdentifier(base + "insert") +
                                             " AFTER INSERT ON " + table + "\nBEGIN\n    " + into +
                                             "NewValue)\n    VALUES (" + head("new", "I") +
                                             ",\n            " + wholeRow("new") + ");\nEND"});
    // Each column's old and new value as one row (a VALUES list cannot name its columns inside a
    // trigger).
    std::string changed;
    // Columns A and B give SELECT 'A' AS f, old."A" AS o, new."A" AS n UNION ALL SELECT 'B',
    // old."B", new."B". Only the first SELECT names the columns, since a union takes its names
    // from there.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string column = QuoteIdentifier(columns[i]);
        changed += (i ? "\n          UNION ALL SELECT " : "SELECT ") + Literal(columns[i]) +
                   (i ? ", old." : " AS f, old.") + column + (i ? ", new." : " AS o, new.") + column +
                   (i ? "" : " AS n");
    }
    // Only what changed; the comparison is exact, a change of letter case included. An update that
    // changes nothing (a save writes every field) does not run the trigger at all.
    std::string any;
    // IS NOT treats NULL as an ordinary value: NULL to 'x' counts as a change and NULL to NULL
    // does not. With <> both would give NULL and the change would be lost.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string column = QuoteIdentifier(columns[i]);
        any += (i ? "\n      OR old." : "old.") + column + " IS NOT new." + column + " COLLATE BINARY";
    }
    // Writes one history row for each changed column, so an update of two columns adds two. The
    // inner WHERE is needed as well as WHEN, which only shows that at least one column differs.
    std::string update = "CREATE TRIGGER " + QuoteIdentifier(base + "update") + " AFTER UPDATE ON " + table +
                         "\n    WHEN " + any + "\nBEGIN\n    " + into +
                         "Field, OldValue, NewValue)\n    SELECT " + head("new", "U") +
                         ",\n           c.f, vx_text(c.o), vx_text(c.n)\n    FROM (" + changed +
                         ") AS c\n    WHERE c.o IS NOT c.n COLLATE BINARY;";
    // A row moved to another project or person is in the history of the one it left too.
    const auto left = [](const char* column) {
        // Gives the old id only where that id changed. If the project goes from 5 to 7 and the
        // person stays, the result is 5 and NULL, so the person's history does not get the same
        // change twice.
        return column == nullptr
                   ? std::string("NULL")
                   : "CASE WHEN old." + QuoteIdentifier(column) + " IS NOT new." + QuoteIdentifier(column) +
                         " THEN old." + QuoteIdentifier(column) + " END";
    };
    std::string moved;
    // A column that is also the table's key is skipped, so projects and pers get no second insert.
    // An old id of NULL does not count either, as the row then left nothing.
    for (const char* column : {t.project, t.person})
        if (column != nullptr && !EqualsNoCase(column, t.key))
            moved += std::string(moved.empty() ? "" : " OR ") + "(old." + QuoteIdentifier(column) +
                     " IS NOT new." + QuoteIdentifier(column) + " AND old." + QuoteIdentifier(column) +
                     " IS NOT NULL)";
    // For a releases row moved from project 5 to 7, the first insert files the changes under 7 and
    // this one files them again under 5.
    if (!moved.empty())
        update += "\n    " + into + "Field, OldValue, NewValue)\n    SELECT " + now + ", vx_user(), " +
                  Literal(t.table) + ", " + Plain("new", t.key) + ", " + Value("new", t.label) + ", 'U', " +
                  left(t.project) + ", " + left(t.person) +
                  ",\n           c.f, vx_text(c.o), vx_text(c.n)\n    FROM (" + changed +
                  ") AS c\n    WHERE c.o IS NOT c.n COLLATE BINARY AND (" + moved + ");";
    triggers.push_back({base + "update", update + "\nEND"});
    // After a delete only the old side exists, so the key, the label and the ids come from there
    // too.
    triggers.push_back({base + "delete", "CREATE TRIGGER " + QuoteIdentifier(base + "delete") +
                                             " AFTER DELETE ON " + table + "\nBEGIN\n    " + into +
                                             "OldValue)\n    VALUES (" + head("old", "D") +
                                             ",\n            " + wholeRow("old") + ");\nEND"});
    return triggers;
}

std::vector<Trigger> AllTriggers(DoveSession& db) {
    std::vector<Trigger> all;
    for (const Tracked& t : kTracked)
        for (Trigger& trigger : TriggersOf(db, t))
            all.push_back(std::move(trigger));
    return all;
}

// The objects history.sql makes, by name.
std::vector<std::string> ScriptObjects() {
    const std::string script(EmbeddedHistorySql());
    // Finds only statements written in this form with an unquoted name. An object the script makes
    // in another way, such as with CREATE UNIQUE INDEX, is not checked for.
    const std::regex made(R"(CREATE\s+(?:TABLE|INDEX|TRIGGER)\s+IF\s+NOT\s+EXISTS\s+(\w+))",
                          std::regex::icase);
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), made); it != std::sregex_iterator();
         ++it)
        names.push_back((*it)[1]);
    return names;
}

bool HasObject(DoveSession& db, const std::string& name) {
    return db.Exists("SELECT 1 AS v FROM sqlite_master WHERE name = ?", {SqlValue::Text(name)});
}

bool TriggerCurrent(DoveSession& db, const Trigger& trigger) {
    const auto sql = db.Column("SELECT sql AS v FROM sqlite_master WHERE type = 'trigger' AND name = ?", "v",
                               {SqlValue::Text(trigger.name)});
    // The texts are compared exactly, so any change to the generated SQL, even in spacing, makes
    // the trigger again on the next install. A missing trigger gives no row and counts as not
    // current.
    return sql.size() == 1 && sql.front() == trigger.sql;
}

// Parameters a and b give "a,b". The stored and the compared text both come from here; otherwise
// an unchanged procedure would look changed.
std::string ParamList(const ProcedureSource& procedure) {
    std::string params;
    for (const std::string& param : procedure.params)
        params += (params.empty() ? "" : ",") + param;
    return params;
}

bool ProcedureCurrent(DoveSession& db, const ProcedureSource& procedure) {
    return db.Exists("SELECT 1 AS v FROM vx_procedure WHERE name = ? AND params = ? AND body = ?",
                     {SqlValue::Text(procedure.name), SqlValue::Text(ParamList(procedure)),
                      SqlValue::Text(procedure.body)});
}

bool ForUsers(const ProcedureSource& procedure) {
    return !EqualsNoCase(procedure.name, kAdministratorsOnly);
}

// Tells whether the right is as it should be, not whether it exists: for the administrators'
// procedure the answer is true when no right is found.
bool RightCurrent(DoveSession& db, const ProcedureSource& procedure) {
    const bool granted = db.Exists(
        "SELECT 1 AS v FROM vx_right WHERE role = 'vizeruvo' AND privilege = 'EXECUTE' AND object = ?",
        {SqlValue::Text(procedure.name)});
    return granted == ForUsers(procedure);
}

} // namespace

std::vector<std::string> InstallEmbeddedHistory(DoveSession& db) {
    std::vector<std::string> made;
    // The missing names are collected before the script runs, because afterwards they could no
    // longer be told apart.
    for (const std::string& name : ScriptObjects())
        if (!HasObject(db, name))
            made.push_back(name);
    if (!made.empty())
        db.Run(std::string(EmbeddedHistorySql())); // one script: it makes only what is missing
    for (const Trigger& trigger : AllTriggers(db)) {
        if (TriggerCurrent(db, trigger))
            continue;
        // The generated CREATE TRIGGER has no IF NOT EXISTS, so an outdated trigger of the same
        // name would make it fail.
        db.Run("DROP TRIGGER IF EXISTS " + QuoteIdentifier(trigger.name));
        db.Run(trigger.sql);
        made.push_back(trigger.name);
    }
    for (const ProcedureSource& procedure : ParseProcedureSource(EmbeddedHistoryProceduresSql())) {
        // Here granted means that the right matches the rule, so false can stand for a missing
        // right or for one too many.
        const bool current = ProcedureCurrent(db, procedure), granted = RightCurrent(db, procedure);
        if (current && granted)
            continue;
        // A new name is inserted and a known one gets the new parameters and body in place.
        if (!current)
            db.Run("INSERT INTO vx_procedure (name, params, body) VALUES (?, ?, ?) "
                   "ON CONFLICT (name) DO UPDATE SET params = excluded.params, body = excluded.body",
                   {SqlValue::Text(procedure.name), SqlValue::Text(ParamList(procedure)),
                    SqlValue::Text(procedure.body)});
        // A wrong right is put straight in either direction: added for a users' procedure, deleted
        // for the administrators' one.
        if (!granted && ForUsers(procedure))
            db.Run("INSERT INTO vx_right (role, privilege, object) VALUES ('vizeruvo', 'EXECUTE', ?)",
                   {SqlValue::Text(procedure.name)});
        else if (!granted)
            db.Run("DELETE FROM vx_right WHERE role = 'vizeruvo' AND object = ?",
                   {SqlValue::Text(procedure.name)});
        // Listed once, even if both the body and the right were changed.
        made.push_back(procedure.name);
    }
    return made;
}

void InstallPostgresHistory(DoveSession& db) {
    // Nothing is compared here: every statement runs on each call, and the first that fails throws
    // and stops the rest.
    for (const std::string& statement : SplitSqlScript(PostgresHistorySql()))
        db.Run(statement);
}

} // namespace novarel::db
