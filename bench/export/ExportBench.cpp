// ReWrite of a release of many subjects, as the Release Subjects dialog runs it (the ids with
// uspGetSubjectIdsReleased, then one uspLoadSubjectbyId per subject, the file written beside the
// target and renamed, the progress window pumped), against, in the same run on the same database:
//   raw    the same calls made through the engine's own API (sqlite3 / ODBC), the lines written
//          with plain stdio: the limit of this call pattern;
//   joined one query reading the same rows through MyADO, written by the same file writer;
//   calls  the same calls through MyADO reading no field and writing nothing: what the session
//          alone costs, the floor under the program's figure.
// Runs alternate between the three; each figure is the median with the range of the runs.
// Usage: export_bench [--subjects N] [--runs R] [--no-postgres]
#include "dialogs/CReleaseSubjectsDlg.h"
#include "document/ReleaseStore.h"
#include "document/SubjectExport.h"
#include "platform/FileDialogService.h"
#include "platform/RecordingMessageService.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <novarel_db/DatabaseCreator.h>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace novarel;

namespace {
using Clock = std::chrono::steady_clock;

// The release is looked up by title and date together: Fill inserts this title, the raw and joined
// variants bind it, and Measure searches the dialog's list for it.
const char* kTitle = "Bench release";
// The same day in two spellings: ISO for the insert in Fill, month/day/year for the procedures and
// the joined query. Change both together, or the lookups find no release.
const char* kIsoDate = "2010-06-01";
const char* kDate = "06/01/2010";

// Unlike assert this stays in every build, so calls with side effects may stand in its argument.
// The exception reaches the catch in main, which ends the current engine's run only.
void Require(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what);
}

// For the embedded engine `server` is a folder that holds Dove.sqlite; for PostgreSQL it is
// "host:port", which RawOdbc splits at the colon.
struct Target {
    std::string engine; // "embedded" or "postgres"
    std::string server, user, password;
    bool Embedded() const { return engine == "embedded"; }
};

// Names the same ODBC driver as the connection string in RawOdbc, so that the program and the raw
// variant are compared over one driver. The options are set before the data source is opened.
void SignIn(MyADO& ado, const Target& t) {
    vellumox::Options options;
    options.odbcDriver = "PostgreSQL Unicode";
    vellumox::SetOptions(ado, options);
    Require(ado.SetDataSource(t.server, t.user, t.password, "Dove") == 1, "sign-in on " + t.engine);
}

// Runs a statement with the values bound so far; returns the column "v" of every row.
std::vector<std::int32_t> Run(MyADO& ado, const std::string& sql) {
    // Only this result decides whether the statement failed. An error while rows are read ends the
    // list with what was read so far, so a caller that needs a value takes it with at(0), which
    // throws on an empty list.
    const int ok = ado.RunTextQuery(sql);
    std::vector<std::int32_t> values;
    if (ok && ado.m_pRecordset) {
        try {
            for (; ado.IsEOF() == 0; ado.MoveNext())
                values.push_back(ado.GetIntField("v"));
        } catch (const vellumox::ComError&) {
        }
    }
    // The bound values are removed before the check, so that a failed statement leaves none of
    // them behind for the next one on this connection.
    ado.RemoveParams();
    Require(ok == 1, sql);
    return values;
}

// A few projects of demo data, then `subjects` subjects of varied text (commas in parents,
// addresses and cities, quotes, "0" phones, phone numbers with "+", texts a spreadsheet would run
// as formulas) in one release of the first project. Returns the project id.
std::int32_t Fill(const Target& t, int subjects) {
    {
        // The inner block ends this session before the second connection is opened for the
        // benchmark's own rows.
        novarel::db::DoveSession session;
        session.SignIn(t.server, t.user, t.password, "Dove", "demo data");
        novarel::db::DemoOptions options;
        options.projects = 5;
        novarel::db::DemoGenerator::Fill(
            session, t.Embedded() ? novarel::db::Dbms::Embedded : novarel::db::Dbms::PostgreSql, options);
    }
    MyADO admin;
    SignIn(admin, t);
    // An aggregate without GROUP BY gives exactly one row, so at(0) finds an element.
    const std::int32_t project = Run(admin, "SELECT min(ProjectId) AS v FROM projects").at(0);
    // Birth dates repeat after 20000 subjects: subject 1 gets 1950-01-02, subject 19999 a day in
    // October 2004, and subject 20000 starts again at 1950-01-01. The two engines need different
    // date arithmetic for the same days.
    const std::string birth = t.Embedded() ? "date('1950-01-01', '+' || CAST(i % 20000 AS text) || ' days')"
                                           : "DATE '1950-01-01' + i % 20000";
    // Feeds the ? in the recursive query: n starts at 1 and grows while i is below the count, so
    // the rows are 1 to `subjects`, and a count of 1 gives one row.
    admin.BindIntParam("@count", subjects);
    // The different divisors mix the special texts across the rows. Subject 5 lives in 'Troy, NY',
    // 7 has "rear" in quotes, 11 a formula as parent, 13 a phone with "+", 17 a formula as phone
    // and 19 a formula as contact. Where two conditions meet, the first one in the CASE wins:
    // subject 33 gets 'Lee, Kim', not the formula. Measure looks for these texts in the written
    // file.
    Run(admin,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO subjects (LastName, FirstName, Parent, Birth, Address, City, State, Zip, Phone1, "
        "Phone1Type, Phone2, Phone2Type, Email, Sex, Contact) "
        "SELECT 'Lastname' || CAST(i AS text), 'First' || CAST(i % 97 AS text), "
        "CASE WHEN i % 3 = 0 THEN 'Lee, Kim' WHEN i % 11 = 0 THEN '=HYPERLINK(\"x\")' ELSE '' END, " +
            birth +
            ", CAST(i AS text) || ' Oak St, Apt ' || CAST(i % 40 AS text) || "
            "CASE WHEN i % 7 = 0 THEN ' \"rear\"' ELSE '' END, "
            "CASE WHEN i % 5 = 0 THEN 'Troy, NY' ELSE 'Omaha' END, 'NE', 68000 + i % 1300, "
            "CASE WHEN i % 13 = 0 THEN '+1 402 555 0100' WHEN i % 17 = 0 THEN '-2+3+cmd|'' /C calc''!A0' "
            "ELSE '402-555-' || CAST(1000 + i % 9000 AS text) END, 'Home', "
            "CASE WHEN i % 2 = 0 THEN '0' ELSE '402-555-0199' END, 'Work', "
            "'s' || CAST(i AS text) || '@bench.example', CASE WHEN i % 2 = 0 THEN 'F' ELSE 'M' END, "
            "CASE WHEN i % 19 = 0 THEN '@SUM(1)' ELSE 'Phone' END FROM n");
    // The statement has plain ? marks, so the values are bound in the order in which the marks
    // appear.
    admin.BindIntParam("@ProjectId", project);
    admin.BindStringParam("@Title", kTitle);
    admin.BindStringParam("@Date", kIsoDate);
    // RETURNING hands the new id back under the name "v", the column that Run reads. PostgreSQL
    // gets an explicit cast because the date is bound as text.
    const std::int32_t release =
        Run(admin, std::string("INSERT INTO releases (ProjectId, Title, ReleaseDate) VALUES (?, ?, ") +
                       (t.Embedded() ? "?" : "CAST(? AS date)") + ") RETURNING ReleaseId AS v")
            .at(0);
    // The address suffix picks out the subjects inserted above and is what keeps the demo data's
    // subjects out of the release. Measure requires the release to hold exactly `subjects` ids.
    admin.BindIntParam("@ReleaseId", release);
    Run(admin, "INSERT INTO releasesubjects (ReleaseId, SubjectId) SELECT ?, SubjectId FROM subjects "
               "WHERE Email LIKE '%@bench.example'");
    // The other variants and the dialog are all given this project id, since the release exists in
    // this project only.
    return project;
}

// A file that is missing or cannot be opened gives an empty array, which then fails the header
// check or the comparison in checkFile.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ----- the program: the dialog's ReWrite -----

class FixedFileName : public platform::FileDialogService {
public:
    // Set before the dialog runs. Each question for a file name gets this answer at once, so
    // ReWrite runs without a user and the timing holds no waiting.
    QString path;
    QString AskSaveFileName(const QString&, const QString&, const QString&) override { return path; }
};

// ----- raw: the same calls through the engine's API, written with stdio -----

// The export's field rules on the UTF-8 bytes the engine delivers. Every character the rules look
// at (comma, quote, line breaks, the formula and phone characters) is ASCII, and no byte of a
// multi-byte character is one, so they decide on the bytes as the program decides on the characters
// and the file comes out byte for byte the same.
bool RawDigit(char c) {
    // A plain comparison works for the negative char values that UTF-8 bytes can have, and does
    // not depend on the locale.
    return c >= '0' && c <= '9';
}

// Tells whether a spreadsheet could run the text. "+1 402 555 0100" is a phone number and gives
// false; "-2+3+cmd|' /C calc'!A0" starts like a number but contains letters and gives true.
bool RawFormula(std::string_view s) {
    if (s.empty())
        return false;
    const char first = s.front();
    // These first characters decide alone, whatever follows them.
    if (first == '=' || first == '@' || first == '\t' || first == '\r')
        return true;
    // Every other first character is harmless here, and so is a sign that stands alone.
    if ((first != '+' && first != '-') || s.size() == 1)
        return false;
    const char next = s[1];
    // A sign followed by a digit, a space or a bracket may begin a phone number, so the rest of
    // the text has to decide. A sign followed by anything else is a formula at once.
    const bool numberLike =
        RawDigit(next) || next == ' ' || std::string_view("()[]").find(next) != std::string_view::npos;
    if (!numberLike)
        return true;
    // One character outside the phone set is enough to make the whole text a formula. The first
    // character passes too, because both signs are in the set.
    for (char c : s)
        if (!RawDigit(c) && std::string_view(" ()[].-+/").find(c) == std::string_view::npos)
            return true;
    return false;
}

// One field: an apostrophe before a formula, quotes around a text with a comma, a quote or a line
// break, the quotes inside doubled.
void RawField(std::string& line, std::string_view s) {
    // Decided on the text without the apostrophe, which never calls for quotes itself.
    const bool quoted = s.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted)
        line += '"';
    // The apostrophe goes inside the opening quote, so that it is the first character of the
    // field's value: =HYPERLINK("x") is written as "'=HYPERLINK(""x"")".
    if (RawFormula(s))
        line += '\'';
    if (quoted) {
        for (char c : s) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    } else {
        line += s;
    }
}

// Parent and Address lose their commas before they are written as fields.
void RawFieldNoCommas(std::string& line, const std::string& s, std::string& scratch) {
    // `scratch` must not be the same string as `s`, because it is emptied first. The commas go
    // before the quoting is decided, so 'Lee, Kim' becomes Lee Kim and needs no quotes, while an
    // address with "rear" is still quoted for its quote characters.
    scratch.clear();
    for (char c : s)
        if (c != ',')
            scratch += c;
    RawField(line, scratch);
}

// Writes one subject's line as the program does: "First Last", the fields in the export's order,
// "+Zip", "0" phones empty.
void WriteRawLine(std::FILE* out, const std::string (&f)[15], int zip) {
    // f: LastName, FirstName, Parent, Birth, Address, City, State, -, Phone1, Phone1Type, Phone2,
    //    Phone2Type, Email, Sex, Contact
    // Kept between lines, as the program keeps its line buffer.
    static std::string line, name, scratch;
    // Only the exact text "0" counts as no phone. The view points into `f`, which outlives the
    // call that uses it.
    auto phone = [](const std::string& s) { return s == "0" ? std::string_view() : std::string_view(s); };
    line.clear();
    // First and last name are joined before the field rules are applied, so quotes and apostrophe
    // are decided for the whole name as one field.
    name.assign(f[1]).append(1, ' ').append(f[0]);
    RawField(line, name);
    line += ',';
    RawFieldNoCommas(line, f[2], scratch);
    line += ',';
    // The file's column order differs from the procedure's: Sex (13) comes third, before Birth
    // (3), and Contact (14) ends the line.
    RawField(line, f[13]);
    line += ',';
    RawField(line, f[3]);
    line += ',';
    RawFieldNoCommas(line, f[4], scratch);
    line += ',';
    RawField(line, f[5]);
    line += ',';
    RawField(line, f[6]);
    // The plus sign and the number bypass RawField, so zip 68005 comes out as +68005 with no
    // apostrophe before it.
    line += ",+";
    line += std::to_string(zip);
    line += ',';
    RawField(line, phone(f[8]));
    line += ',';
    RawField(line, f[9]);
    line += ',';
    RawField(line, phone(f[10]));
    line += ',';
    RawField(line, f[11]);
    line += ',';
    RawField(line, f[12]);
    line += ',';
    RawField(line, f[14]);
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
}

// Has to equal the program's kSubjectHeader plus a line break, because the raw file is compared
// with the program's byte for byte.
const char* kHeader = "Name,Parent,Gender,Birthdate,Address,City,State,Zip,Phone,Type,Phone,Type,Email,"
                      "Preferred Contact\r\n";

// The embedded engine's two date functions, as the procedures use them.
void RawMdy(sqlite3_context* context, int, sqlite3_value** argv) {
    // Turns "2010-06-01" into "06/01/2010". NULL or a text without three numbers gives an empty
    // text, not NULL.
    const auto* iso = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int y = 0, m = 0, d = 0;
    if (iso == nullptr || std::sscanf(iso, "%d-%d-%d", &y, &m, &d) != 3) {
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
        return;
    }
    // The remainders limit the width. Even with negative parts the longest result is
    // "-99/-99/-9999", 13 characters and the terminator, which fits.
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", m % 100, d % 100, y % 10000);
    // `text` is gone when the function returns, so SQLite is told to copy it; the empty literal
    // above can be passed as static.
    sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
}

// The way back: "06/01/2010" becomes "2010-06-01". A text that is no date gives NULL, and an SQL
// comparison with NULL matches no row.
void RawDate(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto* mdy = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int y = 0, m = 0, d = 0;
    if (mdy == nullptr || std::sscanf(mdy, "%d/%d/%d", &m, &d, &y) != 3) {
        sqlite3_result_null(context);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y % 10000, m % 100, d % 100);
    sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
}

// The body of a stored procedure, prepared once.
sqlite3_stmt* PrepareProcedure(sqlite3* db, const char* name) {
    // The embedded database keeps its procedures as SQL text in a table, so a call is the stored
    // body prepared as a statement. The caller owns the result and has to finalize it.
    sqlite3_stmt* lookup = nullptr;
    Require(sqlite3_prepare_v2(db, "SELECT body FROM vx_procedure WHERE name = ?1", -1, &lookup, nullptr) ==
                SQLITE_OK,
            "lookup");
    sqlite3_bind_text(lookup, 1, name, -1, SQLITE_STATIC);
    Require(sqlite3_step(lookup) == SQLITE_ROW, std::string("no procedure ") + name);
    // Copied into a string because the column's pointer is no longer valid once the lookup is
    // finalized.
    const std::string body = reinterpret_cast<const char*>(sqlite3_column_text(lookup, 0));
    sqlite3_finalize(lookup);
    sqlite3_stmt* statement = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and run many times, as the
    // subject statement is.
    Require(sqlite3_prepare_v3(db, body.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) ==
                SQLITE_OK,
            std::string("prepare ") + name);
    return statement;
}

// Opens its own connection, so opening the file and preparing both statements are part of the
// measured time. Returns the number of lines written, without the header.
int RawEmbedded(const std::string& file, std::int32_t project, const std::string& path) {
    sqlite3* db = nullptr;
    Require(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
    // Both functions have to be registered before the procedures are prepared, because SQLite
    // resolves function names while it compiles a statement.
    sqlite3_create_function_v2(db, "vx_mdy", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, RawMdy, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "vx_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, RawDate,
                               nullptr, nullptr, nullptr);
    sqlite3_stmt* idsCall = PrepareProcedure(db, "uspGetSubjectIdsReleased");
    sqlite3_bind_int(idsCall, sqlite3_bind_parameter_index(idsCall, "@ProjectId"), project);
    sqlite3_bind_text(idsCall, sqlite3_bind_parameter_index(idsCall, "@Name"), kTitle, -1, SQLITE_STATIC);
    sqlite3_bind_text(idsCall, sqlite3_bind_parameter_index(idsCall, "@Date"), kDate, -1, SQLITE_STATIC);
    std::vector<int> ids;
    // The ids are read to the end and the statement is finalized before the first subject is
    // loaded, so the two result sets are never open together.
    while (sqlite3_step(idsCall) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(idsCall, 0));
    sqlite3_finalize(idsCall);

    sqlite3_stmt* subject = PrepareProcedure(db, "uspLoadSubjectbyId");
    // The index stays the same for the prepared statement, so it is looked up once, outside the
    // loop.
    const int parameter = sqlite3_bind_parameter_index(subject, "@SubjectId");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    Require(out != nullptr, "raw output");
    std::fputs(kHeader, out);
    int lines = 0;
    std::string fields[15];
    for (int id : ids) {
        sqlite3_bind_int(subject, parameter, id);
        // An id without a row, or a failed step, writes no line. The count then falls short and
        // Measure rejects the run.
        if (sqlite3_step(subject) == SQLITE_ROW) {
            for (int c = 0; c < 15; ++c) {
                // The pointer is valid only until the statement moves on, so the text is copied;
                // NULL becomes an empty field. The strings live outside the loop and can reuse
                // their memory for the next subject.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(subject, c));
                fields[c].assign(text != nullptr ? text : "");
            }
            // Column 7 is the zip, taken here as a number; WriteRawLine does not look at its text
            // in `fields`.
            WriteRawLine(out, fields, sqlite3_column_int(subject, 7));
            ++lines;
        }
        // SQLite refuses a new value for a statement that has been stepped and not reset, so
        // without this the next id could not be bound.
        sqlite3_reset(subject);
    }
    sqlite3_finalize(subject);
    sqlite3_close(db);
    // Closing writes out what stdio still holds in its buffer, so a write that fails this late
    // shows up here.
    Require(std::fclose(out) == 0, "raw close");
    return lines;
}

// Converts the UTF-16 units that the driver delivers to UTF-8. `length` counts units, not bytes,
// and the reserved size is exact for plain ASCII.
std::string Utf8(const SQLWCHAR* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // A high surrogate takes the next unit with it, and ++i skips that unit: D83D DE00 gives
        // 10000 + F400 + 200 = 1F600 (hex). The bound check keeps a high surrogate at the very end
        // from reading past the text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For example U+00E9 becomes the bytes C3 A9: the upper bits go into the lead byte,
            // the lower six into the byte after it.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The same steps as RawEmbedded over ODBC. Connecting and disconnecting are part of the measured
// time here too.
int RawOdbc(const Target& t, std::int32_t project, const std::string& path) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC wants the version set on the environment before a connection is allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const std::string host = t.server.substr(0, t.server.find(':'));
    const std::string port = t.server.substr(t.server.find(':') + 1);
    // The braces make the driver manager take the driver name and the password literally, even
    // with characters that would otherwise end a value.
    const std::string text = "driver={PostgreSQL Unicode};server=" + host + ";port=" + port +
                             ";uid=" + t.user + ";pwd={" + t.password + "};database=Dove";
    Require(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr,
                                           reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                           SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)),
            "raw connect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);

    // The ids.
    Require(
        SQL_SUCCEEDED(SQLPrepare(
            stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("{call uspGetSubjectIdsReleased(?, ?, ?)}")),
            SQL_NTS)),
        "prepare ids");
    // ODBC keeps the addresses of bound values and reads them when the statement is executed, so
    // these variables have to live until then. SQL_NTS as the length means that a text ends at its
    // terminator.
    SQLINTEGER projectId = project;
    SQLLEN none = 0, titleLength = SQL_NTS, dateLength = SQL_NTS;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &projectId, 0, &none);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, const_cast<char*>(kTitle), 0,
                     &titleLength);
    SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 16, 0, const_cast<char*>(kDate), 0,
                     &dateLength);
    Require(SQL_SUCCEEDED(SQLExecute(stmt)), "raw ids");
    std::vector<SQLINTEGER> ids;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        SQLINTEGER id = 0;
        SQLLEN indicator = 0;
        SQLGetData(stmt, 1, SQL_C_SLONG, &id, 0, &indicator);
        ids.push_back(id);
    }
    // The cursor has to be closed before the handle is prepared again, and the three old
    // parameters are unbound because the next call has only one.
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);

    // One call per subject.
    Require(
        SQL_SUCCEEDED(SQLPrepare(
            stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("{call uspLoadSubjectbyId(?)}")), SQL_NTS)),
        "prepare subject");
    // Bound once for all subjects: every SQLExecute reads the value that `parameter` has at that
    // moment, so the loop only assigns the next id.
    SQLINTEGER parameter = 0;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &parameter, 0, &none);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    Require(out != nullptr, "raw output");
    std::fputs(kHeader, out);
    int lines = 0;
    std::string fields[15];
    // Each text column is fetched with a single call, so its text and the terminator have to fit
    // into these 512 units.
    SQLWCHAR buffer[512];
    for (SQLINTEGER id : ids) {
        parameter = id;
        if (!SQL_SUCCEEDED(SQLExecute(stmt)))
            throw std::runtime_error("raw subject call");
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        if (SQL_SUCCEEDED(SQLFetch(stmt))) {
            SQLINTEGER zip = 0;
            for (SQLUSMALLINT c = 1; c <= 15; ++c) {
                SQLLEN indicator = 0;
                // ODBC counts columns from 1, so this is the zip at index 7 of `fields`. It is
                // fetched as a number and its place in `fields` stays empty.
                if (c == 8) {
                    SQLGetData(stmt, c, SQL_C_SLONG, &zip, 0, &indicator);
                    continue;
                }
                SQLGetData(stmt, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
                // The indicator is the length in bytes without the terminator, hence the division.
                // NULL is reported as a negative value and becomes an empty text, as a length of 0
                // does.
                fields[c - 1] = indicator > 0
                                    ? Utf8(buffer, static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR))
                                    : std::string();
            }
            WriteRawLine(out, fields, zip);
            ++lines;
        }
        // Closes the cursor so that the statement can be executed again; the prepared call and the
        // bound parameter stay.
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
    Require(std::fclose(out) == 0, "raw close");
    // Handles are released from the inside out: the statement, the connection after it is
    // disconnected, then the environment.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return lines;
}

// ----- joined: one query for the same rows, the program's writer -----

int Joined(MyADO& ado, const Target& t, std::int32_t project, const QString& path) {
    // Bound in the order of the ? marks in the WHERE clause: project, title, date.
    ado.BindIntParam("@ProjectId", project);
    ado.BindStringParam("@Name", kTitle);
    ado.BindStringParam("@Date", kDate);
    // Each engine has its own names for the date functions. The birth date has to come out in the
    // same form as in the program's file, or the comparison in checkFile fails.
    const std::string mdy = t.Embedded() ? "vx_mdy" : "dove_mdy";
    const std::string date = t.Embedded() ? "vx_date(?)" : "dove_date(?)";
    // The columns carry the names that the loop below reads. The order by SubjectId matters
    // because the lines must come in the same order as in the program's file.
    const int ok = ado.RunTextQuery(
        "SELECT s.LastName, s.FirstName, s.Parent, " + mdy +
        "(s.Birth) AS Birth, s.Address, s.City, s.State, s.Zip, s.Phone1, s.Phone1Type, s.Phone2, "
        "s.Phone2Type, s.Email, s.Sex, s.Contact "
        "FROM releases r JOIN releasesubjects rs ON rs.ReleaseId = r.ReleaseId "
        "JOIN subjects s ON s.SubjectId = rs.SubjectId "
        "WHERE r.ProjectId = ? AND r.Title = ? AND r.ReleaseDate = " +
        date + " ORDER BY s.SubjectId");
    ado.RemoveParams();
    Require(ok == 1, "joined query");
    SubjectFile file(path);
    Require(file.Open(), "joined output");
    int lines = 0;
    for (; ado.IsEOF() == 0; ado.MoveNext()) {
        store::SubjectRow s;
        s.lastName = QString::fromStdString(ado.GetStringField("LastName"));
        s.firstName = QString::fromStdString(ado.GetStringField("FirstName"));
        s.parent = QString::fromStdString(ado.GetStringField("Parent"));
        s.birth = QString::fromStdString(ado.GetStringField("Birth"));
        s.address = QString::fromStdString(ado.GetStringField("Address"));
        s.city = QString::fromStdString(ado.GetStringField("City"));
        s.state = QString::fromStdString(ado.GetStringField("State"));
        s.zip = ado.GetIntField("Zip");
        s.phone1 = QString::fromStdString(ado.GetStringField("Phone1"));
        s.phone1Type = QString::fromStdString(ado.GetStringField("Phone1Type"));
        s.phone2 = QString::fromStdString(ado.GetStringField("Phone2"));
        s.phone2Type = QString::fromStdString(ado.GetStringField("Phone2Type"));
        s.email = QString::fromStdString(ado.GetStringField("Email"));
        s.sex = QString::fromStdString(ado.GetStringField("Sex"));
        s.contact = QString::fromStdString(ado.GetStringField("Contact"));
        Require(file.Add(s), "joined write");
        ++lines;
    }
    // Part of the measured time, as finishing the file is part of the time of ReWrite.
    Require(file.Commit(), "joined commit");
    return lines;
}

// ----- measuring -----

struct Figures {
    // Seconds, one entry per run in each list.
    std::vector<double> program, raw, joined, calls;
};

// Takes a copy, so the caller's list keeps its order. The list must not be empty, which main
// ensures with at least one run. An even count takes the mean of the middle two: 1, 2, 3, 10 gives
// 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Spread(const std::vector<double>& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return text;
}

// When the work throws, the exception passes through and no time is recorded for that run.
double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prepares the dialog once with the release selected, then runs the four variants `runs` times on
// the same data. A wrong count or a differing file throws, so figures are returned only when every
// check has passed.
Figures Measure(const Target& t, std::int32_t project, int subjects, int runs, const QString& folder) {
    MyADO ado;
    SignIn(ado, t);
    CReleaseSubjectsDlg dlg(ado);
    dlg.SetProjectId(project);
    dlg.LoadLists();
    // The title has to match exactly one row in the first column; with none or several it would
    // not be clear which release ReWrite writes.
    const auto rows = dlg.ReleasedList()->findItems(QString::fromLatin1(kTitle), Qt::MatchExactly, 0);
    Require(rows.size() == 1, "the release is listed");
    rows.front()->setSelected(true);

    // The dialog gets its file name and shows its messages through these installed services. The
    // replaced ones are kept and put back at the end.
    auto names = std::make_shared<FixedFileName>();
    const auto previousDialogs = platform::InstallFileDialogService(names);
    auto messages = std::make_shared<platform::RecordingMessageService>();
    const auto previousMessages = platform::InstallMessageService(messages);

    const QString programFile = folder + "/program.csv";
    const QString rawFile = folder + "/raw.csv";
    const QString joinedFile = folder + "/joined.csv";
    names->path = programFile;
    const std::string sqliteFile = t.server + "/Dove.sqlite";

    // Every file written is checked whole: the program's first file, once its lines and header are
    // right and the data's quoted and neutralised texts are in it, is the one every later file of
    // every variant must equal byte for byte. The program runs first in the first round.
    QByteArray expected;
    auto checkFile = [&](const char* variant, const QString& path) {
        // Each run writes its file anew: a file left from an earlier run proves nothing.
        const QByteArray bytes = Bytes(path);
        QFile::remove(path);
        // An empty `expected` means that no file has been accepted yet, so this branch runs for
        // the first file only.
        if (expected.isEmpty()) {
            Require(std::string_view(variant) == "program", "the program's file is the reference");
            Require(bytes.startsWith(QByteArray(kSubjectHeader) + "\r\n"), "program file header");
            // One line end per subject and one for the header: 10000 subjects need 10001.
            Require(bytes.count("\r\n") == subjects + 1, "program file lines");
            // The rarest of these texts needs subject 19, so from 20 subjects on each of them has
            // to occur; a smaller run may lack some. The contact is followed by the line break
            // because it is the last field.
            if (subjects >= 20)
                for (const char* text :
                     {",\"Troy, NY\",", "\"'=HYPERLINK(\"\"x\"\")\"", "Apt 7 \"\"rear\"\"\"",
                      ",+1 402 555 0100,", ",'-2+3+cmd|' /C calc'!A0,", ",'@SUM(1)\r\n"})
                    Require(bytes.contains(text), std::string("program file lacks ") + text);
            expected = bytes;
            return;
        }
        Require(bytes == expected, std::string(variant) + " file differs from the program's");
    };

    Figures f;
    // Only the work inside Seconds is timed; counting and comparing the files happen after the
    // clock has stopped.
    std::vector<std::function<void()>> variants = {
        [&] {
            f.program.push_back(Seconds([&] { dlg.OnReWrite(); }));
            // The recorded messages are not cleared between runs, so one message from any run
            // fails the benchmark.
            Require(messages->Messages().empty(), "ReWrite showed a message");
            Require(static_cast<int>(dlg.SubjectIds().size()) == subjects, "ids read");
            checkFile("program", programFile);
        },
        [&] {
            int lines = 0;
            f.raw.push_back(Seconds([&] {
                lines = t.Embedded() ? RawEmbedded(sqliteFile, project, rawFile.toStdString())
                                     : RawOdbc(t, project, rawFile.toStdString());
            }));
            Require(lines == subjects, "raw lines");
            checkFile("raw", rawFile);
        },
        [&] {
            int lines = 0;
            f.joined.push_back(Seconds([&] { lines = Joined(ado, t, project, joinedFile); }));
            Require(lines == subjects, "joined lines");
            checkFile("joined", joinedFile);
        },
        [&] {
            int found = 0;
            // No file is written here, so the count is the only proof of the work: a call adds 1
            // when it succeeds and delivers a row. The parameter is removed after each call so
            // that the next one again has a single value.
            f.calls.push_back(Seconds([&] {
                const auto ids = store::SubjectIdsReleased(ado, project, QString::fromLatin1(kTitle),
                                                           QString::fromLatin1(kDate));
                for (std::int32_t id : ids.Value()) {
                    ado.BindIntParam("@SubjectId", id);
                    found += ado.RunStoredProcedure("uspLoadSubjectbyId") == 1 && ado.IsEOF() == 0;
                    ado.RemoveParams();
                }
            }));
            Require(found == subjects, "bare calls");
        },
    };
    // The order turns every two rounds and runs backwards every other round, so that no variant
    // always follows the same other one (which has just read the same rows). The first round starts
    // with the program.
    const std::size_t n = variants.size();
    // With the four variants numbered 0 to 3, run 0 goes 0 1 2 3, run 1 goes 3 2 1 0, run 2 goes 1
    // 2 3 0 and run 3 goes 0 3 2 1. Each run is a permutation, so every variant runs exactly once
    // in it.
    for (int run = 0; run < runs; ++run)
        for (std::size_t i = 0; i < n; ++i)
            variants[((run % 2 ? n - 1 - i : i) + static_cast<std::size_t>(run / 2)) % n]();

    platform::InstallMessageService(previousMessages);
    platform::InstallFileDialogService(previousDialogs);
    return f;
}

// Returns the first line without its line break, or an empty string when the file cannot be read.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}
} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin when the application object is created, so this has to come
    // first. It lets the dialog run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    int subjects = 10000;
    int runs = 7;
    bool postgres = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--subjects" && i + 1 < argc) {
            // A text that is no number counts as 0 and is raised to 1, so there is at least one
            // subject to export and, below, one run to take a median of.
            subjects = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--no-postgres") {
            postgres = false;
        } else {
            std::fprintf(stderr, "usage: export_bench [--subjects N] [--runs R] [--no-postgres]\n");
            return 2;
        }
    }
    // The process id keeps two benchmarks running at the same time from sharing a cluster folder.
    const std::string pgDir =
        "/tmp/novarel-exportbench-" + std::to_string(QCoreApplication::applicationPid());
    // Only the script's normal output is dropped; its error messages still reach the terminal.
    auto script = [](const std::string& verb, const std::string& dir) {
        return std::system(
            (std::string(NOVAREL_PGCLUSTER_SCRIPT) + " " + verb + " " + dir + " >/dev/null").c_str());
    };

    std::printf("%d subjects, %d runs alternated; seconds as median (min-max)\n", subjects, runs);
    std::printf("%-9s %-22s %-22s %-22s %-22s %7s %7s %7s\n", "engine", "program", "raw (a)", "joined (b)",
                "calls only", "prog/a", "prog/b", "calls/a");
    int status = 0;
    for (const char* engineName : {"embedded", "postgres"}) {
        const std::string engine = engineName;
        if (engine == "postgres" && !postgres)
            continue;
        // Each engine is tried on its own: a failure sets the exit status and the loop goes on
        // with the next engine.
        try {
            // Holds the embedded database and the written files, and is removed when the block is
            // left, also by an exception.
            QTemporaryDir folder;
            // The server given here is the embedded engine's folder; the PostgreSQL branch
            // replaces it with the cluster's address.
            Target t{engine, folder.path().toStdString() + "/db", "bench", "bench-password"};
            if (t.Embedded()) {
                novarel::db::DatabaseCreator::CreateEmbedded(t.server, t.user, t.password);
            } else {
                if (script("start", pgDir) != 0) {
                    std::fprintf(stderr, "could not start a PostgreSQL cluster; use --no-postgres\n");
                    return 1;
                }
                // The port and the superuser's password are read from files in the cluster's
                // folder, so this works only after the start has succeeded.
                t.server = "127.0.0.1:" + ReadLine(pgDir + "/port");
                novarel::db::PostgresCreateOptions o;
                o.server = t.server;
                o.superuserPassword = ReadLine(pgDir + "/superuser.pw");
                o.admin = t.user;
                o.adminPassword = t.password;
                novarel::db::DatabaseCreator::CreatePostgres(o);
            }
            const std::int32_t project = Fill(t, subjects);
            const Figures f = Measure(t, project, subjects, runs, folder.path());
            if (!t.Embedded())
                script("stop", pgDir);
            // The last three columns are ratios of medians: the program to raw, the program to
            // joined, and the bare calls to raw. A value above 1 means that the first of the two
            // took longer.
            std::printf("%-9s %-22s %-22s %-22s %-22s %7.2f %7.2f %7.2f\n", engine.c_str(),
                        Spread(f.program).c_str(), Spread(f.raw).c_str(), Spread(f.joined).c_str(),
                        Spread(f.calls).c_str(), Median(f.program) / Median(f.raw),
                        Median(f.program) / Median(f.joined), Median(f.calls) / Median(f.raw));
            // Shows the finished row before the next engine starts its long run, even when the
            // output goes to a file or a pipe.
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", engine.c_str(), e.what());
            // The exception skipped the stop after Measure, so the cluster is stopped here
            // instead.
            if (engine == "postgres")
                script("stop", pgDir);
            status = 1;
        }
    }
    // Printed for the reader only: the exit status tells of failed runs, not of a missed goal.
    std::printf("goal: program within 1.3x of raw (a) on both engines\n");
    return status;
}
