/*
 * Makes throwaway Dove databases, embedded or PostgreSQL, and fills them with test data. A test
 * takes a Dove from MakeEmbedded or MakePostgres, opens a session with SignIn and hands that
 * session to the writers, whose returned ids feed later calls: a project id and a person id go
 * into AddEffort, and EffortId finds the row again. The session's parameter list is shared state,
 * so the writers clear it around their calls; a value left behind would join the next statement. A
 * database call that fails on the session throws through Check, which stops the set-up at once.
 */
#include "DoveFixture.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <novarel_db/AccessStatements.h>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <stdexcept>
#include <vellumox/Session.h>

namespace fixture {
namespace {
const char* kAdmin = "admin";
// Contains a semicolon and a closing brace, which both have a meaning in an ODBC connection
// string, so a sign-in over ODBC depends on their being quoted.
const char* kPassword = "s3cret;pw}";

// Turns the session's zero-for-failure result into an exception. Where parameters are bound, many
// callers keep the result, call RemoveParams and only then call Check, so that a throw does not
// leave old values on the session.
void Check(int ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("fixture: ") + what + " failed");
}
} // namespace

// The folder comes first because its path is the server text. The returned Dove owns it, and
// QTemporaryDir deletes it on destruction, so the Dove must outlive the sessions on its database.
// A non-null folder is also how Logins, AddProgramUser and FillDemo recognise the embedded engine.
Dove MakeEmbedded(bool history) {
    Dove dove;
    dove.folder = std::make_unique<QTemporaryDir>();
    dove.server = dove.folder->path().toStdString();
    dove.user = kAdmin;
    dove.password = kPassword;
    novarel::db::DatabaseCreator::CreateEmbedded(dove.server, dove.user, dove.password, history);
    return dove;
}

Dove MakePostgres(bool history) {
    return MakePostgres(novarel::test::ReadPgCluster(), history);
}

// FORCE disconnects sessions still open on the old database, so a Dove from an earlier call can no
// longer be used after this one. The folder stays null, which marks the result as PostgreSQL for
// the functions that test it.
Dove MakePostgres(const novarel::test::PgCluster& cluster, bool history) {
    // One Dove per run of this test binary: the server has one database of that name.
    novarel::test::RunPgSql(cluster, "DROP DATABASE IF EXISTS \"Dove\" WITH (FORCE)");
    Dove dove;
    dove.server = cluster.ServerText();
    // Roles belong to the whole PostgreSQL server and survive the DROP DATABASE above, so a fixed
    // administrator name could collide with one left by an earlier call.
    dove.user = novarel::test::UniqueName("admin");
    dove.password = kPassword;
    novarel::db::PostgresCreateOptions options;
    options.server = dove.server;
    options.superuser = cluster.superuser;
    options.superuserPassword = cluster.password;
    options.admin = dove.user;
    options.adminPassword = dove.password;
    options.history = history;
    novarel::db::DatabaseCreator::CreatePostgres(options);
    return dove;
}

// The options are set before SetDataSource because that call makes the connection. They are set
// for both engines; the database name matches the one MakePostgres drops and DropPostgresLogins
// connects to.
void SignIn(MyADO& ado, const Dove& dove) {
    vellumox::Options options;
    options.odbcDriver = "PostgreSQL Unicode";
    vellumox::SetOptions(ado, options);
    Check(ado.SetDataSource(dove.server, dove.user, dove.password, "Dove"), "sign-in");
}

// Runs three procedures in turn: the grant is written first because the project needs its id, then
// the project, then a lookup for the project's id. Fields without a counterpart in ProjectSpec get
// fixed values, so tests may rely on, for example, a Tdir of 250000 and an end of 6/30/2014.
std::int32_t AddProject(MyADO& ado, const ProjectSpec& project) {
    ado.RemoveParams();
    ado.BindIntParam("@GrantId", -1);
    ado.BindStringParam("@GrantNo", project.grantNo.toStdString());
    ado.BindStringParam("@YrFunded", "2009");
    ado.BindStringParam("@GrantTitle", "");
    ado.BindStringParam("@Source", "NIH");
    ado.BindIntParam("@Status", 0);
    ado.BindIntParam("@ProjectId", -1);
    Check(ado.RunStoredProcedure("uspWriteNewGrant"), "uspWriteNewGrant");
    // The id has to be read here, while the grant's result is still the current one; the project
    // call below binds it as @GrantId.
    const std::int32_t grantId = ado.GetIntField("GrantId");
    ado.RemoveParams();

    ado.BindIntParam("@ProjectId", -1);
    ado.BindIntParam("@GrantId", grantId);
    ado.BindFloatParam("@Cost", project.cc);
    ado.BindIntParam("@Status", project.status);
    ado.BindStringParam("@PiName", project.pi.toStdString());
    ado.BindStringParam("@ProjectTitle", project.title.toStdString());
    ado.BindStringParam("@ProjStart", project.start.toStdString());
    ado.BindStringParam("@ProjEnd", "6/30/2014");
    ado.BindFloatParam("@Tdir", 250000.0f);
    ado.BindStringParam("@CYStart", "7/1/2010");
    ado.BindStringParam("@CYEnd", "6/30/2011");
    ado.BindFloatParam("@CDir", 50000.0f);
    ado.BindStringParam("@Desc", "Fixture project");
    ado.BindStringParam("@Overlap", "");
    ado.BindIntParam("@HS", 1);
    ado.BindIntParam("@Animals", 0);
    ado.BindStringParam("@Priority", "150");
    ado.BindStringParam("@Percentile", "12.5");
    ado.BindStringParam("@IRB", "FWA 2958");
    ado.BindStringParam("@IACUC", "A7162-05");
    ado.BindStringParam("@GrantNo", project.grantNo.toStdString());
    ado.BindStringParam("@YrFunded", "2009");
    ado.BindStringParam("@GrantTitle", "");
    ado.BindStringParam("@Source", "NIH");
    ado.BindFloatParam("@TFA", -999.0f);
    ado.BindFloatParam("@DRFA", -999.0f);
    ado.BindStringParam("@Datesub", "2/5/2009");
    Check(ado.RunStoredProcedure("uspWriteNewProject"), "uspWriteNewProject");
    ado.RemoveParams();
    // The cost value is the lookup's sole key, so give each project in a database its own cc. With
    // two projects on one cc, the id returned here could belong to either.
    ado.BindFloatParam("@Cost", project.cc);
    Check(ado.RunStoredProcedure("uspGetProjectId"), "uspGetProjectId");
    const std::int32_t projectId = ado.GetIntField("ProjectId");
    ado.RemoveParams();
    return projectId;
}

// Binds without clearing first, so it expects an empty parameter list, which the other writers
// leave behind when they succeed.
void AddApproval(MyADO& ado, std::int32_t projectId, int type, const QString& idNo, const QString& date,
                 const QString& name, const QString& review) {
    ado.BindIntParam("@projectid", projectId);
    ado.BindIntParam("@type", type);
    // Type 0 gets the text AddProject writes as @IRB; any other type gets the one it writes as
    // @IACUC.
    ado.BindStringParam("@assurance", type == 0 ? "FWA 2958" : "A7162-05");
    ado.BindStringParam("@IdNo", idNo.toStdString());
    ado.BindStringParam("@Approval", date.toStdString());
    ado.BindStringParam("@name", name.toStdString());
    ado.BindStringParam("@review", review.toStdString());
    const int ok = ado.RunStoredProcedure("uspWriteNewCert");
    ado.RemoveParams();
    Check(ok, "uspWriteNewCert");
}

// Writes the person, then finds the id by user name. Both calls lower the name's case in the same
// way, so "ASmith" is stored and looked up as "asmith". User names must differ within a database,
// since the lookup has nothing else to go by.
std::int32_t AddPerson(MyADO& ado, const QString& last, const QString& first, const QString& user) {
    ado.BindIntParam("@PersId", -1);
    ado.BindStringParam("@Last", last.toStdString());
    ado.BindStringParam("@First", first.toStdString());
    ado.BindStringParam("@Full", QStringLiteral("%1, %2").arg(last, first).toStdString());
    ado.BindStringParam("@User", user.toLower().toStdString());
    ado.BindStringParam("@Citi", "3/1/2010");
    ado.BindStringParam("@Nih", "01/01/1901");
    ado.BindIntParam("@status", 0);
    ado.BindStringParam("@Other", "");
    ado.BindStringParam("@Review", "3/1/2011");
    const int ok = ado.RunStoredProcedure("uspWriteNewPers");
    ado.RemoveParams();
    Check(ok, "uspWriteNewPers");
    ado.BindStringParam("@name", user.toLower().toStdString());
    Check(ado.RunStoredProcedure("uspLoadPersbyUsername"), "uspLoadPersbyUsername");
    const std::int32_t id = ado.GetIntField("PersId");
    ado.RemoveParams();
    return id;
}

// The start is fixed at 7/1/2009 and the new row's id is not returned. A test that goes on to
// change or end the row gets the id from EffortId; ChangeEffort takes a start date of its own.
void AddEffort(MyADO& ado, std::int32_t projectId, std::int32_t persId, const QString& last,
               const QString& ptime, const QString& position) {
    ado.BindIntParam("@GrantId", -1);
    ado.BindIntParam("@ProjectId", projectId);
    ado.BindIntParam("@PersId", persId);
    ado.BindStringParam("@LastName", last.toStdString());
    ado.BindStringParam("@PTime", ptime.toStdString());
    ado.BindStringParam("@PPosition", position.toStdString());
    ado.BindStringParam("@Start", "7/1/2009");
    ado.BindStringParam("@Finish", "1/1/1900");
    ado.BindIntParam("@PeId", -1);
    const int ok = ado.RunStoredProcedure("uspWriteNewPE");
    ado.RemoveParams();
    Check(ok, "uspWriteNewPE");
}

// Clears the parameters first, so the SQL cannot contain placeholders. A failing statement throws
// with its own text in the message, before the try block; the catch covers just the reading of a
// result, so an INSERT or CREATE gives an empty string.
QString Query(MyADO& ado, const std::string& sql) {
    ado.RemoveParams();
    Check(ado.RunTextQuery(sql), sql.c_str());
    QString first;
    try {
        if (ado.IsEOF() == 0 && ado.m_pRecordset) {
            first = QString::fromStdString(ado.GetStringField("v"));
        }
    } catch (const vellumox::ComError&) {
        // a statement without rows
    }
    return first;
}

std::int32_t EffortId(MyADO& ado, std::int32_t persId, std::int32_t projectId) {
    ado.BindIntParam("@PersId", persId);
    const int ok = ado.RunStoredProcedure("uspLoadPEbyPersId");
    std::int32_t id = -1;
    // Testing ok first keeps the loop off the result of a failed call. A match sets id, which ends
    // the loop, so with several rows on one project the first one counts. Check waits until the
    // parameters are cleared.
    for (; ok && id < 0 && ado.IsEOF() == 0; ado.MoveNext())
        if (ado.GetIntField("ProjectId") == projectId)
            id = ado.GetIntField("PEId");
    ado.RemoveParams();
    Check(ok, "uspLoadPEbyPersId");
    return id;
}

// Binds the same parameters as AddEffort, but with a real @PeId and the caller's start date. The
// id normally comes from EffortId.
void ChangeEffort(MyADO& ado, std::int32_t peId, std::int32_t projectId, std::int32_t persId,
                  const QString& last, const QString& ptime, const QString& position, const QString& start) {
    ado.BindIntParam("@GrantId", -1);
    ado.BindIntParam("@ProjectId", projectId);
    ado.BindIntParam("@PersId", persId);
    ado.BindStringParam("@LastName", last.toStdString());
    ado.BindStringParam("@PTime", ptime.toStdString());
    ado.BindStringParam("@PPosition", position.toStdString());
    ado.BindStringParam("@Start", start.toStdString());
    ado.BindStringParam("@Finish", "1/1/1900");
    ado.BindIntParam("@PeId", peId);
    const int ok = ado.RunStoredProcedure("uspUpdatePE");
    ado.RemoveParams();
    Check(ok, "uspUpdatePE");
}

void EndEffort(MyADO& ado, std::int32_t peId) {
    ado.BindIntParam("@PeId", peId);
    const int ok = ado.RunStoredProcedure("uspDeletePE");
    ado.RemoveParams();
    Check(ok, "uspDeletePE");
}

} // namespace fixture

namespace fixture {
namespace {
// Asks the session itself, because the helpers that use this receive a MyADO and no Dove whose
// folder they could test.
bool IsEmbedded(const MyADO& ado) {
    return vellumox::EngineOf(ado) == vellumox::Engine::Embedded;
}

// A date parameter: the embedded engine keeps year-month-day text, PostgreSQL a date.
std::string DateMarker(const MyADO& ado) {
    // An empty string becomes NULL on both engines, so a subject may have no birth date.
    // PostgreSQL needs the cast because NULLIF yields text, which it does not put into a date
    // column by itself. Either form holds exactly one placeholder, so the order of the bound
    // values stays the same.
    return IsEmbedded(ado) ? "NULLIF(?, '')" : "CAST(NULLIF(?, '') AS date)";
}

// Runs a statement with the values bound so far and returns the column "v" of every row.
std::vector<std::int32_t> RunBound(MyADO& ado, const std::string& sql) {
    // Uses up the bound values: they are cleared even when the statement fails, and Check throws
    // after that. AddRelease depends on this to start each batch with an empty list. A statement
    // without RETURNING gives an empty vector, not an error.
    const int ok = ado.RunTextQuery(sql);
    std::vector<std::int32_t> values;
    if (ok) {
        try {
            for (; ado.IsEOF() == 0; ado.MoveNext())
                values.push_back(ado.GetIntField("v"));
        } catch (const vellumox::ComError&) {
            // a statement without rows
        }
    }
    ado.RemoveParams();
    Check(ok, sql.c_str());
    return values;
}
} // namespace

// Placeholders are filled by position, which is why many values can share the name "@text". Seven
// texts, the zip and seven more texts make fifteen, in the order of the column list; a new column
// must be added at the same place in the list, the VALUES and the loops.
std::int32_t AddSubject(MyADO& ado, const SubjectSpec& s) {
    ado.RemoveParams();
    for (const QString* text : {&s.last, &s.first, &s.parent, &s.birth, &s.address, &s.city, &s.state})
        ado.BindStringParam("@text", text->toStdString());
    ado.BindIntParam("@Zip", s.zip);
    for (const QString* text :
         {&s.phone1, &s.phone1Type, &s.phone2, &s.phone2Type, &s.email, &s.sex, &s.contact})
        ado.BindStringParam("@text", text->toStdString());
    const auto ids =
        RunBound(ado, "INSERT INTO subjects (LastName, FirstName, Parent, Birth, Address, City, State, Zip, "
                      "Phone1, Phone1Type, Phone2, Phone2Type, Email, Sex, Contact) VALUES (?, ?, ?, " +
                          DateMarker(ado) + ", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING SubjectId AS v");
    // The size is checked before front(), which is undefined on an empty vector.
    Check(ids.size() == 1, "AddSubject");
    return ids.front();
}

// The recursive query counts from 1 to `count` inside the database, so one bound value makes all
// the rows: a count of 3 gives Last1 to Last3 with zips 68001 to 68003. The count must be at least
// 1, because the first row is made before the limit is tested and a count of 0 would fail the size
// check.
std::vector<std::int32_t> AddSubjects(MyADO& ado, int count) {
    ado.RemoveParams();
    ado.BindIntParam("@count", count);
    auto ids =
        RunBound(ado, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO subjects (LastName, FirstName, Address, City, State, Zip, Phone1, "
                      "Phone1Type, Email, Sex, Contact) "
                      "SELECT 'Last' || CAST(i AS text), 'First' || CAST(i AS text), "
                      "CAST(i AS text) || ' Elm St', 'Omaha', 'NE', 68000 + i, "
                      "'402-555-' || CAST(i AS text), 'Cell', 's' || CAST(i AS text) || '@example.org', "
                      "'M', 'Mail' FROM n RETURNING SubjectId AS v");
    // Ids grow in the order of insertion.
    std::sort(ids.begin(), ids.end());
    Check(static_cast<int>(ids.size()) == count, "AddSubjects");
    return ids;
}

// Inserts the release first, because its new id goes into every releasesubjects row. Without
// subjects the loop does not run and an empty release remains. There is no transaction here, so a
// batch that fails leaves the release and the earlier batches in place.
std::int32_t AddRelease(MyADO& ado, std::int32_t projectId, const QString& title, const QString& date,
                        const std::vector<std::int32_t>& subjectIds) {
    ado.RemoveParams();
    ado.BindIntParam("@ProjectId", projectId);
    ado.BindStringParam("@Title", title.toStdString());
    ado.BindStringParam("@Date", date.toStdString());
    const auto release = RunBound(ado, "INSERT INTO releases (ProjectId, Title, ReleaseDate) VALUES (?, ?, " +
                                           DateMarker(ado) + ") RETURNING ReleaseId AS v");
    Check(release.size() == 1, "AddRelease");
    // A hundred rows per statement.
    for (std::size_t first = 0; first < subjectIds.size(); first += 100) {
        // The last batch may be short: 250 subjects go in as 0 to 99, 100 to 199 and 200 to 249.
        const std::size_t last = std::min(subjectIds.size(), first + 100);
        std::string sql = "INSERT INTO releasesubjects (ReleaseId, SubjectId) VALUES ";
        for (std::size_t i = first; i < last; ++i) {
            // Each pass adds one pair of placeholders and binds exactly two values, release before
            // subject, so text and parameters stay in step. The first pair of a batch has no comma
            // before it.
            sql += i == first ? "(?, ?)" : ", (?, ?)";
            ado.BindIntParam("@ReleaseId", release.front());
            ado.BindIntParam("@SubjectId", subjectIds[i]);
        }
        RunBound(ado, sql);
    }
    return release.front();
}

void AddRequest(MyADO& ado, std::int32_t projectId, const QString& title, const QString& date, int subjects) {
    ado.RemoveParams();
    ado.BindIntParam("@ProjectId", projectId);
    ado.BindStringParam("@Title", title.toStdString());
    ado.BindStringParam("@Date", date.toStdString());
    ado.BindIntParam("@Subjects", subjects);
    RunBound(ado, "INSERT INTO releaserequests (ProjectId, Title, RequestDate, Subjects) VALUES (?, ?, " +
                      DateMarker(ado) + ", ?)");
}

// Makes the same call as the first step of AddProject, but with the caller's status, year, source
// and title where AddProject uses fixed values.
std::int32_t AddGrant(MyADO& ado, const QString& grantNo, int status, const QString& yrFunded,
                      const QString& source, const QString& title) {
    ado.RemoveParams();
    ado.BindIntParam("@GrantId", -1);
    ado.BindStringParam("@GrantNo", grantNo.toStdString());
    ado.BindStringParam("@YrFunded", yrFunded.toStdString());
    ado.BindStringParam("@GrantTitle", title.toStdString());
    ado.BindStringParam("@Source", source.toStdString());
    ado.BindIntParam("@Status", status);
    ado.BindIntParam("@ProjectId", -1);
    Check(ado.RunStoredProcedure("uspWriteNewGrant"), "uspWriteNewGrant");
    const std::int32_t grantId = ado.GetIntField("GrantId");
    ado.RemoveParams();
    return grantId;
}

} // namespace fixture

namespace fixture {

// Gives both engines' logins in one form, so a test can compare the sets taken before and after a
// change. A login without roles still appears, as its name and a bare colon, thanks to the LEFT
// JOIN and coalesce. On PostgreSQL the list comes from RunPgSql and the session is not used.
std::set<std::string> Logins(MyADO& admin, const Dove& dove) {
    std::set<std::string> logins;
    if (!dove.folder) {
        const std::string lines = novarel::test::RunPgSql(
            "SELECT r.rolname || ':' || coalesce(string_agg(m.roleid::regrole::text, ',' ORDER BY "
            "m.roleid::regrole::text), '') FROM pg_roles r LEFT JOIN pg_auth_members m ON m.member = r.oid "
            "GROUP BY r.rolname");
        std::size_t start = 0;
        while (start < lines.size()) {
            // find gives npos when the last line has no newline, and min turns that into the end
            // of the text. For "a:\nb:x\n" the first pass takes 0 to 2 and the second 3 to 6, then
            // start is 7 and the loop ends. Empty lines are skipped.
            const std::size_t end = std::min(lines.find('\n', start), lines.size());
            if (end > start)
                logins.insert(lines.substr(start, end - start));
            start = end + 1;
        }
        return logins;
    }
    admin.RemoveParams();
    Check(admin.RunTextQuery("SELECT l.name || ':' || coalesce((SELECT group_concat(role) FROM "
                             "vx_role_member m WHERE m.login = l.name), '') AS x FROM vx_login l"),
          "reading the logins");
    for (; admin.IsEOF() == 0; admin.MoveNext())
        logins.insert(admin.GetStringField("x"));
    return logins;
}

// The order matters: PostgreSQL refuses to drop a role that still owns objects or holds
// privileges. DROP OWNED works on the database it is connected to, hence the connection to Dove
// here, while the role itself can be dropped from another database.
void DropPostgresLogins(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        try {
            novarel::test::RunPgSql("DROP OWNED BY " + novarel::test::PgIdentifier(name) + " CASCADE",
                                    "Dove");
        } catch (const std::exception&) {
            // the database went first
        }
        // Has its own try block so that it runs even when DROP OWNED failed. An error here is
        // passed over too, and the loop goes on with the next name.
        try {
            novarel::test::RunPgSql("DROP ROLE IF EXISTS " + novarel::test::PgIdentifier(name));
        } catch (const std::exception&) {
        }
    }
}

// The access statements differ by engine, so the Dove must be the one the session is signed in to.
// They run in the order given, each with its own values bound, and the first failure throws.
Dove AddProgramUser(MyADO& admin, const Dove& dove, const std::string& name) {
    const std::string password = "pw of " + name;
    const auto dbms = dove.folder ? novarel::db::Dbms::Embedded : novarel::db::Dbms::PostgreSql;
    for (const auto& statement : novarel::db::AccessStatementsFor(dbms, name, password)) {
        admin.RemoveParams();
        for (const std::string& value : statement.values)
            admin.BindStringParam("@value", value);
        const int ok = admin.RunTextQuery(statement.text);
        admin.RemoveParams();
        Check(ok, "giving a program user access");
    }
    // On PostgreSQL the login is the name PgLoginName makes, not the plain one. The null folder
    // means the original Dove still owns the database and must stay alive. Use the result for
    // SignIn; Logins, AddProgramUser and FillDemo would take an embedded one for PostgreSQL.
    return {dove.server, dbms == novarel::db::Dbms::PostgreSql ? novarel::db::PgLoginName(name) : name,
            password, nullptr};
}

// Writes the person twice: AddPerson inserts with its fixed dates and finds the id, then
// uspUpdatePers puts the given dates in their place. The user name is the first initial plus the
// last name, so Anna Smith becomes "asmith"; two people who share both would also share the name
// AddPerson searches by.
std::int32_t AddTrainedPerson(MyADO& ado, const QString& last, const QString& first, const QString& citi,
                              const QString& review, const QString& nih) {
    const QString user = (first.left(1) + last).toLower();
    const std::int32_t id = AddPerson(ado, last, first, user);
    ado.BindIntParam("@PersId", id);
    ado.BindStringParam("@Last", last.toStdString());
    ado.BindStringParam("@First", first.toStdString());
    ado.BindStringParam("@Full", QStringLiteral("%1, %2").arg(last, first).toStdString());
    ado.BindStringParam("@User", user.toStdString());
    ado.BindStringParam("@Citi", citi.toStdString());
    ado.BindStringParam("@Nih", nih.toStdString());
    ado.BindIntParam("@status", 0);
    ado.BindStringParam("@Other", "");
    ado.BindStringParam("@Review", review.toStdString());
    const int ok = ado.RunStoredProcedure("uspUpdatePers");
    ado.RemoveParams();
    Check(ok, "uspUpdatePers");
    return id;
}

} // namespace fixture

namespace fixture {

// Rewrites the stored procedure text in vx_procedure, so it affects calls made after it returns.
// Use it once per procedure and database: a second call fails at CREATE TABLE because the sent_
// table already exists.
void RecordCalls(MyADO& admin, const std::string& procedure) {
    if (!IsEmbedded(admin))
        throw std::logic_error("RecordCalls works on the embedded engine only");
    const std::string where = " FROM vx_procedure WHERE name = '" + procedure + "'";
    const QString params = Query(admin, "SELECT params AS v" + where);
    const QString body = Query(admin, "SELECT body AS v" + where);
    // Query gives an empty string when no row matches, so an unknown procedure name shows up here
    // as an empty body.
    if (body.isEmpty())
        throw std::logic_error("no procedure " + procedure);
    QStringList names;
    // A declaration of "@A, @B" gives the column names A and B; the markers below put the "@" back
    // to refer to the received values.
    for (const QString& name : params.split(',', Qt::SkipEmptyParts))
        names << name.trimmed().remove('@');
    const QString table = "sent_" + QString::fromStdString(procedure);
    Query(admin, QStringLiteral("CREATE TABLE %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT, %2)")
                     .arg(table, names.join(", "))
                     .toStdString());
    QStringList markers;
    for (const QString& name : names)
        markers << "@" + name;
    // The insert goes before the body, so the values are stored before the procedure's own
    // statements run. All four texts go into one arg call, which replaces them together; chained
    // calls would also replace a "%1" that happened to stand in the body.
    const QString recorded = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);\n%4")
                                 .arg(table, names.join(", "), markers.join(", "), body);
    admin.RemoveParams();
    // Bound as values, so quotes inside the body need no escaping. Placeholders go by position:
    // the body first, then the name.
    admin.BindStringParam("@body", recorded.toStdString());
    admin.BindStringParam("@name", procedure);
    const int ok = admin.RunTextQuery("UPDATE vx_procedure SET body = ? WHERE name = ?");
    admin.RemoveParams();
    Check(ok, "recording the calls");
}

// Passes the current date on; a test whose expected results depend on dates should give a fixed
// day to the other overload.
void FillDemo(const Dove& dove, int projects) {
    const novarel::db::DemoDate today = novarel::db::DemoGenerator::Today();
    FillDemo(dove, projects, QDate(today.year, today.month, today.day));
}

// Opens a session of its own, because the generator works on a DoveSession and not on the MyADO
// the other helpers share. The folder test picks the SQL dialect, so pass the Dove that
// MakeEmbedded or MakePostgres returned.
void FillDemo(const Dove& dove, int projects, QDate today) {
    novarel::db::DoveSession session;
    session.SignIn(dove.server, dove.user, dove.password, "Dove", "demo data");
    novarel::db::DemoOptions options;
    options.projects = projects;
    options.today = {today.year(), today.month(), today.day()};
    novarel::db::DemoGenerator::Fill(
        session, dove.folder ? novarel::db::Dbms::Embedded : novarel::db::Dbms::PostgreSql, options);
}

} // namespace fixture
