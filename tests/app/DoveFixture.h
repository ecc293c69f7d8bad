// Small Dove databases for the program's tests, made by novarel-db's library and filled through the
// program's own procedures, so that the same fixture works on every engine.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <vellumox/MyADO.h>

namespace fixture {

struct Dove {
    std::string server; // what the login dialog's server field gets
    std::string user;
    std::string password;
    std::unique_ptr<QTemporaryDir> folder; // embedded engine only
};

// A new embedded database in a temporary folder, with an administrator login.
Dove MakeEmbedded();
// A new database on the throwaway PostgreSQL server of the test run.
Dove MakePostgres();

// An administrator session on the fixture's database.
void SignIn(MyADO& ado, const Dove& dove);

struct ProjectSpec {
    float cc;
    int status = 0;
    QString pi = "Smith, Anna";
    QString title = "A study";
    QString grantNo = "R01 HL000001";
    QString start = "7/1/2009";
};
// Writes a grant and a project through the procedures; returns the project id.
std::int32_t AddProject(MyADO& ado, const ProjectSpec& project);
void AddApproval(MyADO& ado, std::int32_t projectId, int type, const QString& idNo, const QString& date,
                 const QString& name = {}, const QString& review = "Full");
std::int32_t AddPerson(MyADO& ado, const QString& last, const QString& first, const QString& user);
void AddEffort(MyADO& ado, std::int32_t projectId, std::int32_t persId, const QString& last,
               const QString& ptime, const QString& position);

// Runs one statement as the administrator (fixture set-up and checks only); returns the column
// named "v" of the first row as text, empty when there is none.
QString Query(MyADO& ado, const std::string& sql);

// Writes a grant of its own (no project) through uspWriteNewGrant; returns its id.
std::int32_t AddGrant(MyADO& ado, const QString& grantNo, int status, const QString& yrFunded,
                      const QString& source, const QString& title = {});

} // namespace fixture
