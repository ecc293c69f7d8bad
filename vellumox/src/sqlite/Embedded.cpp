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

[[noreturn]] void Fail(const std::string& message) {
    throw ComError(kConnectFailed, kSource, message);
}

// Makes the folder and any missing parent, each readable by this account only: the file
// holds research subjects' personal data and the password hashes.
void MakePrivateFolders(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    std::filesystem::path path;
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

void CreateEmbeddedDatabase(const std::string& folder, const std::string& adminUser,
                            const std::string& adminPassword) {
    namespace fs = std::filesystem;
    if (adminUser.empty())
        Fail("The administrator needs a login name.");
    std::error_code error;
    MakePrivateFolders(folder, error);
    if (error)
        Fail("Cannot make the folder " + folder + ": " + error.message());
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
    std::string failure;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failure = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    } else {
        char hash[crypto_pwhash_STRBYTES];
        sqlite3_stmt* insert = nullptr;
        // Write-ahead logging: a read costs no file lock and header re-read, and readers
        // and the one writer do not block each other.
        const std::string sql = std::string("PRAGMA journal_mode = WAL; BEGIN;") + kCatalog;
        char* message = nullptr;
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
        sqlite3_finalize(insert);
        sodium_memzero(hash, sizeof hash);
    }
    sqlite3_close(db);
    if (!failure.empty()) {
        fs::remove(file, error);
        Fail("Cannot make the database " + file.string() + ": " + failure);
    }
}

} // namespace vellumox
