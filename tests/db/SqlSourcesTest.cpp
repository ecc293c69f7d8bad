// The SQL sources built into novarel_db: their parsers, and that both engines define the
// same procedures with the same number of parameters.
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <novarel_db/SqlSources.h>
#include <regex>

using namespace novarel::db;

namespace {

// Brings procedure names to one case for comparison. The lambda takes an unsigned char because
// tolower is undefined for negative values, which a plain char can hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(ProcedureSource, ReadsMarkersParametersAndBodiesWithoutComments) {
    const auto procedures = ParseProcedureSource("-- header\n"
                                                 "--@procedure uspA(x, Y_2)\n"
                                                 "-- why\n"
                                                 "SELECT @x;\n"
                                                 "  -- indented comment\n"
                                                 "SELECT @Y_2\n"
                                                 "--@procedure uspB()\n"
                                                 "DELETE FROM t;\n");
    ASSERT_EQ(procedures.size(), 2u);
    EXPECT_EQ(procedures[0].name, "uspA");
    EXPECT_EQ(procedures[0].params, (std::vector<std::string>{"x", "Y_2"}));
    // Comment lines disappear even when indented, and the line breaks between the remaining lines
    // stay. Only the last line break is cut: a closing semicolon is kept, as uspB shows.
    EXPECT_EQ(procedures[0].body, "SELECT @x;\nSELECT @Y_2");
    EXPECT_TRUE(procedures[1].params.empty());
    EXPECT_EQ(procedures[1].body, "DELETE FROM t;");
}

// In order: a marker without parentheses, a space inside a parameter name, a name repeated in
// another case, a body of comments only, and a name that starts with a digit.
TEST(ProcedureSource, RejectsMalformedMarkersRepeatsAndEmptyBodies) {
    for (const char* text : {"--@procedure uspA x\nSELECT 1;", "--@procedure uspA(a b)\nSELECT 1;",
                             "--@procedure uspA()\nSELECT 1;\n--@procedure USPA()\nSELECT 2;",
                             "--@procedure uspA()\n-- nothing\n", "--@procedure 1bad()\nSELECT 1;"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseProcedureSource(text), std::runtime_error);
    }
}

TEST(SqlScript, SplitsAtSemicolonsOutsideQuotesBodiesAndComments) {
    const auto statements = SplitSqlScript(
        "CREATE TABLE a (x text DEFAULT ';');\n"
        "-- a comment; with a semicolon\n"
        "CREATE FUNCTION f() RETURNS void LANGUAGE sql AS $$ DELETE FROM a; DELETE FROM b $$;\n"
        "DO $body$ BEGIN PERFORM 1; END $body$;\n"
        "SELECT 'it''s; fine', \"odd;name\" /* c; */ FROM a;\n"
        "-- trailing comment only\n");
    // The semicolons in the literal, the comments and the two dollar-quoted bodies do not split,
    // and the trailing comment makes no fifth statement.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0], "CREATE TABLE a (x text DEFAULT ';')");
    // Looks only for the end of the body, so the test leaves open whether the comment before
    // CREATE FUNCTION stays in the statement.
    EXPECT_NE(statements[1].find("DELETE FROM b $$"), std::string::npos);
    EXPECT_EQ(statements[2], "DO $body$ BEGIN PERFORM 1; END $body$");
    EXPECT_EQ(statements[3], "SELECT 'it''s; fine', \"odd;name\" /* c; */ FROM a");
}

TEST(BuiltInSources, BothEnginesDefineTheSameProceduresWithTheSameParameterCounts) {
    std::map<std::string, std::size_t> embedded;
    for (const ProcedureSource& p : ParseProcedureSource(EmbeddedProceduresSql()))
        embedded[Lower(p.name)] = p.params.size();

    std::map<std::string, std::size_t> postgres;
    // The joined text needs a name of its own, because the regex iterators and their matches point
    // into it.
    const std::string text = std::string(PostgresProceduresSql()) + std::string(PostgresReadsSql());
    // The parameter list ends at the first closing parenthesis. A type with its own parentheses
    // would be miscounted: "a varchar(20), b int" is cut after 20 and counts as one parameter.
    const std::regex function(R"(CREATE (?:OR REPLACE )?FUNCTION (usp\w+)\(([^)]*)\))", std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), function); it != std::sregex_iterator();
         ++it) {
        const std::string params = (*it)[2];
        // Counts commas plus one, so "a int, b text" gives 2. A blank list has no comma either and
        // must give 0 instead of 1.
        postgres[Lower((*it)[1])] =
            params.find_first_not_of(" \n") == std::string::npos
                ? 0
                : static_cast<std::size_t>(std::count(params.begin(), params.end(), ',')) + 1;
    }
    EXPECT_EQ(embedded.size(), 45u);
    EXPECT_EQ(embedded, postgres);
    // Stays below the comparison, because operator[] adds a missing name with a count of 0 and
    // would change the map.
    EXPECT_EQ(embedded["uspwritenewproject"], 27u);
    EXPECT_EQ(embedded["uspwritenewgrant"], 7u);
}

TEST(BuiltInSources, PostgresScriptsCarryNoParameterMarkersOrDriverEscapes) {
    // The ODBC driver would take a '?' for a parameter and '{' for an escape, even in a body.
    for (std::string_view script : {PostgresSchemaSql(), PostgresProceduresSql(), PostgresReadsSql(),
                                    PostgresAccessSql(), PostgresAccessFunctionSql()}) {
        EXPECT_EQ(script.find('?'), std::string_view::npos);
        EXPECT_EQ(script.find('{'), std::string_view::npos);
    }
    EXPECT_GT(SplitSqlScript(PostgresSchemaSql()).size(), 20u);
    EXPECT_GT(SplitSqlScript(EmbeddedSchemaSql()).size(), 20u);
}

} // namespace
