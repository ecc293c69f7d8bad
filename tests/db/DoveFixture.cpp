/*
 * Sets up one throwaway Dove database per object and removes it again. The constructor either
 * creates an embedded database in a temporary folder or, on a PostgreSQL cluster, a database and
 * administrator with unique names. Both paths leave the server text, database name and
 * administrator in the members, and SignIn passes the first two to each new session.
 */
#include "DoveFixture.h"

#include <novarel_db/DatabaseCreator.h>

namespace novarel::test {

std::string EngineName(db::Dbms dbms) {
    switch (dbms) {
    case db::Dbms::Embedded:
        return "Embedded";
    case db::Dbms::PostgreSql:
        return "PostgreSql";
    case db::Dbms::SqlServer:
        return "SqlServer";
    }
    return "Unknown";
}

void CollectReports(MyADO& session, std::vector<std::string>& reports, const std::string& driver) {
    vellumox::Options options;
    options.odbcDriver = driver;
    // The reporter keeps a reference to the vector, so the vector must outlive the session's use
    // of it.
    options.reporter = [&reports](const std::string& text) { reports.push_back(text); };
    vellumox::SetOptions(session, options);
}

DoveDatabase::DoveDatabase(db::Dbms dbms) : m_dbms(dbms), m_admin(UniqueName("dove_admin")) {
    if (dbms == db::Dbms::Embedded) {
        m_folder = std::make_unique<TempDir>("dove-contract");
        m_server = m_folder->String();
        db::DatabaseCreator::CreateEmbedded(m_server, m_admin, m_adminPassword);
        return;
    }
    m_cluster = ReadPgCluster();
    m_server = m_cluster.ServerText();
    m_database = UniqueName("dove");
    db::PostgresCreateOptions options;
    options.server = m_server;
    options.superuser = m_cluster.superuser;
    options.superuserPassword = m_cluster.password;
    options.admin = m_admin;
    options.adminPassword = m_adminPassword;
    options.database = m_database;
    db::DatabaseCreator::CreatePostgres(options);
}

DoveDatabase::~DoveDatabase() {
    if (m_dbms != db::Dbms::PostgreSql)
        return;
    try {
        const db::PgRoles roles = db::PgRolesFor(m_database);
        // The database goes first, because PostgreSQL refuses to drop a role that still owns
        // objects in it. FORCE disconnects sessions that are still open.
        RunPgSql(m_cluster, "DROP DATABASE IF EXISTS " + PgIdentifier(m_database) +
                                " WITH (FORCE); DROP ROLE IF EXISTS " + PgIdentifier(m_admin) + ", " +
                                PgIdentifier(roles.access) + ", " + PgIdentifier(roles.users) + ", " +
                                PgIdentifier(roles.owner) + ";");
    } catch (const std::exception&) {
    }
}

std::unique_ptr<MyADO> DoveDatabase::SignIn(const std::string& user, const std::string& password,
                                            std::vector<std::string>* reports) const {
    auto session = std::make_unique<MyADO>();
    // The reporter is set before connecting, so errors from a failed sign-in are collected too.
    if (reports)
        CollectReports(*session, *reports, "PostgreSQL Unicode");
    if (session->SetDataSource(m_server, user, password, m_database) != 1)
        return nullptr;
    return session;
}

} // namespace novarel::test
