// A fresh Dove database on either engine for one test, with a signed-in administrator
// session whose error reports are collected instead of shown.
#pragma once

#include "support/TestSupport.h"

#include <memory>
#include <novarel_db/AccessStatements.h>
#include <string>
#include <vector>
#include <vellumox/MyADO.h>

namespace novarel::test {

std::string EngineName(db::Dbms dbms);

class DoveDatabase {
public:
    explicit DoveDatabase(db::Dbms dbms);
    ~DoveDatabase();
    DoveDatabase(const DoveDatabase&) = delete;
    DoveDatabase& operator=(const DoveDatabase&) = delete;

    db::Dbms Dbms() const { return m_dbms; }
    // The server text and database name MyADO::SetDataSource takes.
    const std::string& Server() const { return m_server; }
    const std::string& Database() const { return m_database; }
    const std::string& Admin() const { return m_admin; }
    const std::string& AdminPassword() const { return m_adminPassword; }

    // A new session signed in as `user`; nullptr when signing in fails.
    std::unique_ptr<MyADO> SignIn(const std::string& user, const std::string& password,
                                  std::vector<std::string>* reports) const;

private:
    db::Dbms m_dbms;
    std::unique_ptr<TempDir> m_folder;
    std::string m_server, m_database = "Dove", m_admin, m_adminPassword = "s3cret 'pw'";
    PgCluster m_cluster;
};

// Sets a session's reporter to append to `reports`.
void CollectReports(MyADO& session, std::vector<std::string>& reports, const std::string& driver);

} // namespace novarel::test
