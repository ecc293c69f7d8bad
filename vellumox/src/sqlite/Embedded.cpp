/*
 * Creates the embedded SQLite database with its catalog tables and first administrator, copies a
 * database in use to a backup file, and checks a database file for damage. The three functions
 * share no state, and each works on a connection of its own. Creating and backing up both claim a
 * new file readable by this account alone before SQLite opens it, and remove that file when a
 * later step fails. Failures leave as ComError through Fail, while the check returns what it finds
 * inside the file as a list of messages.
 */
#include "sqlite/SqliteFunctions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vellumox/Embedded.h>
#include <vellumox/Session.h>

namespace vellumox {

namespace {

constexpr const char* kSource = "vellumox.CreateEmbeddedDatabase";

// Run after BEGIN and followed by the first login's rows and COMMIT, so the tables and the
// administrator are saved together. The NOCASE columns let names match in either letter case.
// Deleting a login removes its role rows on connections that have turned foreign_keys on, a
// setting SQLite keeps per connection.
constexpr const char* kCatalog = R"sql(
CREATE TABLE vx_procedure(
  name   TEXT PRIMARY KEY COLLATE NOCASE,
  params TEXT NOT NULL DEFAULT '',
  body   TEXT NOT NULL
);
CREATE TABLE vx_login(name TEXT PRIMARY KEY COLLATE NOCASE, hash TEXT NOT NULL);
CREATE TABLE vx_role_member(role TEXT NOT NULL COLLATE NOCASE,
                            login TEXT NOT NULL COLLATE NOCASE REFERENCES vx_login(name) ON DELETE CASCADE,
                            PRIMARY KEY(role, login));
CREATE TABLE vx_right(role TEXT NOT NULL COLLATE NOCASE, privilege TEXT NOT NULL,
                      object TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY(role, privilege, object));
)sql";

// Does not return, so descriptors and raw handles have to be closed before the call.
[[noreturn]] void Fail(const std::string& message) {
    throw ComError(kConnectFailed, kSource, message);
}

// Makes the folder and any missing parent, each readable by this account only: the file
// holds research subjects' personal data and the password hashes.
void MakePrivateFolders(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    std::filesystem::path path;
    // Works downwards, since mkdir makes one level at a time. "/data/dove/" is taken as "/",
    // "data", "dove" and an empty part from the trailing slash, which is skipped. A folder that
    // another process makes between stat and mkdir gives EEXIST and counts as made.
    for (const auto& part : folder.lexically_normal()) {
        path /= part;
        struct stat info {};
        if (part.empty() || ::stat(path.c_str(), &info) == 0)
            continue; // an existing folder keeps the permissions it has
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            error.assign(errno, std::generic_category());
            return;
        }
    }
}

} // namespace

// Throws when the file exists already or a step fails. Once the file is claimed, a failure removes
// it again, so that a leftover does not stop the next attempt; folders already made stay.
void CreateEmbeddedDatabase(const std::string& folder, const std::string& adminUser,
                            const std::string& adminPassword) {
    namespace fs = std::filesystem;
    if (adminUser.empty())
        Fail("The administrator needs a login name.");
    std::error_code error;
    MakePrivateFolders(folder, error);
    if (error)
        Fail("Cannot make the folder " + folder + ": " + error.message());
    // The same name a session falls back to when it is given no usable database name.
    const fs::path file = fs::path(folder) / "Dove.sqlite";

    // Claim the name first, so an existing database is never touched.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            Fail("The database " + file.string() + " exists already.");
        Fail("Cannot make the database " + file.string() + ": " + std::strerror(errno));
    }
    ::close(fd);

    sqlite3* db = nullptr;
    // Failures are collected here rather than thrown at once, because the statement, the
    // connection and the file have to be released first.
    std::string failure;
    // No SQLITE_OPEN_CREATE is needed: the empty file made above is a valid empty database and
    // keeps its 0600 mode. A failed open can still give a handle, which holds the message and must
    // be closed.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failure = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    } else {
        char hash[crypto_pwhash_STRBYTES];
        sqlite3_stmt* insert = nullptr;
        // Write-ahead logging: a read costs no file lock and header re-read, and readers
        // and the one writer do not block each other.
        const std::string sql = std::string("PRAGMA journal_mode = WAL; BEGIN;") + kCatalog;
        char* message = nullptr;
        // The journal mode is set before BEGIN because SQLite cannot switch to write-ahead logging
        // inside a transaction. The transaction then stays open through the branches below until
        // COMMIT.
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            failure = message != nullptr ? message : "cannot create the catalog";
        } else if (!sqlite::HashPassword(adminPassword.data(), adminPassword.size(), hash)) {
            failure = "cannot hash the password";
        } else if (sqlite3_prepare_v2(db, "INSERT INTO vx_login(name, hash) VALUES (?1, ?2);", -1, &insert,
                                      nullptr) != SQLITE_OK ||
                   sqlite3_bind_text(insert, 1, adminUser.data(), static_cast<int>(adminUser.size()),
                                     SQLITE_STATIC) != SQLITE_OK ||
                   sqlite3_bind_text(insert, 2, hash, -1, SQLITE_STATIC) != SQLITE_OK ||
                   sqlite3_step(insert) != SQLITE_DONE) {
            failure = sqlite3_errmsg(db);
        } else {
            // Membership of db_owner makes this login the administrator: a member's session skips
            // the rights checks. The variable is reused, so the first statement is finalized
            // before the second is prepared.
            sqlite3_finalize(insert);
            insert = nullptr;
            if (sqlite3_prepare_v2(db, "INSERT INTO vx_role_member(role, login) VALUES ('db_owner', ?1);", -1,
                                   &insert, nullptr) != SQLITE_OK ||
                sqlite3_bind_text(insert, 1, adminUser.data(), static_cast<int>(adminUser.size()),
                                  SQLITE_STATIC) != SQLITE_OK ||
                sqlite3_step(insert) != SQLITE_DONE ||
                sqlite3_exec(db, "COMMIT;", nullptr, nullptr, &message) != SQLITE_OK) {
                failure = sqlite3_errmsg(db);
            }
        }
        sqlite3_free(message);
        // This has to precede the close, which fails with SQLITE_BUSY while a statement remains.
        // Null is accepted, so it does not matter which branch was taken.
        sqlite3_finalize(insert);
        // A plain memset of a buffer about to leave scope could be optimized away.
        sodium_memzero(hash, sizeof hash);
    }
    // Closing rolls back a transaction that a failure left open.
    sqlite3_close(db);
    if (!failure.empty()) {
        fs::remove(file, error);
        Fail("Cannot make the database " + file.string() + ": " + failure);
    }
}

namespace {

// Closes the connection on every path.
struct Database {
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close_v2(db); }
    std::string Error() const { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }
};

} // namespace

// The copy grows under a temporary name and is renamed last, so an earlier backup at the target
// stays whole until the new one is complete.
void BackupEmbeddedDatabase(const std::string& folder, const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path file = fs::path(folder) / "Dove.sqlite";
    Database source;
    if (!fs::exists(file) ||
        sqlite3_open_v2(file.c_str(), &source.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        Fail("Cannot open the database " + file.string() + (source.db ? ": " + source.Error() : "."));
    sqlite3_busy_timeout(source.db, 10000);

    const fs::path whole(target);
    // Kept beside the target because rename replaces a file in one step only within one file
    // system.
    const fs::path part = whole.string() + ".part";
    std::error_code ignored;
    fs::remove(part, ignored); // what an interrupted backup left
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("Cannot write " + part.string() + ": " + std::strerror(errno));
    ::close(fd);
    std::string failure;
    {
        // The inner scope closes the copy before it is flushed and renamed, so SQLite writes
        // nothing to it after the fsync.
        Database copy;
        if (sqlite3_open_v2(part.c_str(), &copy.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            failure = copy.Error();
        } else if (sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", source.db, "main")) {
            int rc = SQLITE_OK;
            // All pages in one step, from one read snapshot: with the write-ahead log the other
            // sessions' writers go on meanwhile. A copy made a few pages at a time starts over
            // whenever another connection writes, and a busy writer could keep it from ending.
            while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_OK || rc == SQLITE_BUSY ||
                   rc == SQLITE_LOCKED)
                if (rc != SQLITE_OK)
                    sqlite3_sleep(10);
            // Finishing leaves the backup's error on the destination connection, which is why the
            // message is read from copy and not from source.
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                failure = copy.Error();
            // One file, without the write-ahead log beside it.
            else if (sqlite3_exec(copy.db, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr) !=
                     SQLITE_OK)
                failure = copy.Error();
        } else {
            failure = copy.Error();
        }
    }
    if (failure.empty()) {
        // The flush comes before the rename; otherwise a power cut could leave the target name on
        // a file whose pages never reached the disk.
        const int sync = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
        if (sync < 0 || ::fsync(sync) != 0)
            failure = std::string("cannot flush the copy: ") + std::strerror(errno);
        if (sync >= 0)
            ::close(sync);
    }
    if (failure.empty() && ::rename(part.c_str(), whole.c_str()) != 0)
        failure = std::string("cannot rename the copy: ") + std::strerror(errno);
    if (!failure.empty()) {
        fs::remove(part, ignored);
        Fail("The backup to " + whole.string() + " failed: " + failure);
    }
}

// An empty list means that neither check reported anything. A file that cannot be opened throws,
// but one that is no database becomes a finding, since SQLite reads the header at the first
// statement and not at the open.
std::vector<std::string> CheckEmbeddedFile(const std::string& file) {
    Database db;
    if (!std::filesystem::exists(file) ||
        sqlite3_open_v2(file.c_str(), &db.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        Fail("Cannot open " + file + (db.db ? ": " + db.Error() : "."));
    std::vector<std::string> findings;
    // Runs one statement and hands each row to the callback. The result tells whether the
    // statement ran to its end, not whether its rows reported damage.
    const auto run = [&](const char* sql, auto&& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db.db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            findings.push_back("The file is not a readable database: " + db.Error());
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) {
            findings.push_back("The check stopped: " + db.Error());
            return false;
        }
        return true;
    };
    const auto text = [](sqlite3_stmt* s, int column) {
        const unsigned char* value = sqlite3_column_text(s, column);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    // A sound file gives the single row "ok", a damaged one a row for each problem. The second
    // check is skipped when this one could not finish, but not when it merely reported problems.
    if (!run("PRAGMA integrity_check;", [&](sqlite3_stmt* s) {
            if (text(s, 0) != "ok")
                findings.push_back(text(s, 0));
        }))
        return findings;
    // The integrity check does not cover foreign keys. The columns are child table, rowid and
    // parent table: vx_role_member, 7, vx_login becomes "Row 7 of table vx_role_member refers to a
    // missing row of table vx_login."
    run("PRAGMA foreign_key_check;", [&](sqlite3_stmt* s) {
        findings.push_back("Row " + text(s, 1) + " of table " + text(s, 0) +
                           " refers to a missing row of table " + text(s, 2) + ".");
    });
    return findings;
}

} // namespace vellumox
