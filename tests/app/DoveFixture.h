// Small Dove databases for the program's tests, made by novarel-db's library and filled through the
// program's own procedures, so that the same fixture works on every engine.
#pragma once

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <vellumox/MyADO.h>

namespace novarel::test {
struct PgCluster;
}

namespace fixture {

struct Dove {
    std::string server; // what the login dialog's server field gets
    std::string user;
    std::string password;
    std::unique_ptr<QTemporaryDir> folder; // embedded engine only
};

// A new embedded database in a temporary folder, with an administrator login. Without `history`
// it is made as before the change history and the export log (an older database, or one like an
// existing SQL Server Dove that has neither).
Dove MakeEmbedded(bool history = true);
// A new database on the throwaway PostgreSQL server of the test run, or on the cluster given.
Dove MakePostgres(bool history = true);
Dove MakePostgres(const novarel::test::PgCluster& cluster, bool history = true);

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

// The person's first effort row on the project (uspLoadPEbyPersId); -1 when there is none.
std::int32_t EffortId(MyADO& ado, std::int32_t persId, std::int32_t projectId);
// Changes an effort row through uspUpdatePE, which keeps its old percent and position in the
// effort history (ending the day before the new start).
void ChangeEffort(MyADO& ado, std::int32_t peId, std::int32_t projectId, std::int32_t persId,
                  const QString& last, const QString& ptime, const QString& position, const QString& start);
// Ends an effort row through uspDeletePE: the row moves to the effort history.
void EndEffort(MyADO& ado, std::int32_t peId);

} // namespace fixture

// Subjects, release requests and releases: no procedure of the program writes them (the office's
// other tools do), so the administrator inserts them with plain statements, values bound.
namespace fixture {

struct SubjectSpec {
    QString last = "Doe";
    QString first = "Jane";
    QString parent;
    QString birth = "2001-02-03"; // year-month-day; empty: none
    QString address = "12 Oak St";
    QString city = "Omaha";
    QString state = "NE";
    int zip = 68101;
    QString phone1 = "402-555-0100";
    QString phone1Type = "Home";
    QString phone2;
    QString phone2Type;
    QString email = "jane@example.org";
    QString sex = "F";
    QString contact = "Phone";
};

// One subject; returns its id.
std::int32_t AddSubject(MyADO& ado, const SubjectSpec& subject);
// `count` made-up subjects in one statement ("Last<n>", "First<n>", Zip 68000 + n, ...); returns
// their ids in order.
std::vector<std::int32_t> AddSubjects(MyADO& ado, int count);
// A release of the project on `date` (year-month-day) holding the subjects; returns its id.
std::int32_t AddRelease(MyADO& ado, std::int32_t projectId, const QString& title, const QString& date,
                        const std::vector<std::int32_t>& subjectIds);
// A release request of the project on `date` (year-month-day) for `subjects` subjects.
void AddRequest(MyADO& ado, std::int32_t projectId, const QString& title, const QString& date, int subjects);

// Writes a grant of its own (no project) through uspWriteNewGrant; returns its id.
std::int32_t AddGrant(MyADO& ado, const QString& grantNo, int status, const QString& yrFunded,
                      const QString& source, const QString& title = {});

} // namespace fixture

// Logins: what giving a new person access changed, read as the administrator.
namespace fixture {

// Every login of the fixture's database as "name:roles" (the roles it is a member of, comma
// separated). On PostgreSQL the logins are the server's roles, shared by its databases.
std::set<std::string> Logins(MyADO& admin, const Dove& dove);
// Drops logins a test made on the PostgreSQL server (the fixture's database is dropped anyway).
void DropPostgresLogins(const std::vector<std::string>& names);
// Gives `name` a login of the program's users (not an administrator), as the staff record does;
// returns how it signs in (no folder of its own). On PostgreSQL drop it with DropPostgresLogins.
Dove AddProgramUser(MyADO& admin, const Dove& dove, const std::string& name);

// A person with these training dates, written as the staff dialog writes them; returns the id.
std::int32_t AddTrainedPerson(MyADO& ado, const QString& last, const QString& first, const QString& citi,
                              const QString& review, const QString& nih = "06/01/2009");

} // namespace fixture

// What a procedure receives, seen from inside the database (embedded engine only).
namespace fixture {

// From now on every call of the procedure also writes the values it received into the table
// sent_<procedure>: one row per call, in call order, one column per parameter, named as declared.
// The procedure goes on doing its own work.
void RecordCalls(MyADO& admin, const std::string& procedure);

// Fills the fixture database (either engine) with the demo program's data: `projects` projects
// dated around today (or the day given), as `novarel-db demo` makes them.
void FillDemo(const Dove& dove, int projects);
void FillDemo(const Dove& dove, int projects, QDate today);

} // namespace fixture
