// The behaviour of a MyADO session that the program relies on, run against the
// embedded engine and against PostgreSQL through ODBC.
#include "EngineContext.h"
#include "ScopedLocale.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <vellumox/MyADO.h>

using namespace vxtest;
using vellumox::ComError;

namespace {

// Runs one set of session checks against each engine. SetUp makes the engine's context, installs a
// recorder as the session's reporter and signs in, so a test starts with a connected session and
// whatever is reported lands in Reports(). Running a command gives 1 or 0, the getters give a
// fixed value when they cannot read, and other misuse throws ComError, so many tests check both
// the return value and the reports. Bound parameters last until RemoveParams, and the current
// result lasts until another run succeeds. Two derived fixtures hold the checks meant for engines
// behind a connection string.
class Conformance : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        m_context = MakeContext(GetParam());
        // Comes before the sign-in, so that the options already apply to connecting and a report
        // made then is recorded too.
        m_recorder.Install(m_session, m_context->BaseOptions());
        ASSERT_EQ(SignIn(m_session), 1);
    }

    // Takes the session as an argument so that tests can sign in a second one with the same
    // account.
    int SignIn(MyADO& session) {
        return session.SetDataSource(m_context->Server(), m_context->AdminUser(), m_context->AdminPassword(),
                                     m_context->Database());
    }

    std::vector<std::string>& Reports() { return m_recorder.Texts(); }

    // Members are destroyed in reverse order, so the session goes first, while the recorder it
    // reports to and the context it was signed in through still exist. Keep the context declared
    // first.
    std::unique_ptr<EngineContext> m_context;
    Recorder m_recorder;
    MyADO m_session;
};

// Gives the code as reports show it, in lower-case hex without a prefix. The cast makes a negative
// code print as its eight digits, such as 80040e14.
std::string Hex(std::int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code));
    return text;
}

TEST_P(Conformance, WrongPasswordGivesZeroWithoutReportThenGoodOneSignsIn) {
    MyADO session;
    Recorder recorder;
    recorder.Install(session, m_context->BaseOptions());
    EXPECT_EQ(session.SetDataSource(m_context->Server(), m_context->AdminUser(), "not the password",
                                    m_context->Database()),
              0);
    EXPECT_EQ(session.m_bConnected, 0);
    EXPECT_EQ(session.IsConnected(), 0);
    EXPECT_TRUE(recorder.Texts().empty());
    // The objects were made; the connection keeps what the server said.
    ASSERT_TRUE(session.m_pConnection && session.m_pCommand && session.m_pRecordset);
    // A refused sign-in is not reported, so the connection's own error list is where the reason
    // can be read.
    EXPECT_FALSE(session.m_pConnection->Errors().empty());
    // After a failed sign-in a run gives 0, whereas on a session that never tried to sign in the
    // same call throws, as the next test shows.
    EXPECT_EQ(session.RunStoredProcedure("uspCountPeople"), 0);
    EXPECT_TRUE(recorder.Texts().empty());

    // The same object can be used again after a refusal; no new session is needed.
    EXPECT_EQ(SignIn(session), 1);
    EXPECT_EQ(session.m_bConnected, 1);
    EXPECT_EQ(vellumox::EngineOf(session),
              GetParam() == EngineKind::Embedded ? vellumox::Engine::Embedded : vellumox::Engine::Odbc);
    EXPECT_EQ(vellumox::DbmsName(session), GetParam() == EngineKind::Embedded ? "SQLite" : "PostgreSQL");
}

TEST_P(Conformance, BeforeSigningInGettersGiveFixedValuesAndHandlesRaise) {
    MyADO session;
    Recorder recorder;
    recorder.Install(session, m_context->BaseOptions());
    // The three handles stay null until the first SetDataSource.
    EXPECT_FALSE(session.m_pConnection || session.m_pCommand || session.m_pRecordset);
    EXPECT_EQ(session.GetStringField("Name"), "");
    EXPECT_EQ(session.GetIntField("Score"), -1);
    EXPECT_EQ(session.GetFloatField("Ratio"), -1.0f);
    EXPECT_TRUE(recorder.Texts().empty());
    try {
        // IsEOF has no neutral answer to give without a result, so unlike the getters above it
        // throws.
        session.IsEOF();
        FAIL() << "IsEOF without a result must raise";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), vellumox::kPointer);
        EXPECT_EQ(error.ErrorMessage(), "Invalid pointer");
    }
    EXPECT_THROW(session.BindIntParam("@Id", 1), ComError);
    EXPECT_THROW(session.RunStoredProcedure("uspCountPeople"), ComError);
}

TEST_P(Conformance, ReadsRowsForwardWithColumnsFoundRegardlessOfCase) {
    ASSERT_EQ(m_session.RunStoredProcedure("uspListPeople"), 1);
    std::vector<int> ids;
    while (m_session.IsEOF() == 0) {
        ids.push_back(m_session.GetIntField("PersId"));
        EXPECT_EQ(m_session.GetIntField("persid"), ids.back());
        EXPECT_EQ(m_session.GetIntField("PERSID"), ids.back());
        m_session.MoveNext();
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
    // True is -1 here and not 1, so callers should compare with 0.
    EXPECT_EQ(m_session.IsEOF(), -1);
    try {
        m_session.MoveNext();
        FAIL() << "MoveNext past the end must raise";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), vellumox::kNoCurrentRow);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_P(Conformance, EmptyResultIsAtEndAtOnce) {
    m_session.BindIntParam("@Id", 999);
    // Finding no row is not a failure: the run gives 1 and the result is already at its end.
    ASSERT_EQ(m_session.RunStoredProcedure("uspGetPerson"), 1);
    // Removing the parameters does not touch the result that the run has produced.
    m_session.RemoveParams();
    EXPECT_EQ(m_session.IsEOF(), -1);
    // Reading a column there is reported and gives the fixed value.
    EXPECT_EQ(m_session.GetStringField("Name"), "");
    ASSERT_EQ(Reports().size(), 1u);
    // rfind with position 0 checks the start of the text alone. What follows the code is not
    // compared, as its wording may differ between engines.
    EXPECT_EQ(Reports()[0].rfind("Error\n" + Hex(vellumox::kNoCurrentRow), 0), 0u) << Reports()[0];
}

TEST_P(Conformance, TextIsTrimmedOnTheRightOnly) {
    m_session.BindIntParam("@Id", 2);
    ASSERT_EQ(m_session.RunStoredProcedure("uspGetPerson"), 1);
    m_session.RemoveParams();
    // The two leading spaces are part of the value and have to survive.
    EXPECT_EQ(m_session.GetStringField("Name"), "  Bob");
    EXPECT_EQ(m_session.GetStringField("City"), " Lyon");
    EXPECT_EQ(m_session.GetStringField("Ratio"), "1.25");
    EXPECT_EQ(m_session.GetStringField("Score"), "20");
}

TEST_P(Conformance, TheEmptyDateReadsAsEmptyText) {
    struct Case {
        int id;
        const char* expected;
    };
    // An early date is not blanked merely for being early: persons 2 and 4 keep 1/1/1900 and
    // 01/01/1901 as text.
    for (const Case& c : {Case{1, ""}, Case{2, "1/1/1900"}, Case{3, ""}, Case{4, "01/01/1901"}}) {
        m_session.BindIntParam("@Id", c.id);
        ASSERT_EQ(m_session.RunStoredProcedure("uspGetPerson"), 1);
        m_session.RemoveParams();
        EXPECT_EQ(m_session.GetStringField("Since"), c.expected) << "person " << c.id;
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_P(Conformance, NullTextIsSilentNullNumbersAreReported) {
    m_session.BindIntParam("@Id", 3);
    ASSERT_EQ(m_session.RunStoredProcedure("uspGetPerson"), 1);
    m_session.RemoveParams();
    EXPECT_EQ(m_session.GetStringField("Name"), "");
    EXPECT_TRUE(Reports().empty());

    // -1 could also be a stored value, so it is the report that tells a null number from a real
    // one.
    EXPECT_EQ(m_session.GetIntField("Score"), -1);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "Error\n80020005Type mismatch.");

    EXPECT_EQ(m_session.GetFloatField("Ratio"), -1.0f);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[1], "Error\n80020005Type mismatch.");
}

TEST_P(Conformance, MisspeltColumnIsReportedAndReadsEmpty) {
    m_session.BindIntParam("@Id", 1);
    ASSERT_EQ(m_session.RunStoredProcedure("uspGetPerson"), 1);
    m_session.RemoveParams();
    EXPECT_EQ(m_session.GetStringField("Nmae"), "");
    EXPECT_EQ(m_session.GetIntField("Scroe"), -1);
    // Two misspelt reads, two reports: each getter reports for itself.
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].rfind("Error\n800a0cc1Unknown error 0x800A0CC1", 0), 0u) << Reports()[0];
    // Reading does not move the row.
    EXPECT_EQ(m_session.GetStringField("name"), "Ann");
    EXPECT_EQ(m_session.GetFloatField("ratio"), 0.5f);
}

TEST_P(Conformance, ParametersArriveTypedAndTheFloatWidenedExactly) {
    m_session.BindStringParam("@Text", "Zoë ✓ 日本");
    // One above the lowest 32-bit value, so a loss of sign or width on the way would show.
    m_session.BindIntParam("@Number", -2147483647);
    m_session.BindFloatParam("@Amount", 0.1f);
    ASSERT_EQ(m_session.RunStoredProcedure("uspEcho"), 1);
    m_session.RemoveParams();
    EXPECT_EQ(m_session.GetStringField("TextValue"), "Zoë ✓ 日本");
    EXPECT_EQ(m_session.GetIntField("IntValue"), -2147483647);
    // The double nearest the float 0.1, not 0.1.
    EXPECT_EQ(m_session.GetStringField("FloatValue"), "0.100000001490116");
    // The comparison happens inside the database: the float 0.1 widened to double is slightly more
    // than 0.1, so 1 proves that the widened value arrived and not a rounded one.
    EXPECT_EQ(m_session.GetIntField("AboveTenth"), 1);
    // Narrowing the double again gives exactly the float that was sent.
    EXPECT_EQ(m_session.GetFloatField("FloatValue"), 0.1f);

    m_session.BindStringParam("@Text", "");
    m_session.BindIntParam("@Number", 0);
    m_session.BindFloatParam("@Amount", -999.0f);
    ASSERT_EQ(m_session.RunStoredProcedure("uspEcho"), 1);
    m_session.RemoveParams();
    EXPECT_EQ(m_session.GetStringField("TextValue"), "");
    EXPECT_EQ(m_session.GetFloatField("FloatValue"), -999.0f);
    EXPECT_TRUE(Reports().empty());
}

TEST_P(Conformance, ParametersStayBoundUntilRemoved) {
    m_session.BindIntParam("@A", 1);
    ASSERT_EQ(m_session.RunStoredProcedure("uspEchoOne"), 1);
    EXPECT_EQ(m_session.GetIntField("a"), 1);

    // No RemoveParams: the next call sends the first call's value, then its own.
    m_session.BindIntParam("@B", 2);
    // @A is still there from the first call, and @B was added after it.
    EXPECT_EQ(m_session.m_pCommand->ParameterCount(), 2u);
    ASSERT_EQ(m_session.RunStoredProcedure("uspEchoTwo"), 1);
    EXPECT_EQ(m_session.GetIntField("A"), 1);
    EXPECT_EQ(m_session.GetIntField("B"), 2);
    EXPECT_TRUE(Reports().empty());

    // A procedure that takes one parameter refuses two.
    EXPECT_EQ(m_session.RunStoredProcedure("uspEchoOne"), 0);
    ASSERT_GE(Reports().size(), 2u);
    // Goes through all reports but the last: the provider's errors come first, each with its
    // number and a tab, and the session's own error closes the list. Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < Reports().size(); ++i)
        EXPECT_EQ(Reports()[i].rfind("Error number: 80040e14\t", 0), 0u) << Reports()[i];
    EXPECT_EQ(Reports().back().rfind("Error\n80040e14IDispatch error #3092", 0), 0u) << Reports().back();

    m_session.RemoveParams();
    EXPECT_EQ(m_session.m_pCommand->ParameterCount(), 0u);
    m_session.RemoveParams(); // nothing to remove: no effect
    EXPECT_EQ(m_session.m_pCommand->ParameterCount(), 0u);
}

TEST_P(Conformance, TextQueryTakesTheBoundParametersForItsMarkers) {
    m_session.BindIntParam("@Id", 4);
    m_session.BindStringParam("@City", "Oslo");
    // The markers take the values in the order of binding, so @Id fills the first and @City the
    // second; the names do not appear in the query.
    ASSERT_EQ(m_session.RunTextQuery("SELECT name AS Name FROM people WHERE id = ? AND city = ?"), 1);
    m_session.RemoveParams();
    EXPECT_EQ(m_session.GetStringField("NAME"), "Dee");
    m_session.MoveNext();
    EXPECT_EQ(m_session.IsEOF(), -1);

    // A marker with no bound value fails.
    m_session.BindIntParam("@Id", 4);
    // One value is bound for two markers, so the run has to fail instead of treating the second as
    // null.
    EXPECT_EQ(m_session.RunTextQuery("SELECT name AS Name FROM people WHERE id = ? AND city = ?"), 0);
    m_session.RemoveParams();
    EXPECT_FALSE(Reports().empty());
}

TEST_P(Conformance, RepeatedRunsOfOneCommandEachGiveTheirOwnRows) {
    // The engines keep prepared statements and what they know of their results between runs.
    const std::string query = "SELECT name AS Name, id AS Id FROM people WHERE id = ? OR id = ? ORDER BY id";
    // {4, 1} finds two rows, {2, 2} finds one row through both markers, and 99 matches nobody, so
    // the number of rows changes from run to run under the same query text.
    const std::pair<int, int> ids[] = {{4, 1}, {2, 2}, {3, 99}};
    for (int round = 0; round < 2; ++round) {
        for (const auto& [first, second] : ids) {
            m_session.BindIntParam("@A", first);
            m_session.BindIntParam("@B", second);
            ASSERT_EQ(m_session.RunTextQuery(query), 1);
            m_session.RemoveParams();
            std::vector<int> seen;
            for (; m_session.IsEOF() == 0; m_session.MoveNext())
                seen.push_back(m_session.GetIntField("ID"));
            // Works out what the query should give: {4, 1} becomes 1, 4; {2, 2} becomes 2; {3, 99}
            // becomes 3. Sorting comes first because unique removes neighbouring duplicates only.
            std::vector<int> expected{std::min(first, second), std::max(first, second)};
            expected.erase(std::remove(expected.begin(), expected.end(), 99), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            EXPECT_EQ(seen, expected) << first << "," << second;
        }
        // The same text failing once (a marker without a value) does not spoil the next run.
        m_session.BindIntParam("@A", 1);
        EXPECT_EQ(m_session.RunTextQuery(query), 0);
        m_session.RemoveParams();
    }
}

TEST_P(Conformance, FailedRunKeepsThePreviousResultAtItsRow) {
    ASSERT_EQ(m_session.RunStoredProcedure("uspListPeople"), 1);
    m_session.MoveNext();
    // Kept in order to show afterwards that the session still holds the very same result object
    // and not an equal new one.
    const auto before = m_session.m_pRecordset;
    EXPECT_EQ(m_session.RunStoredProcedure("uspNoSuchProcedure"), 0);
    EXPECT_EQ(m_session.RunTextQuery("SELECT * FROM no_such_table"), 0);
    EXPECT_EQ(m_session.m_pRecordset, before);
    EXPECT_EQ(m_session.IsEOF(), 0);
    EXPECT_EQ(m_session.GetIntField("PersId"), 2);
    EXPECT_EQ(m_session.GetStringField("Name"), "  Bob");
    // Each failure showed the provider's errors, then the session error.
    ASSERT_GE(Reports().size(), 4u);
    EXPECT_EQ(Reports().back().rfind("Error\n80040e14", 0), 0u);
}

TEST_P(Conformance, WritesPersistAndAFailingProcedureWritesNothing) {
    m_session.BindIntParam("@Id", 10);
    m_session.BindStringParam("@Name", "Eve");
    ASSERT_EQ(m_session.RunStoredProcedure("uspAddPerson"), 1);
    m_session.RemoveParams();
    // Engines differ in what a command without rows leaves behind, so the context says whether a
    // closed result is to be expected.
    if (m_context->WritesGiveClosedResult()) {
        try {
            m_session.IsEOF();
            FAIL() << "a command without rows gives a closed result";
        } catch (const ComError& error) {
            EXPECT_EQ(error.Error(), vellumox::kClosedResult);
        }
    }

    m_session.BindIntParam("@Id", 11);
    // The procedure fails after it has begun to write, so its insert has to be undone as well.
    EXPECT_EQ(m_session.RunStoredProcedure("uspAddThenFail"), 0);
    m_session.RemoveParams();

    ASSERT_EQ(m_session.RunStoredProcedure("uspCountPeople"), 1);
    // The four people at the start plus Eve make 5; person 11 would make it 6.
    EXPECT_EQ(m_session.GetIntField("N"), 5);
}

// A program asks whether a procedure is there before it relies on one that older databases lack;
// the question neither reports nor disturbs the current result or the bound parameters.
TEST_P(Conformance, TellsWhetherTheDatabaseOffersAProcedureWithoutAReport) {
    MyADO unsigned_;
    // Without a connection the answer is Unknown and not No, so a caller can tell "cannot ask"
    // from "not there".
    EXPECT_EQ(vellumox::OffersProcedure(unsigned_, "uspListPeople"), vellumox::Offered::Unknown);

    ASSERT_EQ(m_session.RunStoredProcedure("uspListPeople"), 1);
    // Moves to row 2 and binds a parameter, so that there is a position and a binding the
    // questions could disturb.
    m_session.MoveNext();
    m_session.BindIntParam("@Id", 2);
    struct Case {
        const char* name;
        vellumox::Offered offered;
    };
    // Upper-case letters must still find the procedure. In a LIKE pattern the underscore in
    // uspList_eople would match the P of uspListPeople, so No shows that the name is compared
    // literally.
    for (const Case& c :
         {Case{"uspListPeople", vellumox::Offered::Yes}, Case{"USPCOUNTPEOPLE", vellumox::Offered::Yes},
          Case{"uspGetPerson", vellumox::Offered::Yes}, Case{"uspNoSuchThing", vellumox::Offered::No},
          Case{"uspList_eople", vellumox::Offered::No}, Case{"uspListPeople;drop", vellumox::Offered::No}})
        EXPECT_EQ(vellumox::OffersProcedure(m_session, c.name), c.offered) << c.name;
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Reports().empty()) << Reports().front();
    EXPECT_EQ(vellumox::LastFailure(m_session), vellumox::Failure::None);
    // The result is where it was, and the parameter is still bound for the next call.
    EXPECT_EQ(m_session.GetIntField("PersId"), 2);
    // Runs with the @Id of 2 that was bound before the questions were asked.
    ASSERT_EQ(m_session.RunStoredProcedure("uspGetPerson"), 1);
    EXPECT_EQ(m_session.GetStringField("Name"), "  Bob");
    m_session.RemoveParams();

    if (GetParam() == EngineKind::Postgres) {
        // A function the login may not execute is not offered to it.
        const std::string clerk = m_context->CreateLogin("clerk", "pw-clerk");
        MyADO session;
        m_recorder.Install(session, m_context->BaseOptions());
        ASSERT_EQ(session.SetDataSource(m_context->Server(), clerk, "pw-clerk", m_context->Database()), 1);
        EXPECT_EQ(vellumox::OffersProcedure(session, "uspCountPeople"), vellumox::Offered::Yes);
        // The right is taken away through the administrator's session while the clerk stays signed
        // in, so the second answer must reflect the present state and not a remembered one.
        ASSERT_EQ(m_session.RunTextQuery("REVOKE EXECUTE ON FUNCTION uspCountPeople() FROM PUBLIC"), 1);
        EXPECT_EQ(vellumox::OffersProcedure(session, "uspCountPeople"), vellumox::Offered::No);
        EXPECT_TRUE(Reports().empty()) << Reports().front();
    }
}

TEST_P(Conformance, CopiesShareTheCommandButNotTheCurrentResult) {
    ASSERT_EQ(m_session.RunStoredProcedure("uspListPeople"), 1);
    // A copy takes over the handles, so both sessions use one connection and one command.
    MyADO copy(m_session);
    EXPECT_EQ(copy.m_pConnection, m_session.m_pConnection);
    EXPECT_EQ(copy.m_pCommand, m_session.m_pCommand);
    EXPECT_EQ(copy.m_bConnected, 1);

    m_session.BindIntParam("@Id", 4);
    // Bound through the original and seen through the copy, because the parameters belong to the
    // shared command.
    EXPECT_EQ(copy.m_pCommand->ParameterCount(), 1u);
    // The run gives the copy a new result of its own; the original's handle still points to the
    // old one.
    ASSERT_EQ(copy.RunStoredProcedure("uspGetPerson"), 1);
    EXPECT_EQ(copy.GetStringField("Name"), "Dee");
    // The original still walks its own result.
    EXPECT_EQ(m_session.GetIntField("PersId"), 1);
    m_session.MoveNext();
    EXPECT_EQ(m_session.GetIntField("PersId"), 2);
    EXPECT_EQ(copy.GetIntField("PersId"), 4);

    // Clears the parameters for both sessions, so code that copies a session has to agree on who
    // removes them.
    copy.RemoveParams();
    EXPECT_EQ(m_session.m_pCommand->ParameterCount(), 0u);

    MyADO assigned;
    assigned = copy;
    // Right after an assignment even the result is shared, until one of the two runs something
    // else.
    EXPECT_EQ(assigned.m_pRecordset, copy.m_pRecordset);
    EXPECT_EQ(assigned.m_pCommand, m_session.m_pCommand);
    EXPECT_EQ(assigned.IsConnected(), 1);
    EXPECT_EQ(assigned.GetStringField("Name"), "Dee");
}

TEST_P(Conformance, PasswordWithDelimitersSignsIn) {
    // Semicolons, braces and equals signs have a meaning in connection strings, and %2B and + have
    // one in URL encoding; here they are plain characters of a password.
    for (const std::string password : {"p;w}d{=x", "a}}b; c%2B+", "x;database=other"}) {
        const std::string login = m_context->CreateLogin("quirky", password);
        MyADO session;
        Recorder recorder;
        recorder.Install(session, m_context->BaseOptions());
        ASSERT_EQ(session.SetDataSource(m_context->Server(), login, password, m_context->Database()), 1)
            << password;
        EXPECT_EQ(session.m_bConnected, 1);
        // Being in the same database as the fixture's session shows that "database=other" was
        // taken as part of the password.
        EXPECT_EQ(m_context->CurrentDatabase(session), m_context->CurrentDatabase(m_session)) << password;
    }
}

// What only the engines reached through ODBC do.
class OdbcConformance : public Conformance {};

TEST_P(OdbcConformance, CommandWithSeveralResultSetsGivesTheFirst) {
    // As ADO gives the first record set of a SQL Server procedure that returns more than one.
    ASSERT_EQ(m_session.RunTextQuery("DELETE FROM people WHERE id = 99; SELECT name AS Name FROM people "
                                     "WHERE id = 1; SELECT name AS Name FROM people WHERE id = 4"),
              1);
    // The DELETE gives no rows and is passed over, so the first SELECT supplies the current
    // result.
    EXPECT_EQ(m_session.GetStringField("Name"), "Ann");
    m_session.MoveNext();
    // The end comes after Ann: the rows of the second SELECT are not added to the first.
    EXPECT_EQ(m_session.IsEOF(), -1);
    // A failure in a later statement still fails the call.
    const auto before = m_session.m_pRecordset;
    EXPECT_EQ(m_session.RunTextQuery("SELECT 1 AS One; SELECT * FROM no_such_table"), 0);
    EXPECT_EQ(m_session.m_pRecordset, before); // the previous result is kept
}

// Only an engine reached through a connection string can be attacked through one.
class ConnectionStringConformance : public Conformance {};

TEST_P(ConnectionStringConformance, TypedDelimitersCannotAddAttributes) {
    // Were the password inserted as typed, the first would sign in to another
    // database and the second with the administrator's password.
    const std::string login = m_context->CreateLogin("plain", "x");
    MyADO session;
    Recorder recorder;
    recorder.Install(session, m_context->BaseOptions());
    EXPECT_EQ(session.SetDataSource(m_context->Server(), login, "x;database=postgres", m_context->Database()),
              0);
    EXPECT_EQ(session.SetDataSource(m_context->Server(), login, "wrong;pwd=x", m_context->Database()), 0);
    // ODBC uses braces to enclose a value, so if they were passed on unescaped, {x} would be read
    // as the correct password x.
    EXPECT_EQ(session.SetDataSource(m_context->Server(), login, "{x}", m_context->Database()), 0);
    EXPECT_EQ(session.SetDataSource(m_context->Server(), login + ";uid=" + login, "x", m_context->Database()),
              0);
    EXPECT_EQ(session.m_bConnected, 0);
    // The plain values sign in, so the refusals above came from the added characters and not from
    // a bad account.
    EXPECT_EQ(session.SetDataSource(m_context->Server(), login, "x", m_context->Database()), 1);
}

TEST_P(Conformance, TextCommandsRunAlikeFromTheirFirstRunOn) {
    auto count = [this] {
        EXPECT_EQ(m_session.RunTextQuery("SELECT count(*) AS N FROM people"), 1);
        return m_session.GetIntField("N");
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The first round sends each text for the first time; the second after many others.
        EXPECT_EQ(m_session.RunTextQuery("BEGIN"), 1);
        // Each round uses other ids, 50 and 60 and then 51 and 61, so the second does not meet the
        // row kept by the first.
        m_session.BindIntParam("@Id", 50 + round);
        EXPECT_EQ(m_session.RunTextQuery("INSERT INTO people(id, name) VALUES (?, 'undone')"), 1);
        m_session.RemoveParams();
        EXPECT_EQ(m_session.RunTextQuery("ROLLBACK"), 1);
        // Round 0 finds the 4 original people after the rollback and 5 after the commit below;
        // round 1 starts from those 5 and ends with 6.
        EXPECT_EQ(count(), 4 + round);

        EXPECT_EQ(m_session.RunTextQuery("BEGIN"), 1);
        m_session.BindIntParam("@Id", 60 + round);
        EXPECT_EQ(m_session.RunTextQuery("INSERT INTO people(id, name) VALUES (?, 'kept')"), 1);
        m_session.RemoveParams();
        EXPECT_EQ(m_session.RunTextQuery("COMMIT"), 1);
        EXPECT_EQ(count(), 5 + round);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(m_session.RunTextQuery("SELECT " + std::to_string(i) + " AS n"), 1);
    }
    EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_P(Conformance, NumbersCrossTextAlikeUnderACommaDecimalLocale) {
    const novarel::test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.Ok()) << "the locale de_DE.UTF-8 is missing; scripts/setup.sh makes it";
    char probe[16];
    // Without this probe the test could pass under a locale that writes points and would prove
    // nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5"); // the C library itself now writes commas

    m_session.BindIntParam("@Id", 2);
    ASSERT_EQ(m_session.RunStoredProcedure("uspGetPerson"), 1);
    m_session.RemoveParams();
    EXPECT_EQ(m_session.GetStringField("Ratio"), "1.25");
    EXPECT_EQ(m_session.GetFloatField("Ratio"), 1.25f);

    // Text columns are converted when read as numbers: 2.7 rounds to 3 instead of being cut to 2,
    // and the spaces around -0.5e1 are accepted, giving -5.
    ASSERT_EQ(m_session.RunTextQuery("SELECT '1234.56' AS Amount, '2.7' AS Count, ' -0.5e1 ' AS Small"), 1);
    EXPECT_EQ(m_session.GetFloatField("Amount"), 1234.56f);
    EXPECT_EQ(m_session.GetIntField("Count"), 3);
    EXPECT_EQ(m_session.GetFloatField("Small"), -5.0f);

    m_session.BindStringParam("@Text", "x");
    m_session.BindIntParam("@Number", 1);
    m_session.BindFloatParam("@Amount", 1.5f);
    ASSERT_EQ(m_session.RunStoredProcedure("uspEcho"), 1);
    m_session.RemoveParams();
    // 1.5 is exact as a float, so widening adds no digits, unlike 0.1 in the test above.
    EXPECT_EQ(m_session.GetStringField("FloatValue"), "1.5");
    EXPECT_EQ(m_session.GetFloatField("FloatValue"), 1.5f);
    EXPECT_EQ(m_session.GetIntField("AboveTenth"), 1);
    EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_P(Conformance, InfiniteAndNotANumberValuesAreReportedNotReturned) {
    // SQLite turns 1e999 into infinity but keeps no not-a-number value, so the column Odd exists
    // for PostgreSQL alone.
    const char* const query = GetParam() == EngineKind::Embedded
                                  ? "SELECT 1e999 AS Big, -1e999 AS Small, 2.5 AS Fine"
                                  : "SELECT 'Infinity'::float8 AS Big, '-Infinity'::float8 AS Small, "
                                    "'NaN'::float8 AS Odd, 2.5::float8 AS Fine";
    ASSERT_EQ(m_session.RunTextQuery(query), 1);
    std::vector<std::string> columns = {"Big", "Small"};
    if (GetParam() == EngineKind::Postgres)
        columns.push_back("Odd");
    for (const std::string& column : columns) {
        SCOPED_TRACE(column);
        // Cleared for each column, so that the two reports counted below come from this column's
        // two reads.
        Reports().clear();
        EXPECT_EQ(m_session.GetFloatField(column), -1.0f);
        EXPECT_EQ(m_session.GetIntField(column), -1);
        ASSERT_EQ(Reports().size(), 2u);
        EXPECT_EQ(Reports()[0].rfind("Error\n" + Hex(vellumox::kOutOfRange), 0), 0u) << Reports()[0];
    }
    EXPECT_EQ(m_session.GetFloatField("Fine"), 2.5f);
}

TEST_P(Conformance, ATextNumberBeyondADoubleIsOutOfRangeOnlyWhenItIsTooLarge) {
    struct Case {
        std::string text;
        bool outOfRange;
        float value; // when in range
    };
    // What counts is the size of the whole number, not its digits or its exponent alone: a 1 with
    // 400 zeros and e-398 is simply 100, and zero stays zero whatever its exponent. Too small a
    // number becomes 0 without a report, while one beyond the largest double is reported.
    const Case cases[] = {
        {"1e-400", false, 0.0f},
        {"-1e-400", false, 0.0f},
        {"0." + std::string(400, '0') + "1e+5", false, 0.0f}, // 1e-396 despite the exponent's sign
        {"1" + std::string(400, '0') + "e-398", false, 100.0f},
        {"0.0e999999999999", false, 0.0f},
        {"1e400", true, 0},
        {"-1e400", true, 0},
        {"2" + std::string(308, '0') + "e-0", true, 0}, // 2e308 despite the exponent's sign
        {"1e99999999999999999999", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(m_session.RunTextQuery("SELECT '" + c.text + "' AS v"), 1);
        Reports().clear();
        const float value = m_session.GetFloatField("v");
        if (c.outOfRange) {
            // The same -1 that a null gives; the code in the report says that the value was out of
            // range.
            EXPECT_EQ(value, -1.0f);
            ASSERT_FALSE(Reports().empty());
            EXPECT_EQ(Reports()[0].rfind("Error\n" + Hex(vellumox::kOutOfRange), 0), 0u) << Reports()[0];
        } else {
            EXPECT_EQ(value, c.value);
            EXPECT_TRUE(Reports().empty()) << Reports().front();
        }
    }
}

// Runs each Conformance test once per engine and puts the engine's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, Conformance, ::testing::Values(EngineKind::Embedded, EngineKind::Postgres),
                         [](const ::testing::TestParamInfo<EngineKind>& info) {
                             return EngineName(info.param);
                         });
// A derived fixture inherits SetUp and the helpers but not the tests, so this adds no second run
// of the Conformance tests.
INSTANTIATE_TEST_SUITE_P(Odbc, OdbcConformance, ::testing::Values(EngineKind::Postgres),
                         [](const ::testing::TestParamInfo<EngineKind>& info) {
                             return EngineName(info.param);
                         });
INSTANTIATE_TEST_SUITE_P(Odbc, ConnectionStringConformance, ::testing::Values(EngineKind::Postgres),
                         [](const ::testing::TestParamInfo<EngineKind>& info) {
                             return EngineName(info.param);
                         });

} // namespace
