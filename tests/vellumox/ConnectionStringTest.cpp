// How each ODBC driver is given the sign-in values: written so that no typed character can add
// or change an attribute, or refused with the reason when the driver cannot carry it.
#include "odbc/OdbcConnectionString.h"

#include <gtest/gtest.h>

using vellumox::odbc::BuildConnectionString;
using vellumox::odbc::DialectOf;
using vellumox::odbc::DriverDialect;

namespace {

TEST(DriverDialect, ComesFromTheRegisteredLibraryThenTheName) {
    struct Case {
        const char* name;
        const char* library;
        DriverDialect dialect;
    };
    const Case cases[] = {
        {"SQL Server", "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", DriverDialect::Braced},
        {"FreeTDS", "libtdsodbc.so", DriverDialect::Braced},
        {"PostgreSQL Unicode", "psqlodbcw.so", DriverDialect::PsqlOdbc},
        {"SQL Server", "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", DriverDialect::PsqlOdbc},
        {"ODBC Driver 18 for SQL Server", "/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1",
         DriverDialect::Microsoft},
        {"PostgreSQL ANSI", "", DriverDialect::PsqlOdbc},
        {"SQL Server", "", DriverDialect::Braced}, // unknown: no "}}" is trusted
        {"Some Driver", "/opt/some/libsome.so", DriverDialect::Braced},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialectOf(c.name, c.library), c.dialect) << c.name << " " << c.library;
}

TEST(ConnectionString, EachDriverGetsItsQuotingOrARefusal) {
    struct Case {
        DriverDialect dialect;
        const char* user;
        const char* password;
        const char* text;    // nullptr: refused
        const char* refusal; // part of the reason
    };
    const Case cases[] = {
        // Microsoft's drivers read "}}" inside braces.
        {DriverDialect::Microsoft, "sa", "a}b;c",
         "driver={D};server={h};port={1};uid={sa};pwd={a}}b;c};database={Dove}", nullptr},
        {DriverDialect::Microsoft, "x};uid=sa", "p",
         "driver={D};server={h};port={1};uid={x}};uid=sa};pwd={p};database={Dove}", nullptr},
        // FreeTDS ends a braced value at the first "}": such a value is refused, never sent.
        {DriverDialect::Braced, "sa", "a;b{c=d",
         "driver={D};server={h};port={1};uid={sa};pwd={a;b{c=d};database={Dove}", nullptr},
        {DriverDialect::Braced, "sa", "a}b", nullptr, "The password holds \"}\""},
        {DriverDialect::Braced, "sa", "x};database=master", nullptr, "The password holds \"}\""},
        {DriverDialect::Braced, "x}", "p", nullptr, "The user name holds \"}\""},
        // psqlODBC: braces on the password (it reads "}}"); other values as written.
        {DriverDialect::PsqlOdbc, "jsmith", "p}w;x",
         "driver={D};server=h;port=1;uid=jsmith;pwd={p}}w;x};database=Dove;Protocol=7.4-1;KeepaliveTime=30;"
         "KeepaliveInterval=10",
         nullptr},
        {DriverDialect::PsqlOdbc, "a;uid=postgres", "p", nullptr, "The user name holds \";\""},
        {DriverDialect::PsqlOdbc, "{x", "p", nullptr, "The user name begins with \"{\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.password);
        const auto built = BuildConnectionString(c.dialect, "D", "h:1", c.user, c.password, "Dove");
        if (c.text != nullptr) {
            EXPECT_EQ(built.text, c.text);
            EXPECT_EQ(built.refusal, "");
        } else {
            EXPECT_EQ(built.text, "");
            EXPECT_NE(built.refusal.find(c.refusal), std::string::npos) << built.refusal;
            EXPECT_NE(built.refusal.find("\"D\" cannot carry"), std::string::npos) << built.refusal;
        }
    }
    // A server name or database with "}" and a NUL anywhere are refused the same way.
    EXPECT_NE(BuildConnectionString(DriverDialect::Braced, "D", "h}", "u", "p", "Dove").refusal, "");
    EXPECT_NE(BuildConnectionString(DriverDialect::Braced, "D", "h", "u", "p", "Do}ve").refusal, "");
    EXPECT_NE(BuildConnectionString(DriverDialect::Microsoft, "D", "h", "u", std::string("p\0q", 3), "Dove")
                  .refusal,
              "");
    // A host:port splits; an IPv6 address keeps its colons.
    EXPECT_EQ(BuildConnectionString(DriverDialect::Braced, "D", "[::1]:5432", "u", "p", "Dove").text,
              "driver={D};server={::1};port={5432};uid={u};pwd={p};database={Dove}");
    EXPECT_EQ(BuildConnectionString(DriverDialect::Braced, "D", "fe80::1", "u", "p", "Dove").text,
              "driver={D};server={fe80::1};uid={u};pwd={p};database={Dove}");
}

} // namespace
