// The database contract, called exactly as the program calls it (names and order of the
// bound parameters, the getter of every column), on the embedded engine and on PostgreSQL.
#include "DoveFixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <variant>

using novarel::db::Dbms;

namespace {

// One bound parameter as the program binds it.
struct Param {
    std::string name;
    // The type held here decides which of the session's three bind calls is used, so a value must
    // be built with the type the program sends.
    std::variant<std::int32_t, std::string, float> value;
};
Param I(std::string name, std::int32_t v) {
    return {std::move(name), v};
}
Param S(std::string name, std::string v) {
    return {std::move(name), std::move(v)};
}
Param F(std::string name, float v) {
    return {std::move(name), v};
}

// Column written "Name:i", "Name:t" or "Name:f": the getter the program reads it with.
using Row = std::map<std::string, std::string>;

// Each test gets a new database, a signed-in session and the rows of MakeFixture, so a test may
// change or delete them without touching the next one.
class DoveContract : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        if (GetParam() == Dbms::PostgreSql && !novarel::test::HavePgCluster())
            GTEST_SKIP() << "no PostgreSQL cluster for this run";
        m_db = std::make_unique<novarel::test::DoveDatabase>(GetParam());
        m_session = m_db->SignIn(m_db->Admin(), m_db->AdminPassword(), &m_reports);
        // An assertion here ends SetUp before MakeFixture could use a missing session.
        ASSERT_TRUE(m_session) << Reports();
        MakeFixture();
    }

    std::string Reports() {
        std::string all;
        for (const auto& r : m_reports)
            all += r + "\n";
        return all;
    }

    // Binds in the order of the list and removes nothing. The caller must call RemoveParams, or
    // the parameters are still there at the next run.
    void Bind(const std::vector<Param>& params) {
        for (const Param& p : params) {
            if (auto* i = std::get_if<std::int32_t>(&p.value))
                m_session->BindIntParam(p.name, *i);
            else if (auto* s = std::get_if<std::string>(&p.value))
                m_session->BindStringParam(p.name, *s);
            else
                m_session->BindFloatParam(p.name, std::get<float>(p.value));
        }
    }

    // Reads every row with the getters of `columns`; floats as "%.2f".
    std::vector<Row> ReadRows(const std::vector<std::string>& columns) {
        std::vector<Row> rows;
        // Reads from the current row to the end and leaves the cursor there, so a result can be
        // read only once.
        while (!m_session->IsEOF()) {
            Row row;
            for (const std::string& column : columns) {
                // The last two characters are the colon and the type letter: "CC:f" gives the name
                // "CC" and the type 'f'.
                const std::string name = column.substr(0, column.size() - 2);
                const char type = column.back();
                if (type == 'i') {
                    row[name] = std::to_string(m_session->GetIntField(name));
                } else if (type == 'f') {
                    // Two decimals make floats comparable as text: 4711 becomes "4711.00" and -999
                    // becomes "-999.00". The largest float needs 39 digits before the point, so 64
                    // characters are enough.
                    char text[64];
                    std::snprintf(text, sizeof text, "%.2f",
                                  static_cast<double>(m_session->GetFloatField(name)));
                    row[name] = text;
                } else {
                    row[name] = m_session->GetStringField(name);
                }
            }
            rows.push_back(std::move(row));
            m_session->MoveNext();
        }
        return rows;
    }

    // Bind, run, read every row, remove the parameters: the program's calling convention.
    std::vector<Row> Call(const std::string& procedure, const std::vector<Param>& params,
                          const std::vector<std::string>& columns = {}) {
        // Cleared first, so the check for reports below sees only what this call produced.
        m_reports.clear();
        Bind(params);
        const int ok = m_session->RunStoredProcedure(procedure);
        std::vector<Row> rows;
        if (ok == 1 && !columns.empty())
            rows = ReadRows(columns);
        // Comes after the rows are read and before the checks, and it runs after a failed call
        // too, so the next call starts without parameters.
        m_session->RemoveParams();
        // A failure is recorded and the function still returns its rows. ASSERT cannot be used in
        // a function that returns a value, so callers check the size before they index.
        EXPECT_EQ(ok, 1) << procedure << " failed:\n" << Reports();
        EXPECT_TRUE(m_reports.empty()) << procedure << " reported:\n" << Reports();
        return rows;
    }

    // For calls that are expected to fail: gives back the result instead of checking it, and
    // throws away the reports so that they do not count against a later check.
    int TryCall(const std::string& procedure, const std::vector<Param>& params) {
        Bind(params);
        const int ok = m_session->RunStoredProcedure(procedure);
        m_session->RemoveParams();
        m_reports.clear();
        return ok;
    }

    // As Call, but for a plain SQL statement, whose question marks take the bound parameters in
    // order. It does not check that the reports are empty.
    std::vector<Row> Text(const std::string& sql, const std::vector<Param>& params,
                          const std::vector<std::string>& columns = {}) {
        m_reports.clear();
        Bind(params);
        const int ok = m_session->RunTextQuery(sql);
        std::vector<Row> rows;
        if (ok == 1 && !columns.empty())
            rows = ReadRows(columns);
        m_session->RemoveParams();
        EXPECT_EQ(ok, 1) << sql << "\n" << Reports();
        return rows;
    }

    // The 27 parameters of a project write, shared by uspWriteNewProject and uspUpdateProject.
    // Later tests read the fixed values back, so a change here changes what they must expect.
    static std::vector<Param> ProjectParams(std::int32_t projectId, std::int32_t grantId, float cost,
                                            std::int32_t status, const std::string& title,
                                            const std::string& start, float tdir) {
        // The dates use slashes, dashes and backslashes on purpose, since the stored form must be
        // the same for each. -999 stands for no amount and 1/1/1900 for no date.
        return {I("@ProjectId", projectId),
                I("@GrantId", grantId),
                F("@Cost", cost),
                I("@Status", status),
                S("@PiName", "Smith, Jane"),
                S("@ProjectTitle", title),
                S("@ProjStart", start),
                S("@ProjEnd", "6\\30\\2012"),
                F("@Tdir", tdir),
                S("@CYStart", "7-1-2009"),
                S("@CYEnd", "6/30/2010"),
                F("@CDir", 125000.5f),
                S("@Desc", "NO DESCRIPTION"),
                S("@Overlap", "None"),
                I("@HS", 1),
                I("@Animals", 0),
                S("@Priority", "150"),
                S("@Percentile", "12.5"),
                S("@IRB", "FWA 2958"),
                S("@IACUC", "A7162-05"),
                S("@GrantNo", "R01 CA123456"),
                S("@YrFunded", "03"),
                S("@GrantTitle", ""),
                S("@Source", "NIH/NCI"),
                F("@TFA", -999.0f),
                F("@DRFA", 300000.0f),
                S("@Datesub", "1/1/1900")};
    }

    // The program's save of a new project: new grant, project, its id.
    std::int32_t SaveNewProject(float cost, std::int32_t status, const std::string& title,
                                std::int32_t& grantId) {
        // Starts from an empty parameter list, whatever ran before on this session.
        m_session->RemoveParams();
        const auto grant = Call("uspWriteNewGrant",
                                {I("@GrantId", -1), S("@GrantNo", "R01 CA123456"), S("@YrFunded", "03"),
                                 S("@GrantTitle", "Grant of " + title), S("@Source", "NIH/NCI"),
                                 I("@Status", 0), I("@ProjectId", -1)},
                                {"GrantId:i"});
        EXPECT_EQ(grant.size(), 1u);
        // Without a row the id becomes -1, because std::stoi would throw on missing text and hide
        // the failure already recorded.
        grantId = grant.empty() ? -1 : std::stoi(grant[0].at("GrantId"));
        Call("uspWriteNewProject", ProjectParams(-1, grantId, cost, status, title, "7/1/2009", 1500000.0f));
        // The write itself gives no id that is read here, so the project is found again by its
        // cost center. Each saved project therefore needs a cost of its own.
        const auto id = Call("uspGetProjectId", {F("@Cost", cost)}, {"ProjectId:i"});
        EXPECT_EQ(id.size(), 1u);
        return id.empty() ? -1 : std::stoi(id[0].at("ProjectId"));
    }

    // Type 0 is an IRB approval and type 1 an IACUC approval. The last argument lets the same
    // seven parameters go to uspUpdateCert instead.
    void WriteCert(std::int32_t projectId, std::int32_t type, const std::string& assurance,
                   const std::string& idNo, const std::string& date, const std::string& name,
                   const std::string& review, const std::string& procedure = "uspWriteNewCert") {
        Call(procedure, {I("@projectid", projectId), I("@type", type), S("@assurance", assurance),
                         S("@IdNo", idNo), S("@Approval", date), S("@name", name), S("@review", review)});
    }

    std::int32_t WritePerson(const std::string& last, const std::string& first, const std::string& user,
                             std::int32_t status) {
        Call("uspWriteNewPers",
             {I("@PersId", 0), S("@Last", last), S("@First", first), S("@Full", last + ", " + first),
              S("@User", user), S("@Citi", "01/01/1901"), S("@Nih", "3/4/2008"), I("@status", status),
              S("@Other", "HIPAA"), S("@Review", "")});
        std::string lower;
        // User names are stored in small letters, so JSmith is looked up as jsmith. The cast
        // matters because std::tolower is undefined for negative char values.
        for (char c : user)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto rows = Call("uspLoadPersbyUsername", {S("@name", lower)}, {"PersId:i"});
        return rows.empty() ? -1 : std::stoi(rows[0].at("PersId"));
    }

    void MakeFixture() {
        // Three projects with the statuses 0, 3 and 1 and the cost centers 4711 to 4713. They are
        // made in this order, so m_g3 is the highest grant id, which the test of new grants relies
        // on.
        m_p1 = SaveNewProject(4711, 0, "Sleep and Memory", m_g1);
        m_p2 = SaveNewProject(4712, 3, "Pending Study", m_g2);
        m_p3 = SaveNewProject(4713, 1, "Closed Study", m_g3);
        // The first project gets two IRB approvals and one IACUC approval. The second gets none,
        // so tests can add approvals to it and count from zero.
        WriteCert(m_p1, 0, "FWA 2958", "IRB-100", "3/5/2009", "", "Full");
        WriteCert(m_p1, 0, "FWA 2958", "IRB-101", "01/10/2008", "Exempt", "Expedited");
        WriteCert(m_p1, 1, "A7162-05", "IA-7", "6-1-2008", "", "");
        WriteCert(-1, 0, "fwa 9999", "IRB-900", "2/2/2009", "Lee, Kim", ""); // no project
        // One person of status 0 and one of status 1, which lets the filter by status be told
        // apart from status 4, which loads both.
        m_jane = WritePerson("Smith", "Jane", "JSmith", 0);
        m_john = WritePerson("Doe", "John", "jdoe", 1);
        // Jane works on the first and third project and John on the first. Nobody has an effort
        // row on the second, where Jane is only named as PI; the other support test needs just
        // that. A finish of 1/1/1900 means open-ended.
        Call("uspWriteNewPE", {I("@GrantId", m_g1), I("@ProjectId", m_p1), I("@PersId", m_jane),
                               S("@LastName", "Smith"), S("@PTime", "10"), S("@PPosition", "PI"),
                               S("@Start", "7/1/2009"), S("@Finish", "1/1/1900"), I("@PeId", -1)});
        Call("uspWriteNewPE", {I("@GrantId", m_g3), I("@ProjectId", m_p3), I("@PersId", m_jane),
                               S("@LastName", "Smith"), S("@PTime", "5 IK"), S("@PPosition", "Key Personnel"),
                               S("@Start", "1/1/2007"), S("@Finish", "1/1/1900"), I("@PeId", -1)});
        Call("uspWriteNewPE", {I("@GrantId", m_g1), I("@ProjectId", m_p1), I("@PersId", m_john),
                               S("@LastName", "Doe"), S("@PTime", "5+5"), S("@PPosition", "Co-Investigator"),
                               S("@Start", "8/1/2009"), S("@Finish", "1/1/1900"), I("@PeId", -1)});
        // Subjects and releases have no procedure that writes them: the office's other tools do.
        const std::string p1 = std::to_string(m_p1);
        // The order matters: the insert into releasesubjects pairs each release with each subject
        // already stored. Two releases and two subjects give four rows, so each release has two
        // subjects.
        for (const std::string& sql :
             {std::string(
                  "INSERT INTO subjects (LastName, FirstName, Parent, Birth, Address, City, State, Zip, "
                  "Phone1, "
                  "Phone1Type, Phone2, Phone2Type, Email, Sex, Contact) VALUES ('Kim', 'Ann', 'Lee, Kim', "
                  "'2001-02-03', '12 Oak St, Apt 4', 'Troy, NY', 'NY', 68, '0', 'Home', '', '', "
                  "'ann@example.org', 'F', 'Mail')"),
              std::string("INSERT INTO subjects (LastName, FirstName, Zip) VALUES ('Roe', 'Rob', 0)"),
              "INSERT INTO releases (ProjectId, Title, ReleaseDate) VALUES (" + p1 +
                  ", 'Cohort recall', '2009-09-15')",
              "INSERT INTO releases (ProjectId, Title, ReleaseDate) VALUES (" + p1 +
                  ", 'Survey wave 2', '2010-01-04')",
              std::string(
                  "INSERT INTO releasesubjects (ReleaseId, SubjectId) SELECT r.ReleaseId, s.SubjectId "
                  "FROM releases r, subjects s"),
              "INSERT INTO releaserequests (ProjectId, Title, RequestDate, Subjects) VALUES (" + p1 +
                  ", 'Follow-up', '2009-08-01', 25)"})
            Text(sql, {});
        ASSERT_TRUE(m_reports.empty()) << Reports();
    }

    // Declared before the session, so the session is destroyed first and the database outlives it.
    std::unique_ptr<novarel::test::DoveDatabase> m_db;
    std::unique_ptr<MyADO> m_session;
    std::vector<std::string> m_reports;
    // Ids of the fixture's projects, grants and persons. They stay -1 until MakeFixture has stored
    // the rows.
    std::int32_t m_p1 = -1, m_p2 = -1, m_p3 = -1, m_g1 = -1, m_g2 = -1, m_g3 = -1, m_jane = -1, m_john = -1;
};

TEST_P(DoveContract, EveryReadingProcedureGivesItsColumnsToTheProgramsGetters) {
    // One procedure with the parameters to bind and the columns to read. An empty column list
    // means that only the success of the call is checked.
    struct Case {
        std::string procedure;
        std::vector<Param> params;
        std::vector<std::string> columns;
    };
    // The project history and the person history are read with the same nine columns.
    const std::vector<std::string> historyColumns = {"ChangedAt:t", "ChangedBy:t", "Action:t",
                                                     "TableName:t", "RowKey:i",    "RowLabel:t",
                                                     "Field:t",     "OldValue:t",  "NewValue:t"};
    const std::vector<std::string> supportColumns = {
        "CDir:f",         "ProjectId:i", "Description:t", "Finish:t", "PTime:t",   "PiName:t",
        "ProjectTitle:t", "PPosition:t", "Source:t",      "Start:t",  "GrantNo:t", "YrFunded:t"};
    // The spelling varies as the callers' does: "@projectid" and "@ProjectId", "ProjectId" without
    // the sign, "CDIR" and "CDir". A procedure or column that took just one spelling would fail
    // here.
    const std::vector<Case> cases = {
        {"uspGetCCbyStatus",
         {I("@status", 0)},
         {"ProjectId:i", "ProjectTitle:t", "CC:f", "Animals:i", "HumanSubjects:i", "PIName:t"}},
        {"uspGetCertApprovalbyProjectId", {I("@ProjectId", m_p1)}, {"Type:i", "ApprovalDate:t", "Name:t"}},
        {"uspGetTreebyStatus",
         {I("@status", 0)},
         {"ProjectId:i", "ProjectTitle:t", "CC:f", "PIName:t", "HasApproval:i", "Type:i", "ApprovalDate:t",
          "Name:t"}},
        {"uspLoadProject",
         {I("@projectid", m_p1)},
         {"HS:i",
          "Animals:i",
          "CDIR:f",
          "CC:f",
          "TDIR:f",
          "GrantId:i",
          "Status:i",
          "PiName:t",
          "CYEnd:t",
          "CYStart:t",
          "Description:t",
          "GrantNo:t",
          "YrFunded:t",
          "GrantTitle:t",
          "ProjectTitle:t",
          "ProjectEnd:t",
          "ProjectStart:t",
          "Source:t",
          "Percentile:t",
          "PriorityScore:t",
          "Overlap:t",
          "HumanAssurance:t",
          "AnimalAssurance:t",
          "TFA:f",
          "DRFA:f",
          "DateSub:t"}},
        {"uspLoadProject",
         {I("@ProjectId", m_p3)},
         {"TDir:f", "Description:t", "ProjectEnd:t", "PiName:t", "ProjectTitle:t", "Source:t",
          "ProjectStart:t", "GrantNo:t", "YrFunded:t"}},
        {"uspLoadCertsbyProjectId",
         {I("@projectid", m_p1)},
         {"Type:i", "ApprovalDate:t", "Name:t", "IdNo:t", "Review:t"}},
        {"uspLoadPersbyProjectId",
         {I("@projectid", m_p1)},
         {"Persid:i", "Ptime:t", "Fullname:t", "Pposition:t", "Citi:t", "Nih:t", "Start:t", "Finish:t",
          "Review:t"}},
        {"uspGetProjectbyCert", {S("@Cert", "IRB-100%%")}, {"CC:f"}},
        {"uspCheckCostCenter", {F("@cost", 4711)}, {}},
        {"uspGetGrantProjectbyCC", {F("@cost", 4711)}, {"GrantId:i", "ProjectId:i"}},
        {"uspGetGrantNosbyStatus", {I("@status", 0)}, {"GrantNo:t"}},
        {"uspGetPiNames", {}, {"Fullname:t"}},
        {"uspGetGrantData",
         {S("@GrantNo", "R01 CA123456")},
         {"GrantId:i", "GrantTitle:t", "Status:i", "Source:t", "YrFunded:t"}},
        {"uspGetIrbCC",
         {S("@ApprovalDate", "1/1/1900"), S("@Assurance", "%")},
         {"Assurance:t", "CC:f", "ApprovalDate:t", "IdNo:t", "Name:t", "Review:t"}},
        {"uspLoadPers",
         {I("@status", 4)},
         {"PersId:i", "LastName:t", "FirstName:t", "UserName:t", "CITI:t", "NIH:t", "Others:t", "Status:i",
          "Review:t"}},
        {"uspLoadPersbyUsername",
         {S("@name", "jsmith")},
         {"PersId:i", "Lastname:t", "Firstname:t", "Citi:t", "Nih:t", "Username:t", "Others:t", "Status:i",
          "Review:t"}},
        {"uspLoadPEbyPersId",
         {I("@PersId", m_jane)},
         {"PEId:i", "CC:f", "pposition:t", "ptime:t", "ProjectId:i", "GrantId:i", "Start:t", "Finish:t"}},
        {"uspLoadPEbyPersIdRange",
         {I("@FromPersId", m_jane), I("@ToPersId", m_jane)},
         {"PersId:i", "PEId:i", "CC:f", "pposition:t", "ptime:t", "ProjectId:i", "GrantId:i", "Start:t",
          "Finish:t"}},
        {"uspLoadRequests", {I("ProjectId", m_p1)}, {"Title:t", "RequestDate:t", "c:i"}},
        {"uspLoadReleases", {I("ProjectId", m_p1)}, {"Title:t", "ReleaseDate:t", "c:i"}},
        {"uspGetSubjectIdsReleased",
         {I("@ProjectId", m_p1), S("@Name", "Cohort recall"), S("@Date", "09/15/2009")},
         {"SubjectId:i"}},
        {"uspReportSupportLoadPE",
         {I("@PersId", m_jane), S("@Name", "Smith, Jane"), I("@Status", 0)},
         supportColumns},
        {"uspReportSupportLoadClosedPE", {I("@PersId", m_jane), I("@Status", 1)}, {"ProjectId:i"}},
        {"uspLoadPebyProjectId", {I("@ProjectId", m_p1)}, {"PersId:i", "PTime:t", "PPosition:t"}},
        {"uspLoadProjectHistory", {I("@ProjectId", m_p1)}, historyColumns},
        {"uspLoadPersonHistory", {I("@PersId", m_jane)}, historyColumns},
        {"uspLoadExportLog",
         {},
         {"ExportedAt:t", "ExportedBy:t", "ProjectId:i", "CC:f", "ReleaseTitle:t", "ReleaseDate:t",
          "Subjects:i", "FileName:t"}},
    };
    // The export log has a row to read.
    Call("uspLogExport", {I("@ProjectId", m_p1), S("@Name", "Cohort recall"), S("@Date", "09/15/2009"),
                          I("@Subjects", 2), S("@FileName", "/tmp/Cohort recall.csv")});
    // Each case runs through Call, so a failed call or a reported error already fails it, before
    // the rows are looked at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        const auto rows = Call(c.procedure, c.params, c.columns);
        if (!c.columns.empty()) {
            // An empty result would never reach the getters, so the fixture must hold at least one
            // row for each case with columns.
            EXPECT_FALSE(rows.empty());
        }
        // 1/1/1900 is sent for a missing date, but it must not come back: the program is to read
        // an empty text instead.
        for (const Row& row : rows)
            for (const auto& [column, value] : row)
                EXPECT_NE(value, "01/01/1900") << column;
    }
}

TEST_P(DoveContract, NewGrantReturnsItsOwnIdAndTheHighestIdStatementAgrees) {
    m_session->RemoveParams();
    const auto grant =
        Call("uspWriteNewGrant",
             {I("@GrantId", -1), S("@GrantNo", "K23 HL000001"), S("@YrFunded", "01"), S("@GrantTitle", "T"),
              S("@Source", "AHA"), I("@Status", 0), I("@ProjectId", -1)},
             {"GrantId:i"});
    ASSERT_EQ(grant.size(), 1u);
    // Greater than the last grant of the fixture, so the id is new and ids go upwards.
    EXPECT_GT(std::stoi(grant[0].at("GrantId")), m_g3);
    // The statement gives the same id only because nobody else writes to this database between the
    // two calls.
    const auto max = Text("select max(Grantid) as GrantId from grants2", {}, {"GrantId:i"});
    ASSERT_EQ(max.size(), 1u);
    EXPECT_EQ(max[0].at("GrantId"), grant[0].at("GrantId"));
    const auto data =
        Call("uspGetGrantData", {S("@GrantNo", "K23 HL000001")}, {"GrantId:i", "Source:t", "Status:i"});
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].at("GrantId"), grant[0].at("GrantId"));
    EXPECT_EQ(data[0].at("Source"), "AHA");
}

TEST_P(DoveContract, ProjectWriteReadsBackWithDatesAsMonthDayYearAndNoAmountAsMinus999) {
    // Reads the first project as the fixture stored it. The expected texts come from ProjectParams
    // and from the grant written just before it.
    const auto rows = Call(
        "uspLoadProject", {I("@projectid", m_p1)},
        {"CC:f",         "GrantId:i",     "Status:i",        "PiName:t",  "ProjectStart:t", "ProjectEnd:t",
         "CYStart:t",    "CYEnd:t",       "DateSub:t",       "TDIR:f",    "CDIR:f",         "TFA:f",
         "DRFA:f",       "HS:i",          "Animals:i",       "GrantNo:t", "GrantTitle:t",   "Source:t",
         "Percentile:t", "Description:t", "HumanAssurance:t"});
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_EQ(r.at("CC"), "4711.00");
    EXPECT_EQ(r.at("GrantId"), std::to_string(m_g1));
    EXPECT_EQ(r.at("PiName"), "Smith, Jane");
    EXPECT_EQ(r.at("ProjectStart"), "07/01/2009");
    EXPECT_EQ(r.at("ProjectEnd"), "06/30/2012"); // sent as 6\30\2012
    EXPECT_EQ(r.at("CYStart"), "07/01/2009");    // sent as 7-1-2009
    EXPECT_EQ(r.at("CYEnd"), "06/30/2010");
    EXPECT_EQ(r.at("DateSub"), ""); // sent as 1/1/1900: no date
    EXPECT_EQ(r.at("TDIR"), "1500000.00");
    // 125000.5 has an exact float value, so nothing is lost on the way to the database and back.
    EXPECT_EQ(r.at("CDIR"), "125000.50");
    // No amount was sent as -999 and has to come back as -999, not as 0 or as an empty value.
    EXPECT_EQ(r.at("TFA"), "-999.00");
    EXPECT_EQ(r.at("DRFA"), "300000.00");
    EXPECT_EQ(r.at("GrantNo"), "R01 CA123456");
    EXPECT_EQ(r.at("GrantTitle"), "Grant of Sleep and Memory"); // the form's empty title keeps it
    EXPECT_EQ(r.at("Source"), "NIH/NCI");
    EXPECT_EQ(r.at("Percentile"), "12.5");
    EXPECT_EQ(r.at("HumanAssurance"), "FWA 2958");

    // The update path: same 27 parameters, changed values.
    auto params = ProjectParams(m_p1, m_g1, 4711, 5, "Sleep and Memory II", "8/2/2009", -999.0f);
    // Changes status, title, start date and TDIR together. The last goes from 1500000 to -999,
    // which shows that an amount can be taken away again.
    Call("uspUpdateProject", params);
    const auto after = Call("uspLoadProject", {I("@projectid", m_p1)},
                            {"Status:i", "ProjectTitle:t", "ProjectStart:t", "TDIR:f"});
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].at("Status"), "5");
    EXPECT_EQ(after[0].at("ProjectTitle"), "Sleep and Memory II");
    EXPECT_EQ(after[0].at("ProjectStart"), "08/02/2009");
    EXPECT_EQ(after[0].at("TDIR"), "-999.00");
    // No other project has status 5, so the moved project must be the single row.
    const auto byStatus = Call("uspGetCCbyStatus", {I("@status", 5)}, {"CC:f", "ProjectId:i"});
    ASSERT_EQ(byStatus.size(), 1u);
    EXPECT_EQ(byStatus[0].at("ProjectId"), std::to_string(m_p1));
}

TEST_P(DoveContract, ImpossibleDateFailsTheWriteAndStoresNothing) {
    // A day that does not exist, a month that does not exist, a text without numbers and a year of
    // two digits.
    for (const std::string date : {"2/31/2009", "13/1/2009", "abc", "1/1/10"}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(TryCall("uspWriteNewCert",
                          {I("@projectid", m_p2), I("@type", 0), S("@assurance", "FWA 2958"),
                           S("@IdNo", "BAD-1"), S("@Approval", date), S("@name", ""), S("@review", "")}),
                  0);
        // The bad date goes in as the start date beside a new title. If the title were stored
        // although the date is refused, the last check of this test would find "Changed".
        auto params = ProjectParams(m_p2, m_g2, 4712, 3, "Changed", date, 1.0f);
        EXPECT_EQ(TryCall("uspUpdateProject", params), 0);
    }
    // None of the refused approvals may be left on the second project, which has none in the
    // fixture.
    EXPECT_TRUE(Call("uspLoadCertsbyProjectId", {I("@projectid", m_p2)}, {"IdNo:t"}).empty());
    const auto project = Call("uspLoadProject", {I("@projectid", m_p2)}, {"ProjectTitle:t"});
    ASSERT_EQ(project.size(), 1u);
    EXPECT_EQ(project[0].at("ProjectTitle"), "Pending Study");
}

TEST_P(DoveContract, DatesAreReadByTheDateFieldsRuleAndStoredAsThatDate) {
    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused, as the field refuses it or no such day exists
    };
    // Empty parts between separators are skipped, so "01//05///2010" reads as 1, 5 and 2010, and
    // the dash in "-1/2/2000" is a separator and not a sign. Letters after a number are dropped,
    // as in "1a/2b/2000", but a part that starts with a letter is refused. The year needs four
    // digits; 2099 is taken, while 1899 and 2100 are not.
    const Case cases[] = {
        {"01//05///2010", "01/05/2010"},
        {" +1/ 2/2000 ", "01/02/2000"},
        {"1/2/2000 abc", "01/02/2000"},
        {"1a/2b/2000", "01/02/2000"},
        {"1/2/2000/7", "01/02/2000"},
        {"/3/4/2005", "03/04/2005"},
        {"12-1-1900", "12/01/1900"},
        {"1\\15\\2030", "01/15/2030"},
        {"06/30/2031", "06/30/2031"},
        {"12/31/2099", "12/31/2099"},
        {"2099-12-31", "12/31/2099"},
        {"1900-12-01", "12/01/1900"},
        {"\t7/4/1976\n", "07/04/1976"},
        {"2-3-2009", "02/03/2009"},
        {"-1/2/2000", "01/02/2000"},
        {"1/1/1899", nullptr},
        {"1/1/2100", nullptr},
        {"2100-01-01", nullptr},
        {"2444/1/3", nullptr}, // year first: the same years as month first
        {"1899-12-31", nullptr},
        {"0001-01-01", nullptr},
        {"1/5/10", nullptr},
        {"1/5", nullptr},
        {"0/1/2000", nullptr},
        {"1/32/2000", nullptr},
        {"x1/2/2000", nullptr},
        {"2/31/2009", nullptr},
    };
    // Each case gets its own protocol number, D-1, D-2 and so on, because the approvals of earlier
    // cases are still stored when the next one is looked up.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string idNo = "D-" + std::to_string(++n);
        const int ok = TryCall("uspWriteNewCert",
                               {I("@projectid", m_p2), I("@type", 0), S("@assurance", "FWA 2958"),
                                S("@IdNo", idNo), S("@Approval", c.typed), S("@name", ""), S("@review", "")});
        EXPECT_EQ(ok, c.stored != nullptr ? 1 : 0);
        // Stays empty when no approval of this number is found, which is what a refused date must
        // lead to.
        std::string stored;
        for (const Row& r :
             Call("uspLoadCertsbyProjectId", {I("@projectid", m_p2)}, {"IdNo:t", "ApprovalDate:t"}))
            if (r.at("IdNo") == idNo)
                stored = r.at("ApprovalDate");
        EXPECT_EQ(stored, c.stored != nullptr ? c.stored : "");
    }
}

TEST_P(DoveContract, EditedApprovalMovesToTheBoundProjectAndAMissOfNoneFails) {
    // The IRB register's record dialog: IRB-100 of the first project now belongs to the second.
    Call("uspUpdateCert",
         {I("@projectid", m_p2), I("@type", 0), S("@Assurance", "FWA 2958"), S("@IdNo", "IRB-100"),
          S("@Approval", "3/5/2010"), S("@name", "Moved"), S("@review", "Expedited")});
    // Joins number, date, name and review with single spaces. An approval without name and review
    // therefore ends in two spaces, as IA-7 does below.
    auto ids = [&](std::int32_t project) {
        std::vector<std::string> found;
        for (const Row& r : Call("uspLoadCertsbyProjectId", {I("@projectid", project)},
                                 {"IdNo:t", "ApprovalDate:t", "Name:t", "Review:t"}))
            found.push_back(r.at("IdNo") + " " + r.at("ApprovalDate") + " " + r.at("Name") + " " +
                            r.at("Review"));
        return found;
    };
    // The oldest approval comes first: January 2008 before June 2008. IRB-100 has left this
    // project.
    EXPECT_EQ(ids(m_p1),
              (std::vector<std::string>{"IRB-101 01/10/2008 Exempt Expedited", "IA-7 06/01/2008  "}));
    EXPECT_EQ(ids(m_p2), (std::vector<std::string>{"IRB-100 03/05/2010 Moved Expedited"}));
    // A cost center without a project leaves the approval without one: it is in the register still.
    Call("uspUpdateCert",
         {I("@projectid", -1), I("@type", 0), S("@Assurance", "FWA 2958"), S("@IdNo", "IRB-100"),
          S("@Approval", "3/5/2010"), S("@name", "Moved"), S("@review", "Expedited")});
    // The edit with project -1 took the approval away from the second project.
    EXPECT_TRUE(ids(m_p2).empty());
    // Searching from 3/5/2010 leaves just the moved approval, since the others are dated 2009 or
    // earlier. This also shows that the date itself is included. A cost center of -1 means no
    // project.
    const auto cc =
        Call("uspGetIrbCC", {S("@ApprovalDate", "3/5/2010"), S("@Assurance", "%")}, {"IdNo:t", "CC:f"});
    ASSERT_EQ(cc.size(), 1u);
    EXPECT_EQ(cc[0].at("CC"), "-1.00");

    // No approval of that number and type: the call fails instead of reporting success.
    for (const auto& [type, idNo] :
         std::vector<std::pair<int, std::string>>{{0, "NO-SUCH"}, {1, "IRB-101"}}) {
        // IRB-101 exists, but as type 0. Asked for as type 1 it must not be found, so number and
        // type both have to match.
        SCOPED_TRACE(idNo);
        EXPECT_EQ(TryCall("uspUpdateCert",
                          {I("@projectid", m_p1), I("@type", type), S("@assurance", "x"), S("@IdNo", idNo),
                           S("@Approval", "1/1/2010"), S("@name", ""), S("@review", "")}),
                  0);
    }
    // The failed edits neither added an approval to the first project nor removed one.
    EXPECT_EQ(ids(m_p1).size(), 2u);
}

TEST_P(DoveContract, ApprovalsComeSplitByTypeAndUpdateAndDeleteReadBack) {
    auto rows = Call("uspLoadCertsbyProjectId", {I("@projectid", m_p1)},
                     {"Type:i", "ApprovalDate:t", "Name:t", "IdNo:t", "Review:t"});
    // Two IRB approvals and one IACUC approval. IRB-900 has no project and must not appear.
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> irb, iacuc;
    for (const Row& r : rows)
        (r.at("Type") == "0" ? irb : iacuc)
            .push_back(r.at("IdNo") + " " + r.at("ApprovalDate") + " " + r.at("Name"));
    // Rows come by date, so IRB-101 of 2008 stands before IRB-100 of 2009, although it was written
    // after it.
    EXPECT_EQ(irb, (std::vector<std::string>{"IRB-101 01/10/2008 Exempt", "IRB-100 03/05/2009 "}));
    EXPECT_EQ(iacuc, (std::vector<std::string>{"IA-7 06/01/2008 "}));

    // The compliance form edits by protocol number and deletes by number and date.
    WriteCert(m_p1, 0, "FWA 2958", "IRB-100", "3/5/2010", "Dr. Who", "Full", "uspUpdateCert");
    Call("uspDeleteCert",
         {I("@projectid", m_p1), S("@assurance", "A7162-05"), S("@IdNo", "IA-7"), S("@Date", "06/01/2008")});
    rows = Call("uspLoadCertsbyProjectId", {I("@projectid", m_p1)},
                {"Type:i", "ApprovalDate:t", "Name:t", "IdNo:t"});
    ASSERT_EQ(rows.size(), 2u);
    // The edit moved IRB-100 to 2010, so it still sorts after IRB-101 of 2008 and is the second
    // row.
    EXPECT_EQ(rows[1].at("IdNo"), "IRB-100");
    EXPECT_EQ(rows[1].at("ApprovalDate"), "03/05/2010");
    EXPECT_EQ(rows[1].at("Name"), "Dr. Who");
    // The procedure behind the tree must see the same two approvals as the compliance form.
    const auto tree = Call("uspGetCertApprovalbyProjectId", {I("@ProjectId", m_p1)}, {"Type:i"});
    EXPECT_EQ(tree.size(), 2u);
}

TEST_P(DoveContract, IrbRegisterWritesRepeatAndTiesAProjectlessApproval) {
    // The register binds "@Assurance" and always type 0; then uspDeleteCertPers.
    for (int i = 0; i < 2; ++i) {
        // The second round repeats the same write, as saving the same record twice would.
        Call("uspWriteNewCert",
             {I("@projectid", m_p2), I("@type", 0), S("@Assurance", "FWA 2958"), S("@IdNo", "R-5"),
              S("@Approval", "4/4/2009"), S("@name", "Roe"), S("@review", "")});
        Call("uspDeleteCertPers", {S("@IdNo", "R-5")});
    }
    // One row after two equal writes: the repeat adds no second approval, and uspDeleteCertPers
    // does not take the approval away.
    EXPECT_EQ(Call("uspLoadCertsbyProjectId", {I("@projectid", m_p2)}, {"IdNo:t"}).size(), 1u);
    // An approval without a project gets one when edited with a known cost center's project.
    Call("uspUpdateCert",
         {I("@projectid", m_p2), I("@type", 0), S("@Assurance", "fwa 9999"), S("@IdNo", "IRB-900"),
          S("@Approval", "2/2/2009"), S("@name", "Lee, Kim"), S("@review", "Full")});
    Call("uspDeleteCertPers", {S("@IdNo", "IRB-900")});
    const auto rows = Call("uspLoadCertsbyProjectId", {I("@projectid", m_p2)}, {"IdNo:t", "Review:t"});
    // R-5 from the loop and IRB-900, which had no project until the edit.
    ASSERT_EQ(rows.size(), 2u);
    // A small-letter pattern must find IRB-900 and lead to the cost center of the project it has
    // just been given.
    const auto found = Call("uspGetProjectbyCert", {S("@Cert", "irb-9%%")}, {"CC:f"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at("CC"), "4712.00");
}

TEST_P(DoveContract, IrbRegisterSearchesByDateAndByAssurancePattern) {
    const std::vector<std::string> columns = {"Assurance:t", "CC:f",   "ApprovalDate:t",
                                              "IdNo:t",      "Name:t", "Review:t"};
    // Gives number and cost center as one text, so IRB-900 without a project reads
    // "IRB-900@-1.00".
    auto ids = [&](const std::string& date, const std::string& assurance) {
        std::vector<std::string> found;
        for (const Row& r :
             Call("uspGetIrbCC", {S("@ApprovalDate", date), S("@Assurance", assurance)}, columns))
            found.push_back(r.at("IdNo") + "@" + r.at("CC"));
        return found;
    };
    // By date: on or after it, IRB only (the IACUC approval of 6/1/2008 never shows).
    EXPECT_EQ(ids("1/1/2009", "%"), (std::vector<std::string>{"IRB-100@4711.00", "IRB-900@-1.00"}));
    // One day after the date of IRB-100, the newest IRB approval in the fixture, so nothing is
    // left.
    EXPECT_EQ(ids("3/6/2009", "%"), std::vector<std::string>{});
    // By assurance: "1/1/1900" means any date; the pattern ignores letter case.
    EXPECT_EQ(ids("1/1/1900", "FWA 9%"), (std::vector<std::string>{"IRB-900@-1.00"}));
    // Both approvals under FWA 2958 and the one written as "fwa 9999".
    EXPECT_EQ(ids("1/1/1900", "fwa%").size(), 3u);
    // A7162-05 belongs to the IACUC approval, and this search covers IRB approvals only.
    EXPECT_EQ(ids("1/1/1900", "A7%").size(), 0u);
    // The look-up by IRB number: the typed number and "%%".
    const auto cc = Call("uspGetProjectbyCert", {S("@Cert", "irb-101%%")}, {"CC:f"});
    ASSERT_EQ(cc.size(), 1u);
    EXPECT_EQ(cc[0].at("CC"), "4711.00");
    // A number that is not found is an empty result and not a failed call; Call would record a
    // failure otherwise.
    EXPECT_TRUE(Call("uspGetProjectbyCert", {S("@Cert", "XYZ%%")}, {"CC:f"}).empty());
}

TEST_P(DoveContract, PersonsLoadEveryStatusWithFourAndReadBackAfterUpdate) {
    auto all = Call("uspLoadPers", {I("@status", 4)},
                    {"PersId:i", "LastName:t", "UserName:t", "CITI:t", "NIH:t", "Status:i", "Review:t"});
    // Status 4 brings both persons although their statuses differ. They are sorted by last name,
    // Doe before Smith, which the indexes below depend on.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].at("LastName"), "Doe");
    EXPECT_EQ(all[0].at("Status"), "1");
    EXPECT_EQ(all[1].at("UserName"), "jsmith"); // written as JSmith
    EXPECT_EQ(all[1].at("CITI"), "01/01/1901"); // not applicable
    EXPECT_EQ(all[1].at("NIH"), "03/04/2008");
    EXPECT_EQ(all[1].at("Review"), "");
    EXPECT_EQ(Call("uspLoadPers", {I("@status", 1)}, {"PersId:i"}).size(), 1u);

    // The row is found by PersId. The leap day 2/29/2008 is a real date and must be taken, and the
    // empty @Nih must clear the date stored before.
    Call("uspUpdatePers", {I("@PersId", m_jane), S("@Last", "Smith-Jones"), S("@First", "Jane"),
                           S("@Full", "Smith-Jones, Jane"), S("@User", "jsmith"), S("@Citi", "2/29/2008"),
                           S("@Nih", ""), I("@status", 2), S("@Other", "GCP"), S("@Review", "5/5/2010")});
    const auto one = Call("uspLoadPersbyUsername", {S("@name", "jsmith")},
                          {"PersId:i", "Lastname:t", "Citi:t", "Nih:t", "Status:i", "Others:t", "Review:t"});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].at("Lastname"), "Smith-Jones");
    EXPECT_EQ(one[0].at("Citi"), "02/29/2008");
    EXPECT_EQ(one[0].at("Nih"), "");
    EXPECT_EQ(one[0].at("Status"), "2");
    EXPECT_EQ(one[0].at("Review"), "05/05/2010");
    // The program asks this for a login without a record: the call has to succeed and give no row.
    EXPECT_TRUE(Call("uspLoadPersbyUsername", {S("@name", "nobody")}, {"PersId:i"}).empty());
}

TEST_P(DoveContract, DuplicateTestsOnPersIgnoreLetterCase) {
    // The stored name is jsmith and the bound one is JSMITH, so the comparison itself has to
    // ignore letter case.
    EXPECT_EQ(Text("SELECT * FROM pers WHERE Username = ?", {S("@User", "JSMITH")}, {"PersId:i"}).size(), 1u);
    EXPECT_EQ(Text("SELECT * FROM pers WHERE Firstname = ? AND Lastname = ?",
                   {S("@First", "JOHN"), S("@Last", "doe")}, {"PersId:i"})
                  .size(),
              1u);
    EXPECT_TRUE(Text("SELECT * FROM pers WHERE Username = ?", {S("@User", "nobody")}, {"PersId:i"}).empty());
    // A second person with the same user name is refused: a user name is a login.
    EXPECT_EQ(TryCall("uspWriteNewPers", {I("@PersId", 0), S("@Last", "Smith"), S("@First", "Joan"),
                                          S("@Full", "Smith, Joan"), S("@User", "jsmith"), S("@Citi", ""),
                                          S("@Nih", ""), I("@status", 2), S("@Other", ""), S("@Review", "")}),
              0);
}

TEST_P(DoveContract, EffortsOfAPersonAndTheirHistory) {
    auto efforts =
        Call("uspLoadPEbyPersId", {I("@PersId", m_jane)},
             {"PEId:i", "CC:f", "pposition:t", "ptime:t", "ProjectId:i", "GrantId:i", "Start:t", "Finish:t"});
    // Current efforts of both projects, ordered here by cost center, 4711 before 4713.
    ASSERT_EQ(efforts.size(), 2u);
    EXPECT_EQ(efforts[0].at("CC"), "4711.00");
    EXPECT_EQ(efforts[0].at("pposition"), "PI");
    EXPECT_EQ(efforts[0].at("GrantId"), std::to_string(m_g1));
    EXPECT_EQ(efforts[0].at("Finish"), ""); // sent as 1/1/1900: open-ended
    EXPECT_EQ(efforts[1].at("CC"), "4713.00");
    // uspUpdatePE and uspDeletePE find the row by this id, not by person and project.
    const std::int32_t peId = std::stoi(efforts[0].at("PEId"));

    // A changed percent keeps the old one in the history, ending the day before.
    Call("uspUpdatePE", {I("@GrantId", m_g1), I("@ProjectId", m_p1), I("@PersId", m_jane),
                         S("@LastName", "Smith"), S("@PTime", "20"), S("@PPosition", "PI"),
                         S("@Start", "1/1/2010"), S("@Finish", "1/1/1900"), I("@PeId", peId)});
    // The effort row keeps its place and shows the new percent and start.
    efforts = Call("uspLoadPEbyPersId", {I("@PersId", m_jane)}, {"PEId:i", "ptime:t", "Start:t"});
    EXPECT_EQ(efforts[0].at("ptime"), "20");
    EXPECT_EQ(efforts[0].at("Start"), "01/01/2010");
    auto history = Call("uspLoadPeHistory", {I("@PersId", m_jane)},
                        {"CC:f", "PTime:t", "PPosition:t", "Start:t", "EndDate:t", "PeId:i"});
    // The end date follows from the new start: the day before 1/1/2010 is 12/31/2009. The old
    // start and percent are kept as they were.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].at("PTime"), "10");
    EXPECT_EQ(history[0].at("Start"), "07/01/2009");
    EXPECT_EQ(history[0].at("EndDate"), "12/31/2009");

    // Deleting an effort ends it: the row moves to the history.
    Call("uspDeletePE", {I("@PeId", std::stoi(efforts[1].at("PEId")))});
    // The effort on the first project remains, while the deleted one was on the third.
    EXPECT_EQ(Call("uspLoadPEbyPersId", {I("@PersId", m_jane)}, {"PEId:i"}).size(), 1u);
    history = Call("uspLoadPeHistory", {I("@PersId", m_jane)}, {"CC:f", "PTime:t", "EndDate:t", "PeId:i"});
    // One row from the changed percent and one from the deleted effort.
    ASSERT_EQ(history.size(), 2u);

    // History edit and the delete statement.
    const std::int32_t historyId = std::stoi(history[1].at("PeId"));
    // PeId in the history names one history row, so the edit changes that row and leaves the other
    // alone.
    Call("uspEditPeHistory",
         {S("@PTime", "12"), S("@Start", "7/2/2009"), S("@Finish", "12/30/2009"), I("@PeID", historyId)});
    history = Call("uspLoadPeHistory", {I("@PersId", m_jane)}, {"PTime:t", "Start:t", "EndDate:t", "PeId:i"});
    // The edited dates may change the order of the rows, so the row is searched for by its id
    // instead of by index.
    bool edited = false;
    for (const Row& r : history)
        edited = edited || (r.at("PeId") == std::to_string(historyId) && r.at("PTime") == "12" &&
                            r.at("Start") == "07/02/2009" && r.at("EndDate") == "12/30/2009");
    EXPECT_TRUE(edited);
    // A plain statement with the id written into the text, so nothing is bound.
    Text("Delete from PEHistory where PEId = " + std::to_string(historyId), {});
    // Of the two history rows one is left, so the id belonged to a single row.
    EXPECT_EQ(Call("uspLoadPeHistory", {I("@PersId", m_jane)}, {"PeId:i"}).size(), 1u);
}

TEST_P(DoveContract, ProjectPersonnelAndCostCenterLookups) {
    const auto people = Call("uspLoadPersbyProjectId", {I("@projectid", m_p1)},
                             {"Persid:i", "Ptime:t", "Fullname:t", "Pposition:t", "Citi:t", "Start:t"});
    // Jane and John. Her second effort is on another project and does not add a row here.
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].at("Fullname"), "Smith, Jane");
    EXPECT_EQ(people[0].at("Citi"), "01/01/1901");
    // The percent is text and not a number, so "5+5" must come back unchanged.
    EXPECT_EQ(people[1].at("Ptime"), "5+5");
    const auto ids = Call("uspGetGrantProjectbyCC", {F("@cost", 4713)}, {"GrantId:i", "ProjectId:i"});
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].at("ProjectId"), std::to_string(m_p3));
    EXPECT_EQ(ids[0].at("GrantId"), std::to_string(m_g3));
    // An unknown cost center gives an empty result and still counts as a successful call.
    EXPECT_TRUE(Call("uspGetGrantProjectbyCC", {F("@cost", 9999)}, {"GrantId:i"}).empty());
    // uspCheckCostCenter: only whether a row comes back.
    m_session->BindFloatParam("@cost", 4712);
    // Run directly and not through Call, because the answer is whether the result is at its end,
    // which Call does not give back.
    ASSERT_EQ(m_session->RunStoredProcedure("uspCheckCostCenter"), 1);
    EXPECT_FALSE(m_session->IsEOF());
    m_session->RemoveParams();
    // 4714 is one above the last cost center of the fixture, so no row may come back.
    m_session->BindFloatParam("@cost", 4714);
    ASSERT_EQ(m_session->RunStoredProcedure("uspCheckCostCenter"), 1);
    EXPECT_TRUE(m_session->IsEOF());
    m_session->RemoveParams();
    const auto pis = Call("uspGetPiNames", {}, {"Fullname:t"});
    // Jane leads three projects but is listed once, and John, who is no PI, is not listed.
    ASSERT_EQ(pis.size(), 1u);
    EXPECT_EQ(pis[0].at("Fullname"), "Smith, Jane");
}

TEST_P(DoveContract, ReleasesListedExportedAndDeleted) {
    auto releases = Call("uspLoadReleases", {I("ProjectId", m_p1)}, {"Title:t", "ReleaseDate:t", "c:i"});
    ASSERT_EQ(releases.size(), 2u);
    // The newest release comes first: January 2010 before September 2009.
    EXPECT_EQ(releases[0].at("Title"), "Survey wave 2");
    EXPECT_EQ(releases[1].at("ReleaseDate"), "09/15/2009");
    // For a release, c is the number of its subjects, two from the fixture's pairing. For a
    // request below, it is the stored number asked for, 25.
    EXPECT_EQ(releases[1].at("c"), "2");
    const auto requests =
        Call("uspLoadRequests", {I("ProjectId", m_p1)}, {"Title:t", "RequestDate:t", "c:i"});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("c"), "25");

    const auto ids =
        Call("uspGetSubjectIdsReleased",
             {I("@ProjectId", m_p1), S("@Name", "Cohort recall"), S("@Date", "09/15/2009")}, {"SubjectId:i"});
    // A release is named by project, title and date together, and the date is given in the form
    // the program was shown.
    ASSERT_EQ(ids.size(), 2u);
    const auto subject =
        Call("uspLoadSubjectbyId", {I("@SubjectId", std::stoi(ids[0].at("SubjectId")))},
             {"LastName:t", "FirstName:t", "Parent:t", "Birth:t", "Address:t", "City:t", "State:t", "Zip:i",
              "Phone1:t", "Phone1Type:t", "Phone2:t", "Phone2Type:t", "Email:t", "Sex:t", "Contact:t"});
    ASSERT_EQ(subject.size(), 1u);
    EXPECT_EQ(subject[0].at("Parent"), "Lee, Kim");
    EXPECT_EQ(subject[0].at("Birth"), "02/03/2001");
    // The zip code is read as a whole number, so it comes back as 68 without leading zeros.
    EXPECT_EQ(subject[0].at("Zip"), "68");
    EXPECT_EQ(subject[0].at("Phone1"), "0");

    // Uses the same three values as the look-up above, so only the release of that title and date
    // goes and the other one stays.
    Call("uspDeleteRelease", {I("@ProjectId", m_p1), S("@Name", "Cohort recall"), S("@Date", "09/15/2009")});
    releases = Call("uspLoadReleases", {I("ProjectId", m_p1)}, {"Title:t"});
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].at("Title"), "Survey wave 2");
    EXPECT_TRUE(Call("uspGetSubjectIdsReleased",
                     {I("@ProjectId", m_p1), S("@Name", "Cohort recall"), S("@Date", "09/15/2009")},
                     {"SubjectId:i"})
                    .empty());
}

TEST_P(DoveContract, OtherSupportPairsRunOnTheKeptParameters) {
    const std::vector<std::string> columns = {"CDir:f",      "ProjectId:i", "PTime:t",
                                              "PPosition:t", "Start:t",     "Finish:t",
                                              "GrantNo:t",   "YrFunded:t",  "Source:t"};
    // Pending: no effort row on m_p2, but Jane leads it as PI.
    m_reports.clear();
    // Bound once for two procedures, as the program does it. Call would remove the parameters
    // after the first run, so the steps are written out here.
    Bind({I("@PersId", m_jane), S("@Name", "Smith, Jane"), I("@Status", 3)});
    ASSERT_EQ(m_session->RunStoredProcedure("uspReportSupportLoadPE"), 1);
    // Reading to the end also finishes the first result before the second procedure runs on the
    // same session.
    EXPECT_TRUE(ReadRows(columns).empty());
    ASSERT_EQ(m_session->RunStoredProcedure("uspReportSupportLoadPI"), 1) << Reports();
    auto rows = ReadRows(columns);
    m_session->RemoveParams();
    ASSERT_EQ(rows.size(), 1u);
    // Found through the PI name of the project, since there is no effort row to lead to it.
    EXPECT_EQ(rows[0].at("ProjectId"), std::to_string(m_p2));
    EXPECT_EQ(rows[0].at("PPosition"), "PI");
    EXPECT_EQ(rows[0].at("CDir"), "125000.50");
    EXPECT_EQ(rows[0].at("Start"), "07/01/2009");
    EXPECT_EQ(rows[0].at("GrantNo"), "R01 CA123456");

    // Closed: current effort and history, then the project's effort rows on one parameter.
    Bind({I("@PersId", m_jane), I("@Status", 1)});
    // Nothing has been changed or deleted yet, so the history is empty and the closed project must
    // come from the current effort.
    ASSERT_EQ(m_session->RunStoredProcedure("uspReportSupportLoadClosedPEHistory"), 1);
    EXPECT_TRUE(ReadRows({"ProjectId:i"}).empty());
    ASSERT_EQ(m_session->RunStoredProcedure("uspReportSupportLoadClosedPE"), 1) << Reports();
    rows = ReadRows({"ProjectId:i"});
    m_session->RemoveParams();
    // Of Jane's two efforts only the one on the third project counts, because that project has
    // status 1.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("ProjectId"), std::to_string(m_p3));

    Bind({I("@ProjectId", m_p3)});
    ASSERT_EQ(m_session->RunStoredProcedure("uspLoadPebyProjectId"), 1);
    rows = ReadRows({"PersId:i", "PTime:t", "PPosition:t"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("PTime"), "5 IK");
    // Runs on the project id that is still bound, so RemoveParams has to wait until after it.
    ASSERT_EQ(m_session->RunStoredProcedure("uspLoadPEHistorybyProjectId"), 1) << Reports();
    EXPECT_TRUE(ReadRows({"PersId:i", "PTime:t", "PPosition:t"}).empty());
    m_session->RemoveParams();
    // The reports were cleared once at the start, so this covers the procedures run directly in
    // this test.
    EXPECT_TRUE(m_reports.empty()) << Reports();
}

TEST_P(DoveContract, DeleteProjectAndRebuildReports) {
    Call("uspCreateReportsTable", {});
    auto count = Text("SELECT count(*) AS n FROM reports", {}, {"n:i"});
    // One row for each project of the fixture.
    EXPECT_EQ(count[0].at("n"), "3");
    Call("uspDeleteProject", {I("@ProjectId", m_p1)});
    // The project goes together with what hangs on it: its approvals, its releases and its effort
    // rows are looked up in turn.
    EXPECT_TRUE(Call("uspLoadProject", {I("@projectid", m_p1)}, {"CC:f"}).empty());
    EXPECT_TRUE(Call("uspLoadCertsbyProjectId", {I("@projectid", m_p1)}, {"IdNo:t"}).empty());
    EXPECT_TRUE(Call("uspLoadReleases", {I("ProjectId", m_p1)}, {"Title:t"}).empty());
    // Jane's effort on the third project must survive. The one on the deleted project is gone.
    EXPECT_EQ(Call("uspLoadPEbyPersId", {I("@PersId", m_jane)}, {"PEId:i"}).size(), 1u);
    Call("uspCreateReportsTable", {});
    count = Text("SELECT count(*) AS n FROM reports", {}, {"n:i"});
    // The table is built anew and not added to: two projects are left, where adding would give
    // five rows.
    EXPECT_EQ(count[0].at("n"), "2");
}

TEST_P(DoveContract, ParameterCountIsCheckedAsAServerWould) {
    // Too few, one too many, and one of the seven that a grant write needs. Each must fail instead
    // of running with missing or ignored values.
    EXPECT_EQ(TryCall("uspLoadProject", {}), 0);
    EXPECT_EQ(TryCall("uspLoadProject", {I("@projectid", m_p1), I("@extra", 1)}), 0);
    EXPECT_EQ(TryCall("uspWriteNewGrant", {I("@GrantId", -1)}), 0);
}

// Each test of the fixture runs once for each engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, DoveContract, ::testing::Values(Dbms::Embedded, Dbms::PostgreSql),
                         [](const auto& info) { return novarel::test::EngineName(info.param); });

} // namespace
