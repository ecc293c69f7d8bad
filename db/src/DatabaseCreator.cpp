#include "History.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <novarel_db/AccessStatements.h>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DoveSession.h>
#include <novarel_db/SqlSources.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vellumox/Embedded.h>
#include <vellumox/Session.h>

namespace fs = std::filesystem;

namespace novarel::db {

namespace {

const char* const kDatabaseFile = "Dove.sqlite";

// The rights of vizeruvo in the embedded engine, besides EXECUTE on every procedure: the
// reads and the delete of the program's text statements.
// The engine's rights are per table: DELETE ... WHERE PEId = n reads PEHistory, so the
// role may read it too (on PostgreSQL only its key column).
const struct {
    const char* privilege;
    const char* table;
} kTableRights[] = {
    {"SELECT", "grants2"}, {"SELECT", "pers"}, {"DELETE", "PEHistory"}, {"SELECT", "PEHistory"}};

void InstallEmbedded(DoveSession& db, bool history) {
    db.Begin();
    for (const std::string& statement : SplitSqlScript(EmbeddedSchemaSql()))
        db.Run(statement);
    for (const ProcedureSource& procedure : ParseProcedureSource(EmbeddedProceduresSql())) {
        std::string params;
        for (const std::string& param : procedure.params)
            params += (params.empty() ? "" : ",") + param;
        db.Run("INSERT INTO vx_procedure (name, params, body) VALUES (?, ?, ?)",
               {SqlValue::Text(procedure.name), SqlValue::Text(params), SqlValue::Text(procedure.body)});
        db.Run("INSERT INTO vx_right (role, privilege, object) VALUES ('vizeruvo', 'EXECUTE', ?)",
               {SqlValue::Text(procedure.name)});
    }
    for (const auto& right : kTableRights)
        db.Run("INSERT INTO vx_right (role, privilege, object) VALUES ('vizeruvo', ?, ?)",
               {SqlValue::Text(right.privilege), SqlValue::Text(right.table)});
    if (history)
        InstallEmbeddedHistory(db);
    db.Commit();
}

// Makes the folder and its missing parents readable by this account only (an existing folder
// keeps its permissions): the database holds personal data and password hashes.
void MakePrivateFolders(const fs::path& folder, std::error_code& error) {
    error.clear();
    fs::path path;
    for (const auto& part : folder.lexically_normal()) {
        path /= part;
        struct stat info {};
        if (part.empty() || ::stat(path.c_str(), &info) == 0)
            continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            error.assign(errno, std::generic_category());
            return;
        }
    }
}

std::string RandomSuffix() {
    std::random_device device;
    return std::to_string(::getpid()) + "-" + std::to_string(device());
}

} // namespace

void DatabaseCreator::CreateEmbedded(const std::string& folder, const std::string& admin,
                                     const std::string& password, bool history) {
    if (folder.empty())
        throw DoveError("no folder given");
    if (admin.empty() || password.empty())
        throw DoveError("the administrator needs a name and a password");
    std::error_code error;
    const fs::path target = fs::absolute(fs::path(folder), error);
    if (error)
        throw DoveError("bad folder " + folder + ": " + error.message());
    const fs::path file = target / kDatabaseFile;
    if (fs::exists(file, error))
        throw DoveError(target.string() + " already holds a Dove database (" + file.string() + ")");
    if (fs::exists(target, error) && !fs::is_directory(target, error))
        throw DoveError(target.string() + " is not a folder");
    const bool madeFolder = !fs::exists(target, error);
    MakePrivateFolders(target, error);
    if (error)
        throw DoveError("cannot make the folder " + target.string() + ": " + error.message());

    // Built in a folder of its own beside the final file, so that a failure anywhere leaves
    // no Dove.sqlite behind and a running program never opens a half-made one.
    const fs::path work = target / (".Dove-creating-" + RandomSuffix());
    auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        if (madeFolder)
            fs::remove(target, ignored); // only when still empty
    };
    try {
        try {
            vellumox::CreateEmbeddedDatabase(work.string(), admin, password);
        } catch (const vellumox::ComError& e) {
            throw DoveError("cannot create the database file in " + target.string() + ": " +
                            e.ErrorMessage() + " " + e.Description());
        }
        {
            DoveSession db;
            db.SignIn(work.string(), admin, password, "Dove", "cannot open the new database");
            InstallEmbedded(db, history);
        }
        // link() fails when the name exists, so a database made meanwhile is never replaced.
        const fs::path built = work / kDatabaseFile;
        if (::link(built.c_str(), file.c_str()) != 0) {
            const int code = errno;
            throw DoveError(code == EEXIST
                                ? target.string() + " already holds a Dove database"
                                : "cannot put the database in place: " + std::string(std::strerror(code)));
        }
        fs::remove_all(work, error);
    } catch (...) {
        cleanUp();
        throw;
    }
}

namespace {

// A server session that also knows how to undo what the creation made.
struct PgCreation {
    const PostgresCreateOptions& options;
    const PgRoles roles;
    const std::string admin; // the login name as the server keeps it
    DoveSession server;
    bool madeDatabase = false, madeAdmin = false;
    std::vector<std::string> madeRoles;

    explicit PgCreation(const PostgresCreateOptions& o)
        : options(o), roles(PgRolesFor(o.database)), admin(PgLoginName(o.admin)), server(o.driver) {}

    bool RoleExists(const std::string& name) {
        return server.Exists("SELECT 1 AS found FROM pg_catalog.pg_roles WHERE rolname = ?",
                             {SqlValue::Text(name)});
    }

    void MakeRole(const std::string& name, const std::string& attributes) {
        server.Run("CREATE ROLE " + QuotePgIdentifier(name) + " " + attributes);
        madeRoles.push_back(name);
    }

    // Roles named after a database that no longer exists are what a dropped database left
    // behind; their members must not reach a new database of the same name.
    void DropLeftOverRoles() {
        for (const std::string* name : {&roles.access, &roles.users, &roles.owner}) {
            if (!RoleExists(*name))
                continue;
            try {
                server.Run("DROP ROLE " + QuotePgIdentifier(*name));
            } catch (const DoveError& e) {
                throw DoveError("the server has a role " + *name + " left from an earlier database " +
                                options.database + " that cannot be removed; remove it first:\n" + e.what());
            }
        }
    }

    void Undo() {
        // Best effort: each step on its own, so one failure does not keep the rest.
        auto attempt = [this](const std::string& sql) {
            try {
                server.Run(sql);
            } catch (const DoveError&) {
            }
        };
        if (madeDatabase)
            attempt("DROP DATABASE IF EXISTS " + QuotePgIdentifier(options.database) + " WITH (FORCE)");
        if (madeAdmin)
            attempt("DROP ROLE IF EXISTS " + QuotePgIdentifier(admin));
        for (auto role = madeRoles.rbegin(); role != madeRoles.rend(); ++role)
            attempt("DROP ROLE IF EXISTS " + QuotePgIdentifier(*role));
    }
};

} // namespace

void DatabaseCreator::CreatePostgres(const PostgresCreateOptions& options) {
    if (options.server.empty())
        throw DoveError("no server given");
    if (options.admin.empty() || options.adminPassword.empty())
        throw DoveError("the administrator needs a name and a password");
    if (options.database.empty() || options.database.size() > kMaxPgDatabaseName)
        throw DoveError("a database name needs 1 to " + std::to_string(kMaxPgDatabaseName) + " bytes");
    PgCreation creation(options);
    DoveSession& server = creation.server;
    server.SignIn(options.server, options.superuser, options.superuserPassword, "postgres",
                  "cannot sign in to " + options.server + " as " + options.superuser);
    Dbms dbms;
    if (!DbmsFor(vellumox::EngineOf(server.Session()), vellumox::DbmsName(server.Session()), dbms) ||
        dbms != Dbms::PostgreSql)
        throw DoveError(options.server + " is not a PostgreSQL server (" +
                        vellumox::DbmsName(server.Session()) + ")");
    if (server.Exists("SELECT 1 AS found FROM pg_catalog.pg_database WHERE datname = ?",
                      {SqlValue::Text(options.database)}))
        throw DoveError(options.server + " already holds a database " + options.database);
    if (creation.RoleExists(creation.admin))
        throw DoveError("the server has a role named " + creation.admin +
                        " already; choose another administrator name");
    const PgRoles& roles = creation.roles;
    try {
        creation.DropLeftOverRoles();
        creation.MakeRole(roles.owner, "NOLOGIN");
        creation.MakeRole(roles.users, "NOLOGIN");
        // The only role that may make roles; it can be used only through its one function.
        creation.MakeRole(roles.access, "NOLOGIN CREATEROLE");
        server.Run("GRANT " + QuotePgIdentifier(roles.users) + " TO " + QuotePgIdentifier(roles.access) +
                   " WITH ADMIN OPTION");
        const std::string database = QuotePgIdentifier(options.database);
        server.Run("CREATE DATABASE " + database + " OWNER " + QuotePgIdentifier(roles.owner) +
                   " ENCODING 'UTF8' TEMPLATE template0");
        creation.madeDatabase = true;
        server.Run("REVOKE ALL ON DATABASE " + database + " FROM PUBLIC");
        server.Run("GRANT CONNECT ON DATABASE " + database + " TO " + QuotePgIdentifier(roles.users));
        {
            DoveSession dove(options.driver);
            dove.SignIn(options.server, options.superuser, options.superuserPassword, options.database,
                        "cannot open the new database");
            // The ODBC driver commits each statement by itself (autocommit), so this is not
            // one transaction; an error is undone by dropping what was made (see Undo).
            // Objects belong to the owner role, not to the superuser, so the procedures run
            // with the owner's rights only.
            dove.Run("SET ROLE " + QuotePgIdentifier(roles.owner));
            for (std::string_view script : {PostgresSchemaSql(), PostgresDatesSql(), PostgresProceduresSql(),
                                            PostgresReadsSql(), PostgresAccessSql()})
                for (const std::string& statement : SplitSqlScript(script))
                    dove.Run(statement);
            // After the rights: the export log's reader is the administrators' alone.
            if (options.history)
                InstallPostgresHistory(dove);
            dove.Run("RESET ROLE");
            dove.Run("CREATE SCHEMA dove_access AUTHORIZATION " + QuotePgIdentifier(roles.access));
            dove.Run("SET ROLE " + QuotePgIdentifier(roles.access));
            for (const std::string& statement : SplitSqlScript(PostgresAccessFunctionSql()))
                dove.Run(statement);
            dove.Run("RESET ROLE");
            // The administrator: a login made by the access function like every other, and a
            // member of the owner role, which gives the data and that function, nothing else.
            dove.Run("SELECT dove_access.give_access(?, ?)",
                     {SqlValue::Text(creation.admin), SqlValue::Text(options.adminPassword)});
            creation.madeAdmin = true;
            dove.Run("GRANT " + QuotePgIdentifier(roles.owner) + " TO " + QuotePgIdentifier(creation.admin));
        }
    } catch (...) {
        creation.Undo();
        throw;
    }
}

void DatabaseCreator::UpgradePostgres(const PostgresUpgradeOptions& options) {
    if (options.server.empty())
        throw DoveError("no server given");
    DoveSession dove(options.driver);
    dove.SignIn(options.server, options.user, options.password, options.database,
                "cannot sign in to " + options.database + " on " + options.server + " as " + options.user);
    Dbms dbms;
    if (!DbmsFor(vellumox::EngineOf(dove.Session()), vellumox::DbmsName(dove.Session()), dbms) ||
        dbms != Dbms::PostgreSql)
        throw DoveError(options.server + " is not a PostgreSQL server (" +
                        vellumox::DbmsName(dove.Session()) + ")");
    const PgRoles roles = PgRolesFor(options.database);
    try {
        dove.Run("SET ROLE " + QuotePgIdentifier(roles.owner));
    } catch (const DoveError&) {
        throw DoveError(options.user + " is no administrator of " + options.database + " (not a member of " +
                        roles.owner + ")");
    }
    // One transaction: the reader, the reads of many rows and the history are replaced whole or not
    // at all.
    dove.Begin();
    try {
        for (std::string_view script : {PostgresDatesSql(), PostgresReadsSql()})
            for (const std::string& statement : SplitSqlScript(script))
                dove.Run(statement);
        InstallPostgresHistory(dove);
        dove.Commit();
    } catch (...) {
        dove.Rollback();
        throw;
    }
    dove.Run("RESET ROLE");
}

std::vector<std::string> DatabaseCreator::UpgradeEmbedded(const EmbeddedUpgradeOptions& options) {
    if (options.folder.empty())
        throw DoveError("no folder given");
    const fs::path file = fs::absolute(fs::path(options.folder)) / kDatabaseFile;
    std::error_code error;
    if (!fs::exists(file, error))
        throw DoveError(fs::absolute(fs::path(options.folder)).string() + " holds no Dove database");
    DoveSession dove;
    dove.SignIn(file.parent_path().string(), options.user, options.password, "Dove",
                "cannot sign in to " + file.string() + " as " + options.user);
    // The catalog is readable by the members of db_owner only.
    try {
        dove.Run("SELECT count(*) AS n FROM vx_procedure");
    } catch (const DoveError&) {
        throw DoveError(options.user + " is no administrator of " + file.string() +
                        " (not a member of db_owner)");
    }
    // Nothing written when nothing is missing: the file stays as it is.
    dove.Begin();
    try {
        std::vector<std::string> made = InstallEmbeddedHistory(dove);
        if (made.empty())
            dove.Rollback();
        else
            dove.Commit();
        return made;
    } catch (...) {
        dove.Rollback();
        throw;
    }
}

} // namespace novarel::db
