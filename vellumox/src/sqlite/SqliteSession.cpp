/*
 * Keeps one SQLite connection for one signed-in login and runs stored procedures and text commands
 * on it. Execute gets a body from Procedure or TextCommand, and Run binds and steps its
 * statements, calling PrepareNext for those not prepared yet; bodies stay cached for later calls.
 * NoteDataVersion watches the file for changes and refreshes rights and caches. Allowed decides on
 * rights, before a procedure call and inside Authorize, which SQLite calls while it prepares a
 * statement. m_trusted lifts the checks in Authorize for the session's own SQL and for procedure
 * bodies. Snapshots and write units hold one transaction around several calls.
 */
#include "sqlite/SqliteSession.h"

#include "sqlite/SqliteFunctions.h"

#include <algorithm>
#include <filesystem>
#include <sodium.h>

namespace vellumox::sqlite {

namespace {

constexpr const char* kSource = "vellumox.SQLite";
// TextCommand empties its whole cache once this many texts are held.
constexpr std::size_t kTextCacheLimit = 128;

// Runs `flag = value` for the lifetime of the guard.
class FlagGuard {
public:
    // Guards nest: each puts back the value it found, also when an exception passes through.
    // Execute changes the flag again under its guard and relies on the same restoring.
    FlagGuard(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~FlagGuard() { m_flag = m_saved; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

// Cuts a comma-separated list into names, keeping their order, since a call's arguments are
// matched by position. Surrounding blanks, one leading '@' and empty entries are dropped: " @id,
// day ,," gives "id" and "day", and empty text gives no names.
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t begin = 0;
    // The loop also runs with begin equal to the size, for an empty list or the empty piece after
    // a final comma. That pass sets begin to size + 1 and so ends it.
    while (begin <= list.size()) {
        std::size_t end = list.find(',', begin);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(begin, end - begin);
        const auto first = name.find_first_not_of(" \t\r\n");
        const auto last = name.find_last_not_of(" \t\r\n");
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        if (!name.empty() && name[0] == '@')
            name.erase(0, 1);
        if (!name.empty())
            names.push_back(name);
        begin = end + 1;
    }
    return names;
}

// True for text of blanks and semicolons alone. A comment gives false here; PrepareNext recognizes
// it by the empty statement it prepares to.
bool IsOnlyBlankOrComment(std::string_view text) {
    // sqlite3_prepare leaves a null statement for these; anything else is a statement.
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';')
            return false;
    }
    return true;
}

void ReadCell(sqlite3_stmt* statement, int column, engine::Value& cell) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        engine::SetInt(cell, sqlite3_column_int64(statement, column));
        return;
    case SQLITE_FLOAT:
        engine::SetDouble(cell, sqlite3_column_double(statement, column));
        return;
    case SQLITE_NULL:
        engine::SetNull(cell);
        return;
    default: {
        // The text is asked for before its size, because the call may convert the value and change
        // its length. Blobs take this branch too and are read as text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        engine::SetText(cell, text != nullptr ? std::string_view(text, static_cast<std::size_t>(size))
                                              : std::string_view());
    }
    }
}

} // namespace

SqliteSession::SqliteSession(const std::string& folder, const std::string& user, const std::string& password,
                             const std::string& database, std::vector<ProviderError>& errors)
    : m_errors(&errors), m_user(user) {
    // A name that is empty, holds a slash or starts with a dot is replaced by the default, so the
    // file is one directly inside the folder: "Trial" opens Trial.sqlite, "../Trial" opens
    // Dove.sqlite.
    m_database = database;
    if (m_database.empty() || m_database.find('/') != std::string::npos || m_database[0] == '.')
        m_database = "Dove";
    const std::filesystem::path file = std::filesystem::path(folder) / (m_database + ".sqlite");
    std::error_code ignored;
    // The error code keeps this call from throwing. A file that cannot be examined counts as
    // missing and gets the same message.
    if (!std::filesystem::is_regular_file(file, ignored)) {
        Fail("Cannot open database \"" + m_database + "\" requested by the login: the file " + file.string() +
                 " does not exist.",
             kConnectFailed);
    }
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // session at the same time.
    const int rc = sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied before the close, which frees the handle that owns it. A failed
        // open may still have given a handle to close.
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        Fail("Cannot open database \"" + m_database + "\": " + message, kConnectFailed);
    }
    try {
        // Result codes now carry details in their upper bits; PrepareNext masks them off before it
        // compares.
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 10000);
        // SQLite keeps this setting per connection, so each session has to turn it on for
        // references and cascades to be enforced.
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        SizeCache(file);
        if (RegisterFunctions(m_db) != SQLITE_OK)
            Fail("Cannot register the database functions: " + ErrorText(), kConnectFailed);
        // From here on SQLite asks Authorize about what each statement prepared on this connection
        // wants to do.
        sqlite3_set_authorizer(m_db, &SqliteSession::Authorize, this);
        CheckLogin(user, password);
        // After the check, which gives the login's own spelling of the name.
        if (RegisterUser(m_db, &m_user) != SQLITE_OK)
            Fail("Cannot register the database functions: " + ErrorText(), kConnectFailed);
        LoadRights();
        NoteDataVersion();
    } catch (...) {
        // A destructor does not run for an object whose constructor throws, so the connection has
        // to be closed here.
        Close();
        throw;
    }
}

void SqliteSession::SizeCache(const std::filesystem::path& file) {
    // A page cache that holds the whole file, so that a series of reads (the project tree reads
    // every project) finds its pages in memory instead of reading them again from the system. It
    // fills only as pages are read, up to a bound that keeps a very large file from taking the
    // memory of the machine; the engine's default is about 2 MB.
    constexpr std::uintmax_t kDefaultKib = 2000;
    constexpr std::uintmax_t kMostKib = 64 * 1024;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(file, error);
    if (error)
        return;
    // The size in KiB plus a quarter, within the two bounds: a 10 MiB file gives 10240 + 2560 =
    // 12800, a 1 MiB file gives 1280 and is raised to 2000, and from about 51 MiB on the upper
    // bound applies.
    const std::uintmax_t kib = std::clamp<std::uintmax_t>(bytes / 1024 + bytes / 4096, kDefaultKib, kMostKib);
    // A negative cache_size is read as KiB, a positive one as a number of pages.
    const std::string pragma = "PRAGMA cache_size = -" + std::to_string(kib);
    sqlite3_exec(m_db, pragma.c_str(), nullptr, nullptr, nullptr);
}

SqliteSession::~SqliteSession() {
    Close();
}

// The cached and internal statements go first, because sqlite3_close refuses to close a connection
// that still has any. A transaction left open is rolled back by the close. A second call finds
// null and does nothing.
void SqliteSession::Close() {
    m_procedures.clear();
    m_texts.clear();
    m_lookup = {};
    m_roles = {};
    m_grants = {};
    m_savepoint = {};
    m_begin = {};
    m_beginWrite = {};
    m_commit = {};
    m_rollbackTo = {};
    m_release = {};
    m_rollback = {};
    m_dataVersionQuery = {};
    sqlite3_close(m_db);
    m_db = nullptr;
}

// Puts the error on the caller's list and then throws it as well. m_errors points to the list of
// the latest call that passed one, so a public method that can fail has to set it before anything
// else.
void SqliteSession::Fail(const std::string& message, std::int32_t code) {
    if (m_errors != nullptr)
        m_errors->push_back({code, message});
    throw ComError(code, kSource, message);
}

void SqliteSession::FailStatement(const std::string& message) {
    Fail(message, kStatementFailed);
}

std::string SqliteSession::ErrorText() const {
    return m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
}

// Prepares the statement at its first use and keeps it until Close. Outside the constructor the
// callers hold m_trusted, since Authorize would otherwise judge these catalog reads by the login's
// rights.
SqliteStatement& SqliteSession::Internal(SqliteStatement& statement, const char* sql) {
    if (!statement && statement.Prepare(m_db, sql) != SQLITE_OK)
        FailStatement(ErrorText());
    return statement;
}

// Steps to the end and throws away any rows. The reset comes before the throw, so the statement is
// ready for its next use; SQLite keeps the error text across it.
void SqliteSession::RunInternal(SqliteStatement& statement) {
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement.Handle());
    sqlite3_reset(statement.Handle());
    if (rc != SQLITE_DONE)
        FailStatement(ErrorText());
}

void SqliteSession::CheckLogin(const std::string& user, const std::string& password) {
    const std::string loginFailed = "Login failed for user '" + user + "'.";
    SqliteStatement query;
    // User names are shown in upper case and kept in lower case: letter case does not matter,
    // as with a server's default collation. A login of exactly the typed name comes first.
    if (query.Prepare(m_db, "SELECT name, hash FROM vx_login WHERE name = ?1 COLLATE NOCASE "
                            "ORDER BY name = ?1 COLLATE BINARY DESC LIMIT 1") != SQLITE_OK)
        Fail(loginFailed + " The file is no Dove database: " + ErrorText(), kConnectFailed);
    sqlite3_bind_text(query.Handle(), 1, user.data(), static_cast<int>(user.size()), SQLITE_STATIC);
    std::string hash;
    if (sqlite3_step(query.Handle()) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(query.Handle(), 0));
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query.Handle(), 1));
        if (name != nullptr && text != nullptr) {
            m_user = name; // the login's own name: its roles and rights are found by it
            hash = text;
        }
    }
    // Ends the read of the file before the slow password check.
    query = {};
    if (sodium_init() < 0)
        Fail(loginFailed + " The password library cannot start.", kConnectFailed);
    // An unknown login leaves the hash empty and fails with the same message as a wrong password.
    if (hash.empty() || crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0)
        Fail(loginFailed, kConnectFailed);
}

// Rebuilds the owner flag and the set of rights from the catalog, by the login name that
// CheckLogin settled. The rights of all the login's roles are merged into one set.
void SqliteSession::LoadRights() {
    m_rights.clear();
    m_owner = false;
    sqlite3_stmt* roles = Internal(m_roles, "SELECT role FROM vx_role_member WHERE login = ?1").Handle();
    sqlite3_bind_text(roles, 1, m_user.data(), static_cast<int>(m_user.size()), SQLITE_STATIC);
    while (sqlite3_step(roles) == SQLITE_ROW) {
        const auto* role = reinterpret_cast<const char*>(sqlite3_column_text(roles, 0));
        if (role != nullptr && engine::EqualsNoCase(role, "db_owner"))
            m_owner = true;
    }
    sqlite3_reset(roles);
    // The binding points into m_user without a copy, so it is not left behind in a statement that
    // lives on.
    sqlite3_clear_bindings(roles);

    sqlite3_stmt* grants =
        Internal(m_grants, "SELECT r.privilege, r.object FROM vx_right r JOIN vx_role_member m "
                           "ON m.role = r.role WHERE m.login = ?1")
            .Handle();
    sqlite3_bind_text(grants, 1, m_user.data(), static_cast<int>(m_user.size()), SQLITE_STATIC);
    while (sqlite3_step(grants) == SQLITE_ROW) {
        const auto* privilege = reinterpret_cast<const char*>(sqlite3_column_text(grants, 0));
        const auto* object = reinterpret_cast<const char*>(sqlite3_column_text(grants, 1));
        // Both halves are lowered to match the look-up in Allowed: EXECUTE on GetVisits is kept as
        // "execute", "getvisits".
        if (privilege != nullptr && object != nullptr)
            m_rights.emplace(engine::LowerAscii(privilege), engine::LowerAscii(object));
    }
    sqlite3_reset(grants);
    sqlite3_clear_bindings(grants);
}

void SqliteSession::NoteDataVersion() {
    // Changes to the file, by this connection or another, may alter procedures and rights.
    // The pragma starts a read and so sees other connections' commits; the file
    // control then also counts this connection's own.
    sqlite3_stmt* pragma = Internal(m_dataVersionQuery, "PRAGMA data_version").Handle();
    std::uint64_t version = 0;
    if (sqlite3_step(pragma) == SQLITE_ROW)
        version = static_cast<std::uint64_t>(sqlite3_column_int64(pragma, 0)) << 32;
    sqlite3_reset(pragma);
    unsigned own = 0;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &own);
    version |= own;
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    // The bodies are marked, not dropped: Procedure reads the text again and keeps the prepared
    // statements when it is unchanged.
    for (auto& entry : m_procedures)
        entry.second.verified = false;
    // Texts survive for a login that was and remains an owner, since Authorize lets an owner do
    // everything. For others a grant may have changed, and a new owner may hold statements
    // prepared under narrower rights.
    const bool wasOwner = m_owner;
    LoadRights();
    if (!m_owner || wasOwner != m_owner)
        m_texts.clear(); // their authorization was decided when they were prepared
}

// Expects the privilege in lower case for the wildcard to work: a right to execute "*" covers
// procedures of any name outside the reserved prefixes.
bool SqliteSession::Allowed(const std::string& privilege, const std::string& object) const {
    if (m_owner)
        return true;
    // Catalog and SQLite tables are closed to those who are not owners, whatever vx_right grants,
    // because this test comes before the look-up.
    const std::string lower = engine::LowerAscii(object);
    if (lower.rfind("vx_", 0) == 0 || lower.rfind("sqlite_", 0) == 0)
        return false;
    return m_rights.count({engine::LowerAscii(privilege), lower}) > 0 ||
           (privilege == "execute" && m_rights.count({"execute", "*"}) > 0);
}

// Called by SQLite during preparation, and again if a schema change makes it prepare a statement
// anew. For table actions the first text is the table and the last the trigger or view the access
// comes from. A refusal leaves its reason in m_denied for PrepareNext.
int SqliteSession::Authorize(void* self, int action, const char* a, const char*, const char*,
                             const char* inner) {
    auto& session = *static_cast<SqliteSession*>(self);
    // Noted before the early return for owners and trusted code, because Run has to refuse such
    // statements for them too while a snapshot or write unit is open.
    if (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT || action == SQLITE_ATTACH ||
        action == SQLITE_DETACH)
        session.m_sawControl = true;
    if (session.m_trusted || session.m_owner)
        return SQLITE_OK;
    const char* privilege = nullptr;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    // Reported for columns a statement reads, so an UPDATE whose WHERE clause reads the table
    // needs the select right besides the update right.
    case SQLITE_READ:
        privilege = "select";
        break;
    case SQLITE_INSERT:
        privilege = "insert";
        break;
    case SQLITE_UPDATE:
        privilege = "update";
        break;
    case SQLITE_DELETE:
        privilege = "delete";
        break;
    default:
        session.m_denied = "The statement is not allowed for login '" + session.m_user +
                           "': only members of db_owner may change the schema or the settings.";
        return SQLITE_DENY;
    }
    // Statements of a trigger or view run on their owner's rights, as ownership chaining does.
    if (inner != nullptr)
        return SQLITE_OK;
    const std::string object = a != nullptr ? a : "";
    if (session.Allowed(privilege, object))
        return SQLITE_OK;
    // The privilege is one of the four lower-case words above, so shifting each letter from 'a' to
    // 'A' is enough.
    std::string upper = privilege;
    for (char& c : upper)
        c = static_cast<char>(c - 'a' + 'A');
    session.m_denied = "The " + upper + " permission was denied on the object '" + object + "', database '" +
                       session.m_database + "', schema 'dbo'.";
    return SQLITE_DENY;
}

// Finds a procedure's body by name in any letter case. A verified entry is returned without a
// query; otherwise the catalog is read and the entry confirmed, replaced or dropped. The reference
// holds until the entry is erased, so callers must not keep it across calls.
SqliteSession::Body& SqliteSession::Procedure(const std::string& name) {
    const std::string key = engine::LowerAscii(name);
    auto found = m_procedures.find(key);
    if (found != m_procedures.end() && found->second.verified)
        return found->second;

    sqlite3_stmt* lookup =
        Internal(m_lookup, "SELECT params, body FROM vx_procedure WHERE name = ?1").Handle();
    sqlite3_bind_text(lookup, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(lookup);
    std::string params;
    std::string text;
    if (rc == SQLITE_ROW) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(lookup, 0));
        const auto* b = reinterpret_cast<const char*>(sqlite3_column_text(lookup, 1));
        params = p != nullptr ? p : "";
        text = b != nullptr ? b : "";
    }
    // The text is taken before the reset and used after it, so the shared look-up statement is
    // free again before anything throws.
    const std::string error = rc == SQLITE_ROW || rc == SQLITE_DONE ? std::string() : ErrorText();
    sqlite3_reset(lookup);
    sqlite3_clear_bindings(lookup);
    if (!error.empty())
        FailStatement(error);
    if (rc != SQLITE_ROW) {
        if (found != m_procedures.end())
            m_procedures.erase(found);
        FailStatement("Could not find stored procedure '" + name + "'.");
    }
    if (found != m_procedures.end()) {
        // Equal text keeps the prepared statements, so an unrelated change to the file costs one
        // catalog read and no new preparation.
        if (found->second.params == params && found->second.text == text) {
            found->second.verified = true;
            return found->second;
        }
        m_procedures.erase(found);
    }
    Body& body = m_procedures[key];
    body.name = name;
    body.params = params;
    body.text = text;
    body.declared = SplitNames(params);
    return body;
}

// Bodies are keyed by the exact text, so commands differing in a literal or a blank are separate
// entries. Filling the cache invalidates references given out before.
SqliteSession::Body& SqliteSession::TextCommand(const std::string& text) {
    auto found = m_texts.find(text);
    if (found != m_texts.end())
        return found->second;
    if (m_texts.size() >= kTextCacheLimit)
        m_texts.clear();
    Body& body = m_texts[text];
    body.text = text;
    return body;
}

// Prepares the next statement of the body and appends it to the steps; false means the text is
// used up. Going one at a time lets a statement use a table that an earlier one creates, since
// SQLite needs the table to exist at preparation.
bool SqliteSession::PrepareNext(Body& body, bool procedure) {
    while (body.next < body.text.size()) {
        if (IsOnlyBlankOrComment(std::string_view(body.text).substr(body.next))) {
            body.next = body.text.size();
            break;
        }
        Step step;
        std::size_t used = 0;
        m_denied.clear();
        m_sawControl = false;
        const int rc = step.statement.Prepare(m_db, std::string_view(body.text).substr(body.next), &used);
        // SQLite itself says little more than "not authorized", so the reason Authorize left is
        // preferred.
        if (rc != SQLITE_OK)
            FailStatement((rc & 0xFF) == SQLITE_AUTH && !m_denied.empty() ? m_denied : ErrorText());
        body.next += used;
        if (!step.statement)
            continue; // a comment
        sqlite3_stmt* handle = step.statement.Handle();
        // SQLite reports statements such as COMMIT and SAVEPOINT as read-only, so transaction
        // control is recorded separately from writing.
        step.writes = sqlite3_stmt_readonly(handle) == 0;
        step.control = m_sawControl;
        const int count = sqlite3_bind_parameter_count(handle);
        for (int j = 1; j <= count; ++j) {
            if (!procedure) {
                // Markers are numbered through the whole text: if the first statement has two and
                // the second one, they take values 0, 1 and 2.
                step.sources.push_back(body.markers++);
                continue;
            }
            const char* marker = sqlite3_bind_parameter_name(handle, j);
            std::string name = marker != nullptr ? marker : "?";
            if (!name.empty() && (name[0] == '@' || name[0] == ':' || name[0] == '$'))
                name.erase(0, 1);
            // A procedure's markers are matched by name, so with "id, day" declared, @day takes
            // value 1 wherever it stands. An unnamed marker was given the name "?" and ends in the
            // error below.
            std::size_t index = 0;
            while (index < body.declared.size() && !engine::EqualsNoCase(body.declared[index], name))
                ++index;
            if (index == body.declared.size())
                FailStatement("Must declare the scalar variable \"@" + name + "\".");
            step.sources.push_back(index);
        }
        body.steps.push_back(std::move(step));
        return true;
    }
    body.complete = true;
    return false;
}

// Opens a transaction for one call, or a savepoint when one is open already, as inside a write
// unit. A failed call then undoes its own changes and leaves the outer transaction in place.
void SqliteSession::BeginAtomic(bool write) {
    FlagGuard trusted(m_trusted, true);
    // Autocommit is on exactly when no transaction is open. The answer is stacked for EndAtomic,
    // which by then could not tell the two cases apart.
    m_ownTransaction.push_back(sqlite3_get_autocommit(m_db) != 0);
    // A transaction that reads first and writes later cannot wait for another writer: once
    // another connection has written since its read began it fails at once ("database is
    // locked"). One that may write takes the write lock at its start, where the busy timeout
    // applies.
    if (m_ownTransaction.back() && write)
        RunInternal(Internal(m_beginWrite, "BEGIN IMMEDIATE"));
    else if (m_ownTransaction.back())
        RunInternal(Internal(m_begin, "BEGIN"));
    else
        RunInternal(Internal(m_savepoint, "SAVEPOINT vx_call"));
}

// Ends what the latest BeginAtomic opened. The savepoints share one name, and SQLite takes the
// most recent of that name, so nested calls unwind in order.
void SqliteSession::EndAtomic(bool commit) {
    FlagGuard trusted(m_trusted, true);
    const bool own = m_ownTransaction.back();
    m_ownTransaction.pop_back();
    if (commit) {
        SqliteStatement& end = own ? Internal(m_commit, "COMMIT") : Internal(m_release, "RELEASE vx_call");
        if (sqlite3_step(end.Handle()) == SQLITE_DONE) {
            sqlite3_reset(end.Handle());
            return;
        }
        // Copied before the rollback, whose own statements would overwrite the connection's error
        // text.
        const std::string message = ErrorText();
        sqlite3_reset(end.Handle());
        // The call below pops an entry again, so this one is put back for it.
        m_ownTransaction.push_back(own);
        EndAtomic(false);
        FailStatement(message);
    }
    if (own) {
        if (sqlite3_get_autocommit(m_db) == 0) { // an error may have rolled back already
            sqlite3_step(Internal(m_rollback, "ROLLBACK").Handle());
            sqlite3_reset(m_rollback.Handle());
        }
        return;
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint standing, so it has to be released
    // as well.
    sqlite3_step(Internal(m_rollbackTo, "ROLLBACK TO vx_call").Handle());
    sqlite3_reset(m_rollbackTo.Handle());
    sqlite3_step(Internal(m_release, "RELEASE vx_call").Handle());
    sqlite3_reset(m_release.Handle());
}

// Runs the statements in order and returns the rows of the last one that has columns: a SELECT
// followed by an UPDATE gives the SELECT's rows. The result is null when no statement had columns.
std::shared_ptr<const engine::ResultRows>
SqliteSession::Run(Body& body, const std::vector<engine::BoundValue>& params, bool procedure) {
    std::shared_ptr<engine::ResultRows> last;
    for (std::size_t i = 0;; ++i) {
        if (i == body.steps.size() && (body.complete || !PrepareNext(body, procedure)))
            break;
        // Taken anew on each pass, because appending a step in PrepareNext may move the others.
        Step& step = body.steps[i];
        sqlite3_stmt* handle = step.statement.Handle();
        if (m_snapshot && (step.writes || step.control)) {
            // Never made a writing transaction behind the caller's back: the snapshot reads only.
            FailStatement((procedure ? "The procedure '" + body.name + "'" : std::string("The statement")) +
                          " would write to the database or change its transaction, which is refused while "
                          "the session reads under a read snapshot. Nothing was written.");
        }
        if (m_writeUnit && step.control) {
            // The unit's transaction is the unit's to end.
            FailStatement("The statement would begin or end a transaction, which is refused inside a write "
                          "unit.");
        }
        // Sources count from 0 and SQLite's parameters from 1, hence the j + 1 below.
        for (std::size_t j = 0; j < step.sources.size(); ++j) {
            const std::size_t source = step.sources[j];
            // Text commands alone can get here, as CallableProcedure has compared the counts for
            // procedures. Two values for three markers fail at source 2, after earlier statements
            // have already run; surplus values are ignored.
            if (source >= params.size()) {
                sqlite3_clear_bindings(handle);
                FailStatement("COUNT field incorrect or syntax error: the statement has more parameter "
                              "markers than bound parameters.");
            }
            const engine::Value& value = params[source].value;
            const int index = static_cast<int>(j + 1);
            switch (value.kind) {
            case engine::Value::Kind::Null:
                sqlite3_bind_null(handle, index);
                break;
            case engine::Value::Kind::Integer:
                sqlite3_bind_int64(handle, index, value.integer);
                break;
            case engine::Value::Kind::Double:
            case engine::Value::Kind::Real:
                sqlite3_bind_double(handle, index, value.number);
                break;
            case engine::Value::Kind::Text:
                // Bound without a copy: params outlives the steps below, and the bindings are
                // cleared before this method returns or throws.
                sqlite3_bind_text(handle, index, value.text.data(), static_cast<int>(value.text.size()),
                                  SQLITE_STATIC);
                break;
            }
        }
        const int columns = sqlite3_column_count(handle);
        std::shared_ptr<engine::ResultRows> rows;
        if (columns > 0) {
            rows = step.rows.Take();
            rows->columns.resize(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                const char* name = sqlite3_column_name(handle, c);
                rows->columns[static_cast<std::size_t>(c)] = name != nullptr ? name : "";
            }
        }
        int rc;
        while ((rc = sqlite3_step(handle)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                ReadCell(handle, c, rows->NextCell());
        }
        if (rows) {
            rows->Finish();
            step.rows.Done(rows);
        }
        if (rc != SQLITE_DONE) {
            // Copied first, since later calls on the connection may replace the error text.
            const std::string message = ErrorText();
            sqlite3_reset(handle);
            sqlite3_clear_bindings(handle);
            FailStatement(message);
        }
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
        if (rows)
            last = std::move(rows);
    }
    // Known once the whole text is prepared, which takes one run to the end. Execute then starts a
    // procedure that only reads with a plain BEGIN, where its first call had taken the write lock.
    if (body.complete && !body.writesKnown) {
        body.writes = false;
        for (const Step& step : body.steps)
            body.writes = body.writes || sqlite3_stmt_readonly(step.statement.Handle()) == 0;
        body.writesKnown = true;
    }
    return last;
}

// Procedures run with the session's trust, so the login needs the right to execute them but none
// on the tables they use. Text commands are judged by the login's own rights, statement by
// statement.
std::shared_ptr<const engine::ResultRows>
SqliteSession::Execute(engine::CommandKind kind, const std::string& text,
                       const std::vector<engine::BoundValue>& params, std::vector<ProviderError>& errors) {
    m_errors = &errors;
    FlagGuard trusted(m_trusted, true);
    if (kind == engine::CommandKind::StoredProcedure) {
        // Under a read snapshot the call is already inside one read of the file, which sees no
        // change by anyone (its own writes are refused): no transaction and no version check.
        if (m_snapshot)
            return Run(CallableProcedure(text, params.size()), params, true);
        // The whole call is one transaction: the version check, the catalog look-up and
        // the body share one read of the file. It takes the write lock at once unless the
        // procedure is known to only read.
        const auto known = m_procedures.find(engine::LowerAscii(text));
        BeginAtomic(known == m_procedures.end() || !known->second.writesKnown || known->second.writes);
        std::shared_ptr<const engine::ResultRows> rows;
        try {
            NoteDataVersion();
            rows = Run(CallableProcedure(text, params.size()), params, true);
        } catch (const ComError&) {
            // Undoes what the call has written so far; earlier work in an enclosing transaction
            // stays.
            EndAtomic(false);
            throw;
        }
        EndAtomic(true);
        return rows;
    }
    // A text command runs its statements as they come, on every run alike, as a server runs a
    // batch: it may begin and end transactions itself (not under a read snapshot).
    if (!m_snapshot)
        NoteDataVersion();
    Body& body = TextCommand(text);
    // The trust ends here, after NoteDataVersion, whose catalog reads need it and which may change
    // m_owner. The guard puts the old value back on return.
    m_trusted = m_owner;
    return Run(body, params, false);
}

// Checks in order that the procedure exists, that the login may execute it and that the number of
// arguments fits, before any statement of the body runs.
SqliteSession::Body& SqliteSession::CallableProcedure(const std::string& name, std::size_t parameters) {
    Body& body = Procedure(name);
    if (!m_owner && !Allowed("execute", name)) {
        FailStatement("The EXECUTE permission was denied on the object '" + name + "', database '" +
                      m_database + "', schema 'dbo'.");
    }
    if (parameters > body.declared.size())
        FailStatement("Procedure or function " + name + " has too many arguments specified.");
    // Arguments are matched by position, so their count is the index of the first one missing: two
    // given for three declared names the third.
    if (parameters < body.declared.size()) {
        FailStatement("Procedure or function '" + name + "' expects parameter '@" +
                      body.declared[parameters] + "', which was not supplied.");
    }
    return body;
}

// Tells whether the login could call the procedure, without running it or checking arguments. A
// missing procedure or right gives false; an error of the engine throws.
bool SqliteSession::OffersProcedure(const std::string& name, std::vector<ProviderError>& errors) {
    m_errors = &errors;
    FlagGuard trusted(m_trusted, true);
    // As a call would find it: in one read of the file with the rights of that read.
    const bool own = !m_snapshot;
    if (own)
        BeginAtomic(false);
    bool found = false;
    try {
        if (own)
            NoteDataVersion();
        // Read directly and not through Procedure, which throws for a missing name.
        sqlite3_stmt* lookup =
            Internal(m_lookup, "SELECT params, body FROM vx_procedure WHERE name = ?1").Handle();
        sqlite3_bind_text(lookup, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(lookup);
        const std::string error = rc == SQLITE_ROW || rc == SQLITE_DONE ? std::string() : ErrorText();
        sqlite3_reset(lookup);
        sqlite3_clear_bindings(lookup);
        if (!error.empty())
            FailStatement(error);
        found = rc == SQLITE_ROW && Allowed("execute", name);
    } catch (const ComError&) {
        if (own)
            EndAtomic(false);
        throw;
    }
    if (own)
        EndAtomic(true);
    return found;
}

// Makes the calls up to EndSnapshot read one unchanging state of the file. One snapshot at a time:
// m_snapshotOwn holds a single answer, not a stack as m_ownTransaction does.
bool SqliteSession::BeginSnapshot(std::vector<ProviderError>& errors) {
    m_errors = &errors;
    FlagGuard trusted(m_trusted, true);
    // Inside a transaction a text command began, the reads share it already; only writes are
    // refused while the snapshot lasts, and that transaction stays the command's to end.
    m_snapshotOwn = sqlite3_get_autocommit(m_db) != 0;
    if (m_snapshotOwn)
        RunInternal(Internal(m_begin, "BEGIN"));
    // Set before the first read, so that EndSnapshot can undo both the flag and the transaction if
    // that read fails.
    m_snapshot = true;
    try {
        NoteDataVersion(); // its read takes the snapshot now, and sees what changed before it
    } catch (const ComError&) {
        EndSnapshot();
        throw;
    }
    return true;
}

void SqliteSession::EndSnapshot() noexcept {
    m_snapshot = false;
    if (!m_snapshotOwn)
        return;
    m_snapshotOwn = false;
    if (sqlite3_get_autocommit(m_db) != 0)
        return; // an error of the engine ended it already
    // Nothing was written: a rollback ends the read and cannot fail for want of a lock.
    FlagGuard trusted(m_trusted, true);
    // Prepared here and not through Internal, which reports failure by throwing; an exception
    // leaving a noexcept method would end the program.
    if (!m_rollback && m_rollback.Prepare(m_db, "ROLLBACK") != SQLITE_OK) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    sqlite3_step(m_rollback.Handle());
    sqlite3_reset(m_rollback.Handle());
}

// Opens a transaction around the calls up to EndWrite. Procedures called meanwhile find it open
// and use savepoints, so one that fails does not undo the unit's earlier work.
void SqliteSession::BeginWrite(std::vector<ProviderError>& errors) {
    m_errors = &errors;
    FlagGuard trusted(m_trusted, true);
    if (sqlite3_get_autocommit(m_db) == 0)
        FailStatement("A write unit cannot begin inside a transaction that the session's commands began.");
    // The write lock from the start: a unit that read first and wrote later could fail at its
    // first write once another connection had written meanwhile.
    RunInternal(Internal(m_beginWrite, "BEGIN IMMEDIATE"));
    // Set after BEGIN has succeeded, so a failed start does not leave later statements refused.
    m_writeUnit = true;
}

// Ends the unit either way: the flag falls first, and a commit that fails is rolled back before
// the error is thrown, so the connection is ready for other work.
void SqliteSession::EndWrite(bool commit, std::vector<ProviderError>& errors) {
    m_errors = &errors;
    FlagGuard trusted(m_trusted, true);
    m_writeUnit = false;
    if (commit && sqlite3_get_autocommit(m_db) == 0) {
        if (sqlite3_step(Internal(m_commit, "COMMIT").Handle()) == SQLITE_DONE) {
            sqlite3_reset(m_commit.Handle());
            return;
        }
        const std::string message = ErrorText();
        sqlite3_reset(m_commit.Handle());
        // Some commit failures, such as a busy file, leave the transaction open, while others have
        // rolled it back already.
        if (sqlite3_get_autocommit(m_db) == 0) {
            sqlite3_step(Internal(m_rollback, "ROLLBACK").Handle());
            sqlite3_reset(m_rollback.Handle());
        }
        FailStatement(message);
    }
    // Reached when an engine error had closed the transaction earlier. Returning normally would
    // let the caller believe the changes were saved.
    if (commit)
        FailStatement("The write unit's transaction had ended before its commit; nothing of it was saved.");
    if (sqlite3_get_autocommit(m_db) == 0) { // an error of the engine may have ended it already
        sqlite3_step(Internal(m_rollback, "ROLLBACK").Handle());
        sqlite3_reset(m_rollback.Handle());
    }
}

// Returns a session that is already signed in. A missing file or a refused login throws ComError,
// with the same error added to the list.
std::unique_ptr<engine::Backend> OpenSqliteSession(const std::string& folder, const std::string& user,
                                                   const std::string& password, const std::string& database,
                                                   std::vector<ProviderError>& errors) {
    return std::make_unique<SqliteSession>(folder, user, password, database, errors);
}

} // namespace vellumox::sqlite
