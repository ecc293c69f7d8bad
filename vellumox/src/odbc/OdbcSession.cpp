/*
 * Runs commands over one ODBC connection and turns the driver's rows into engine values and its
 * diagnostics into ProviderError entries. The constructor opens environment, connection and
 * statement in that order, and Close takes them down again. Execute prepares a command or reuses
 * the last one, binds, runs, describes and fetches, then runs through the remaining results. A
 * second statement handle, made on first need, carries transaction control and catalog queries, so
 * the main statement stays prepared. Calls that take an error list point m_errors at it first,
 * because Collect and Fail write there. The snapshot and write-unit flags decide which texts are
 * refused and whether a failed call begins the read-only transaction again.
 */
#include "odbc/OdbcSession.h"

#include "odbc/OdbcConnectionString.h"
#include "odbc/Utf16.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vellumox::odbc {

namespace {

constexpr const char* kSource = "vellumox.ODBC";

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC wide characters are UTF-16");

// The pointer leads into the string's own storage, so the string must stay alive and unchanged for
// as long as the driver may read it; for a bound parameter that is until SQLExecute.
SQLWCHAR* Wide(std::u16string& text) {
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// The length counts UTF-16 units, not bytes: callers that get a byte count from the driver divide
// it by sizeof(SQLWCHAR) first.
std::string Narrow(const SQLWCHAR* text, std::size_t length) {
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// Procedure names go into the call escape as written, so they are held to identifier characters.
bool IsProcedureName(const std::string& name) {
    // The loop below would pass an empty name, and the call escape would then name no procedure.
    if (name.empty())
        return false;
    for (char c : name) {
        // Blanks, quotes, parentheses, semicolons and braces are all left out, so a name cannot
        // close the call escape early: "app.get_user" passes, "f(1)" does not.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '.' || c == '#' || c == '@' || c == '$';
        if (!ok)
            return false;
    }
    return true;
}

FetchAs FetchKind(SQLSMALLINT type) {
    switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BIT:
        return FetchAs::Integer;
    // Kept apart from the doubles so that the fetched value keeps the kind Real.
    case SQL_REAL:
        return FetchAs::Real;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FetchAs::Double;
    // Everything else, decimals and dates included, is read in the driver's text form, so a
    // decimal is not rounded through a binary double.
    default:
        return FetchAs::Text;
    }
}

// A text that begins or ends a transaction or a savepoint, by its first word.
bool IsTransactionControl(const std::string& text) {
    // Leading blanks and opening parentheses are skipped: "  (Rollback" yields the word
    // "rollback".
    std::size_t begin = 0;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r' ||
                                   text[begin] == '\n' || text[begin] == '('))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() &&
           ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z')))
        ++end;
    // The word ends at the first character that is no letter, and it is compared whole: "COMMIT;"
    // matches "commit", while "beginning" does not match "begin".
    const std::string word = engine::LowerAscii(std::string_view(text).substr(begin, end - begin));
    for (const char* control :
         {"begin", "start", "commit", "end", "rollback", "abort", "savepoint", "release"})
        if (word == control)
            return true;
    return false;
}

} // namespace

// Signs in, or throws ComError with the reasons in `errors`. The error list is set in the
// initializers because Fail needs it from the first driver call on.
OdbcSession::OdbcSession(const std::string& driver, const std::string& server, const std::string& user,
                         const std::string& password, const std::string& database,
                         std::vector<ProviderError>& errors, int loginTimeoutSeconds, bool& lost)
    : m_lost(lost), m_loginTimeoutSeconds(loginTimeoutSeconds), m_errors(&errors) {
    try {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)))
            Fail(SQL_HANDLE_ENV, SQL_NULL_HANDLE, kConnectFailed, "Cannot start the ODBC driver manager.");
        // The driver manager wants the ODBC version declared before a connection handle is made
        // from the environment.
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc)))
            Fail(SQL_HANDLE_ENV, m_env, kConnectFailed, "Cannot make an ODBC connection.");
        // Set before connecting, since it bounds the connect itself.
        SQLSetConnectAttrW(m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_loginTimeoutSeconds)), 0);

        // The dialect must be known before Connect, which quotes the values by it; the lookup
        // needs the environment handle made above.
        const DriverDialect dialect = DialectOf(driver, DriverLibrary(driver));
        m_psqlOdbc = dialect == DriverDialect::PsqlOdbc;
        SQLRETURN rc = Connect(dialect, driver, server, user, password, database);
        // PostgreSQL keeps the program's logins in lower case, as the staff records keep user
        // names, while the program shows them in upper case: a name typed as shown is tried
        // in lower case too, unless the server did not answer in time (no second wait).
        const std::string lower = engine::LowerAscii(user);
        // Only a quick failure is tried again: with a timeout of 15 seconds, a refusal after 0.2
        // seconds is, a failure after 7.5 seconds or more is not. A name already in lower case
        // would only repeat the same attempt.
        if (!SQL_SUCCEEDED(rc) && m_psqlOdbc && lower != user &&
            m_connectSeconds < m_loginTimeoutSeconds / 2.0) {
            const std::size_t before = m_errors->size();
            // Read before the second attempt, because the next call on the handle replaces its
            // diagnostics.
            Collect(SQL_HANDLE_DBC, m_dbc, kConnectFailed); // the attempt as typed is the one reported
            if (SQL_SUCCEEDED(Connect(dialect, driver, server, lower, password, database))) {
                // The second attempt succeeded, so the entries of the first are dropped and the
                // list is as long as it was before.
                m_errors->resize(before);
                rc = SQL_SUCCESS;
            } else {
                // The driver may give no diagnostic at all; an entry is added so that index
                // `before` exists for the exception. The diagnostics of the second attempt are not
                // collected.
                if (m_errors->size() == before)
                    m_errors->push_back({kConnectFailed, "Cannot connect to the server."});
                throw ComError(kConnectFailed, kSource, (*m_errors)[before].description);
            }
        }
        if (!SQL_SUCCEEDED(rc))
            Fail(SQL_HANDLE_DBC, m_dbc, kConnectFailed, "Cannot connect to the server.");
        // Set only now, because Close disconnects only what was really connected.
        m_connected = true;

        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0;
        // SQLGetInfoW gives the length in bytes, hence the division. A failure here does not fail
        // the sign-in; the name is just not set.
        if (SQL_SUCCEEDED(SQLGetInfoW(m_dbc, SQL_DBMS_NAME, name, sizeof name, &length)))
            m_dbms = Narrow(name, static_cast<std::size_t>(length) / sizeof(SQLWCHAR));
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt)))
            Fail(SQL_HANDLE_DBC, m_dbc, kConnectFailed, "Cannot make an ODBC statement.");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handles
        // opened so far are freed here.
        Close();
        throw;
    }
}

OdbcSession::~OdbcSession() {
    Close();
}

// Frees in the order ODBC demands: statements before the disconnect, the disconnect before the
// connection handle, the environment last. Each handle is set to null after it is freed, so a
// partly opened session can be closed and a second call does nothing.
void OdbcSession::Close() {
    if (m_controlStmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_controlStmt);
    m_controlStmt = SQL_NULL_HSTMT;
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    m_stmt = SQL_NULL_HSTMT;
    if (m_connected)
        SQLDisconnect(m_dbc);
    m_connected = false;
    if (m_dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = SQL_NULL_HDBC;
    if (m_env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_env = SQL_NULL_HENV;
}

std::string OdbcSession::DriverLibrary(const std::string& driver) {
    // The Driver= entry of the driver's registration: its library tells how it reads
    // connection strings.
    SQLCHAR description[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // Stays empty when the driver is not registered under this name; DialectOf then goes by the
    // driver's name.
    std::string library;
    // The first call asks for the first driver and the later ones for the next, until the driver
    // manager has no more.
    while (SQL_SUCCEEDED(SQLDrivers(m_env, direction, description, sizeof description, &descriptionLength,
                                    attributes, sizeof attributes, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        // The registered name is compared exactly, upper and lower case included.
        if (driver != reinterpret_cast<const char*>(description))
            continue;
        // The attributes are NUL-terminated strings laid end to end and closed by an empty one, as
        // in "Driver=a.so", "Setup=b.so", "". Adding the length and one steps over the terminator
        // to the next.
        for (const char* entry = reinterpret_cast<const char*>(attributes); *entry != '\0';
             entry += std::strlen(entry) + 1) {
            // Seven is the length of "driver=", so the value starts at entry + 7. The key is
            // matched in any case.
            if (engine::LowerAscii(std::string_view(entry).substr(0, 7)) == "driver=")
                library = entry + 7;
        }
    }
    return library;
}

// Returns the driver's code and leaves the diagnostics on the connection handle, so that the
// caller can decide whether to report them or try again. Only a refused value throws from here.
SQLRETURN OdbcSession::Connect(DriverDialect dialect, const std::string& driver, const std::string& server,
                               const std::string& user, const std::string& password,
                               const std::string& database) {
    const ConnectionString text = BuildConnectionString(dialect, driver, server, user, password, database);
    // The null handle has no diagnostics to read, so Fail uses the refusal itself as the error.
    if (!text.refusal.empty()) // never sent misquoted: the sign-in fails with the reason
        Fail(SQL_HANDLE_DBC, SQL_NULL_HANDLE, kConnectFailed, text.refusal);
    std::u16string wide = ToUtf16(text.text);
    const auto started = std::chrono::steady_clock::now();
    const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, Wide(wide), static_cast<SQLSMALLINT>(wide.size()),
                                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // Measured for failures too: the constructor uses it to decide on the second attempt.
    m_connectSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fill(wide.begin(), wide.end(), u'\0'); // holds the password
    return rc;
}

// Appends one entry for each diagnostic record of the handle, all under the caller's `code`; the
// driver's native number is not kept. Must run before any other call on that handle, which would
// clear the records.
void OdbcSession::Collect(SQLSMALLINT handleType, SQLHANDLE handle, std::int32_t code) {
    if (handle == SQL_NULL_HANDLE)
        return;
    // Diagnostic records count from 1, and the loop ends at the first number the driver does not
    // have.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                      static_cast<SQLSMALLINT>(message.size()), &length);
        // The length counts characters without the terminator. A message of 1500 does not fit into
        // 1024, so the buffer grows to 1501 and the same record is read again.
        if (rc == SQL_SUCCESS_WITH_INFO && static_cast<std::size_t>(length) >= message.size()) {
            message.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        // Keeps the length inside the buffer should the driver still name more than it wrote.
        std::size_t size = std::min(static_cast<std::size_t>(length), message.size() - 1);
        std::string text = Narrow(message.data(), size);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Once set, the flag is not cleared by anything here, so a later success does not hide a
        // lost connection.
        if (TellsConnectionLost(Narrow(state, 5), text))
            m_lost = true;
        m_errors->push_back({code, text});
    }
}

// Always throws. The exception carries the first entry this failure added, not an older one in the
// list; with no diagnostics the fallback is added, so there is always an entry to take.
void OdbcSession::Fail(SQLSMALLINT handleType, SQLHANDLE handle, std::int32_t code,
                       const std::string& fallback) {
    const std::size_t before = m_errors->size();
    Collect(handleType, handle, code);
    if (m_errors->size() == before)
        m_errors->push_back({code, fallback});
    throw ComError(code, kSource, (*m_errors)[before].description);
}

// Stores names and fetch kinds for the current result; FetchAll relies on both lists matching it.
// With no columns both end up empty. Size, digits and nullability are asked for only because the
// call returns them.
void OdbcSession::Describe(SQLSMALLINT columns) {
    m_columnNames.clear();
    m_columnKinds.clear();
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!SQL_SUCCEEDED(
                SQLDescribeColW(m_stmt, c, name, 256, &nameLength, &type, &size, &digits, &nullable)))
            Fail(SQL_HANDLE_STMT, m_stmt, kStatementFailed, "Cannot describe the result.");
        // The driver reports the full length even of a name it cut off, so the length is held to
        // the 255 characters that fit beside the terminator.
        m_columnNames.push_back(
            Narrow(name, std::min<std::size_t>(static_cast<std::size_t>(nameLength), 255)));
        m_columnKinds.push_back(FetchKind(type));
    }
}

// Reads a text cell, in pieces when it is longer than the buffer. A NULL leaves the
// value NULL; rc tells whether the reads succeeded.
void OdbcSession::ReadText(SQLUSMALLINT column, engine::Value& value, SQLRETURN& rc) {
    // With the 256-character buffer `bytes` is 512 and `room` 255, as the driver puts a terminator
    // into each piece. A text of 255 characters (510 bytes) fits in one read; one of 256 (512
    // bytes) does not, which is why the tests use "less than".
    const SQLLEN bytes = static_cast<SQLLEN>(m_textBuffer.size() * sizeof(SQLWCHAR));
    const std::size_t room = m_textBuffer.size() - 1;
    const auto* chars = reinterpret_cast<const char16_t*>(m_textBuffer.data());
    SQLLEN indicator = 0;
    rc = SQLGetData(m_stmt, column, SQL_C_WCHAR, m_textBuffer.data(), bytes, &indicator);
    // No data on the very first read is taken as an empty text, not as a failure.
    if (rc == SQL_NO_DATA) {
        rc = SQL_SUCCESS;
        engine::SetText(value, {});
        return;
    }
    // The caller has already set the cell to NULL, so there is nothing to write, and a failure is
    // raised by the caller from rc.
    if (!SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA)
        return;
    if (indicator != SQL_NO_TOTAL && indicator < bytes) {
        // The usual case: the whole text in one piece, converted straight from the buffer.
        const auto length = static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        value.kind = engine::Value::Kind::Text;
        ToUtf8(std::u16string_view(chars, length), value.text);
        return;
    }
    m_longText.assign(chars, room);
    // Each read returns the next piece, and the indicator tells what was left before it. For 600
    // characters it reads 1200, 690 and 180 bytes, and the pieces are 255, 255 and 90 characters.
    for (;;) {
        rc = SQLGetData(m_stmt, column, SQL_C_WCHAR, m_textBuffer.data(), bytes, &indicator);
        // Reached when the driver gave no total and the previous piece was the last.
        if (rc == SQL_NO_DATA) {
            rc = SQL_SUCCESS;
            break;
        }
        if (!SQL_SUCCEEDED(rc))
            return;
        const bool whole = indicator != SQL_NO_TOTAL && indicator < bytes;
        m_longText.append(chars, whole ? static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) : room);
        if (whole)
            break;
    }
    // Converted only when all pieces are joined: a surrogate pair may be split between two pieces
    // and could not be converted by halves.
    value.kind = engine::Value::Kind::Text;
    ToUtf8(m_longText, value.text);
}

// Reads the whole current result into a row set, using the names and kinds left by Describe. The
// set goes back to m_rows and to the caller only when complete; a failure throws and hands out no
// partial rows.
std::shared_ptr<engine::ResultRows> OdbcSession::FetchAll() {
    std::shared_ptr<engine::ResultRows> rows = m_rows.Take();
    rows->columns = m_columnNames;
    const std::size_t columns = m_columnKinds.size();
    if (m_textBuffer.empty())
        m_textBuffer.resize(256);
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(m_stmt))) {
        // Columns are read once each and from left to right, the order that SQLGetData can count
        // on with every driver.
        for (std::size_t i = 0; i < columns; ++i) {
            const auto c = static_cast<SQLUSMALLINT>(i + 1);
            SQLLEN indicator = 0;
            engine::Value& value = rows->NextCell();
            // Starting from NULL, the branches below write only when there is a value.
            engine::SetNull(value);
            switch (m_columnKinds[i]) {
            case FetchAs::Integer: {
                SQLBIGINT number = 0;
                // All integer types, SQL_BIT included, are fetched as 64 bits, so the widest of
                // them fits.
                rc = SQLGetData(m_stmt, c, SQL_C_SBIGINT, &number, 0, &indicator);
                if (SQL_SUCCEEDED(rc) && indicator != SQL_NULL_DATA)
                    engine::SetInt(value, number);
                break;
            }
            case FetchAs::Real: {
                SQLREAL number = 0;
                rc = SQLGetData(m_stmt, c, SQL_C_FLOAT, &number, 0, &indicator);
                if (SQL_SUCCEEDED(rc) && indicator != SQL_NULL_DATA)
                    engine::SetDouble(value, number, engine::Value::Kind::Real);
                break;
            }
            case FetchAs::Double: {
                SQLDOUBLE number = 0;
                rc = SQLGetData(m_stmt, c, SQL_C_DOUBLE, &number, 0, &indicator);
                if (SQL_SUCCEEDED(rc) && indicator != SQL_NULL_DATA)
                    engine::SetDouble(value, number);
                break;
            }
            case FetchAs::Text:
                ReadText(c, value, rc);
                break;
            }
            if (!SQL_SUCCEEDED(rc))
                Fail(SQL_HANDLE_STMT, m_stmt, kStatementFailed, "Cannot read the result.");
        }
    }
    // The loop ends on any code that is not a success; only SQL_NO_DATA means that the rows were
    // read to their end.
    if (rc != SQL_NO_DATA)
        Fail(SQL_HANDLE_STMT, m_stmt, kStatementFailed, "Cannot read the result.");
    rows->Finish();
    m_rows.Done(rows);
    return rows;
}

// True when the statement on the handle can run again as it is. The parameter kinds count too,
// since they set the bound types: a parameter that was an Integer and is now Null calls for a new
// prepare.
bool OdbcSession::IsPrepared(engine::CommandKind kind, const std::string& text,
                             const std::vector<engine::BoundValue>& params) const {
    if (!m_prepared || kind != m_preparedKind || params.size() != m_preparedParams.size() ||
        text != m_preparedText)
        return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].value.kind != m_preparedParams[i])
            return false;
    }
    return true;
}

void OdbcSession::Prepare(engine::CommandKind kind, const std::string& text,
                          const std::vector<engine::BoundValue>& params) {
    // Cleared first, so that a failed prepare leaves nothing to reuse. What was learned about the
    // results belongs to the former statement and goes with it.
    m_prepared = false;
    m_firstDescribed = false;
    m_singleResult = false;
    std::string sql;
    // A procedure becomes a call escape with one marker for each parameter: "f" with two gives
    // "{call f(?,?)}", with none "{call f()}".
    if (kind == engine::CommandKind::StoredProcedure) {
        sql = "{call " + text + "(";
        for (std::size_t i = 0; i < params.size(); ++i)
            sql += i == 0 ? "?" : ",?";
        sql += ")}";
    } else {
        sql = text;
    }
    std::u16string wide = ToUtf16(sql);
    if (!SQL_SUCCEEDED(SQLPrepareW(m_stmt, Wide(wide), static_cast<SQLINTEGER>(wide.size()))))
        Fail(SQL_HANDLE_STMT, m_stmt, kStatementFailed, "The statement cannot be prepared.");
    // Recorded only after the driver accepted the statement; IsPrepared compares against these.
    // The text is kept as the caller gave it, not as the escape built from it.
    m_preparedKind = kind;
    m_preparedText = text;
    m_preparedParams.clear();
    for (const engine::BoundValue& param : params)
        m_preparedParams.push_back(param.value.kind);
    m_prepared = true;
}

void OdbcSession::BindParameters(const std::vector<engine::BoundValue>& params) {
    // The buffers stay in place until SQLExecute has read them.
    const std::size_t count = params.size();
    // All growth happens before the first bind: a resize inside the loop could move buffers whose
    // addresses the driver already holds. The vectors never shrink, so later runs reuse them.
    if (m_paramIndicators.size() < count) {
        m_paramTexts.resize(count);
        m_paramIntegers.resize(count);
        m_paramDoubles.resize(count);
        m_paramIndicators.resize(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const engine::Value& value = params[i].value;
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLLEN& indicator = m_paramIndicators[i];
        indicator = 0;
        SQLRETURN rc = SQL_SUCCESS;
        switch (value.kind) {
        case engine::Value::Kind::Text: {
            std::u16string& wide = m_paramTexts[i];
            ToUtf16(value.text, wide);
            // The indicator is in bytes, the column size in characters: "abc" gives 6 and 3. An
            // empty text keeps the length 0 but is declared with size 1.
            indicator = static_cast<SQLLEN>(wide.size() * sizeof(SQLWCHAR));
            const SQLULEN columnSize = std::max<SQLULEN>(1, wide.size());
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, columnSize, 0,
                                  Wide(wide), indicator, &indicator);
            break;
        }
        case engine::Value::Kind::Integer:
            m_paramIntegers[i] = static_cast<SQLINTEGER>(value.integer);
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  &m_paramIntegers[i], 0, &indicator);
            break;
        case engine::Value::Kind::Double:
        case engine::Value::Kind::Real:
            m_paramDoubles[i] = value.number;
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                  &m_paramDoubles[i], 0, &indicator);
            break;
        case engine::Value::Kind::Null:
            // The indicator alone makes it NULL. A null value has no type of its own, so it is
            // declared as a wide text of size 1 without a buffer.
            indicator = SQL_NULL_DATA;
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr,
                                  0, &indicator);
            break;
        }
        if (!SQL_SUCCEEDED(rc))
            Fail(SQL_HANDLE_STMT, m_stmt, kStatementFailed, "A parameter cannot be bound.");
    }
}

// Returns the first result that has columns, or null when none has; a query without rows still
// gives a set with column names. Refusals come before the first driver call, so they leave the
// prepared statement and the snapshot untouched.
std::shared_ptr<const engine::ResultRows> OdbcSession::Execute(engine::CommandKind kind,
                                                               const std::string& text,
                                                               const std::vector<engine::BoundValue>& params,
                                                               std::vector<ProviderError>& errors) {
    m_errors = &errors;
    if (kind == engine::CommandKind::StoredProcedure && !IsProcedureName(text)) {
        errors.push_back({kStatementFailed, "Could not find stored procedure '" + text + "'."});
        throw ComError(kStatementFailed, kSource, errors.back().description);
    }
    // The snapshot's transaction is the snapshot's to end: a text must not end it, nor the
    // read-only state with it.
    if (m_writeUnit && kind == engine::CommandKind::Text && IsTransactionControl(text)) {
        errors.push_back({kStatementFailed,
                          "The statement would begin or end a transaction, which is refused inside a write "
                          "unit."});
        throw ComError(kStatementFailed, kSource, errors.back().description);
    }
    // Applies only to a transaction the session began itself. When the snapshot shares one begun
    // by text commands, those commands may still end it.
    if (m_snapshotOwn && kind == engine::CommandKind::Text && IsTransactionControl(text)) {
        errors.push_back({kStatementFailed,
                          "The statement would begin or end a transaction, which is refused "
                          "while the session reads under a read snapshot."});
        throw ComError(kStatementFailed, kSource, errors.back().description);
    }
    // Every run ends with the cursor closed, on success and on failure alike.
    try {
        SQLRETURN rc;
        if (kind == engine::CommandKind::Text && params.empty()) {
            // A text without parameters goes as it is: psqlODBC runs a prepared BEGIN, COMMIT or
            // ROLLBACK without effect, so a transaction the text manages would not happen.
            m_prepared = false;
            m_firstDescribed = false;
            m_singleResult = false;
            SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
            std::u16string wide = ToUtf16(text);
            rc = SQLExecDirectW(m_stmt, Wide(wide), static_cast<SQLINTEGER>(wide.size()));
        } else {
            if (!IsPrepared(kind, text, params))
                Prepare(kind, text, params);
            // Drops the bindings of the last run before the new ones are made; the prepared
            // statement itself stays.
            SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
            BindParameters(params);
            rc = SQLExecute(m_stmt);
        }
        // An UPDATE or DELETE that touched no row reports SQL_NO_DATA, which is no failure.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            Fail(SQL_HANDLE_STMT, m_stmt, kStatementFailed, "The statement failed.");
        // The first result that has columns is the command's result, as ADO hands over the
        // first record set; later ones are passed over, though still run through, so that an
        // error among them fails the call.
        std::shared_ptr<engine::ResultRows> rows;
        for (bool first = true;; first = false) {
            if (!rows) {
                SQLSMALLINT columns = 0;
                if (!SQL_SUCCEEDED(SQLNumResultCols(m_stmt, &columns)))
                    Fail(SQL_HANDLE_STMT, m_stmt, kStatementFailed, "Cannot read the result.");
                // Describing is what costs; the count is checked so that a changed table shows.
                const bool cached =
                    first && m_firstDescribed && static_cast<std::size_t>(columns) == m_columnKinds.size();
                if (!cached) {
                    Describe(columns);
                    // The lists hold one result at a time. Describing a later result overwrites
                    // those of the first, so the flag turns false and the next run describes
                    // again.
                    m_firstDescribed = first;
                }
                if (columns > 0)
                    rows = FetchAll();
            }
            // An earlier run of this same prepared statement found no second result, so the call
            // that looks for one is spared.
            if (first && m_singleResult)
                break;
            rc = SQLMoreResults(m_stmt);
            if (rc == SQL_NO_DATA) {
                // `first` is still true only if no further result followed the first one. The
                // finding is kept for psqlODBC only; with other drivers each run looks again.
                m_singleResult = first && m_psqlOdbc;
                break;
            }
            if (!SQL_SUCCEEDED(rc))
                Fail(SQL_HANDLE_STMT, m_stmt, kStatementFailed, "The statement failed.");
        }
        // Closes the cursor but keeps the statement prepared for the next run.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        return rows;
    } catch (...) {
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        m_prepared = false;
        // The driver ends the whole transaction on an error (Protocol=7.4-1): the snapshot begins
        // again, so that its writes stay refused. A transaction still open just warns.
        if (m_snapshotOwn) {
            try {
                BeginReadOnly();
            } catch (const ComError&) {
                m_snapshotOwn = false; // the reads go on as before; the call's own failure is reported
            }
        }
        // The inner handler has finished by now, so this rethrows the command's own failure and
        // not one from BeginReadOnly.
        throw;
    }
}

// Makes the second handle on first use and keeps it until Close. After a failure it stays null,
// which tells BeginReadOnly to read the diagnostics from the connection instead.
bool OdbcSession::ControlStatement() {
    if (m_controlStmt == SQL_NULL_HSTMT &&
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_controlStmt))) {
        m_controlStmt = SQL_NULL_HSTMT;
        return false;
    }
    return true;
}

// Neither reads diagnostics nor closes the cursor: BeginReadOnly must still find the warning of
// its BEGIN on the handle. The callers close it afterwards.
SQLRETURN OdbcSession::RunControl(const char* sql) {
    if (!ControlStatement())
        return SQL_ERROR;
    std::u16string wide = ToUtf16(sql);
    const SQLRETURN rc = SQLExecDirectW(m_controlStmt, Wide(wide), static_cast<SQLINTEGER>(wide.size()));
    return rc;
}

bool OdbcSession::OffersProcedure(const std::string& name, std::vector<ProviderError>& errors) {
    m_errors = &errors;
    // Execute would refuse such a name, so it is not offered, and the server is not asked.
    if (!IsProcedureName(name))
        return false;
    if (!ControlStatement())
        Fail(SQL_HANDLE_DBC, m_dbc, kStatementFailed, "The procedure catalog cannot be read.");
    // On a separate handle, so that the command's prepared statement stays prepared; the cursor is
    // closed on every path.
    struct CloseCursor {
        SQLHSTMT stmt;
        ~CloseCursor() {
            SQLFreeStmt(stmt, SQL_CLOSE);
            // The bound parameter points at local variables of this call, so the binding must not
            // outlast it.
            SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        }
    } close{m_controlStmt};
    std::u16string wideName = ToUtf16(name);
    bool found = false;
    try {
        if (m_psqlOdbc) {
            // PostgreSQL: what an unquoted call finds (the name folded to lower case, on the search
            // path), and only when the login may execute it. The driver's catalog lists functions
            // regardless of the right.
            std::u16string sql = ToUtf16("SELECT 1 FROM pg_catalog.pg_proc p WHERE p.proname = lower(?) "
                                         "AND pg_catalog.pg_function_is_visible(p.oid) "
                                         "AND pg_catalog.has_function_privilege(p.oid, 'EXECUTE')");
            SQLLEN indicator = static_cast<SQLLEN>(wideName.size() * sizeof(SQLWCHAR));
            if (!SQL_SUCCEEDED(SQLBindParameter(m_controlStmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                                wideName.size(), 0, Wide(wideName), indicator, &indicator)) ||
                !SQL_SUCCEEDED(SQLExecDirectW(m_controlStmt, Wide(sql), static_cast<SQLINTEGER>(sql.size()))))
                Fail(SQL_HANDLE_STMT, m_controlStmt, kStatementFailed,
                     "The procedure catalog cannot be read.");
            // One row is enough to know that the procedure exists and may be run; without a row it
            // is not offered, and any other code is a failure.
            const SQLRETURN rc = SQLFetch(m_controlStmt);
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
                Fail(SQL_HANDLE_STMT, m_controlStmt, kStatementFailed,
                     "The procedure catalog cannot be read.");
            found = SQL_SUCCEEDED(rc);
        } else {
            // Other servers: the driver's procedure catalog. The name is a pattern there ('_' matches
            // any character), so each name listed is compared; SQL Server adds ";1" to it.
            if (!SQL_SUCCEEDED(SQLProceduresW(m_controlStmt, nullptr, 0, nullptr, 0, Wide(wideName),
                                              static_cast<SQLSMALLINT>(wideName.size()))))
                Fail(SQL_HANDLE_STMT, m_controlStmt, kStatementFailed,
                     "The procedure catalog cannot be read.");
            SQLRETURN rc;
            while (!found && SQL_SUCCEEDED(rc = SQLFetch(m_controlStmt))) {
                SQLWCHAR listed[256] = {};
                SQLLEN length = 0;
                // The third column of the catalog result is the procedure's name; a row where it
                // is NULL or cannot be read is passed over.
                if (!SQL_SUCCEEDED(
                        SQLGetData(m_controlStmt, 3, SQL_C_WCHAR, listed, sizeof listed, &length)) ||
                    length == SQL_NULL_DATA)
                    continue;
                std::string text = Narrow(
                    listed, std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 255));
                // Cuts the number off: "GetUser;1" becomes "GetUser". The comparison then ignores
                // case and drops pattern hits such as "axb" for "a_b".
                if (const std::size_t semicolon = text.find(';'); semicolon != std::string::npos)
                    text.resize(semicolon);
                found = engine::EqualsNoCase(text, name);
            }
            // A match stops the loop early with rc still a success. Without a match, only
            // SQL_NO_DATA shows that the list was read to its end.
            if (!found && rc != SQL_NO_DATA)
                Fail(SQL_HANDLE_STMT, m_controlStmt, kStatementFailed,
                     "The procedure catalog cannot be read.");
        }
    } catch (const ComError&) {
        // As after a failed command: the driver ended the snapshot's transaction; it begins again.
        if (m_snapshotOwn) {
            try {
                BeginReadOnly();
            } catch (const ComError&) {
                m_snapshotOwn = false;
            }
        }
        throw;
    }
    return found;
}

// True only when the session began the transaction and must end it. False on other servers, and
// also when the reads join a transaction that was already open.
bool OdbcSession::BeginSnapshot(std::vector<ProviderError>& errors) {
    m_errors = &errors;
    // PostgreSQL: one read-only transaction that sees one snapshot of the database, and whose
    // writes the server refuses. Other servers: nothing; SQL Server has no read-only transaction.
    if (!m_psqlOdbc)
        return false;
    m_snapshotOwn = BeginReadOnly();
    return m_snapshotOwn;
}

// Returns true for a transaction begun here and false when one was already open; throws when it
// cannot begin. Execute and OffersProcedure also call it after a failure, to put the snapshot
// back.
bool OdbcSession::BeginReadOnly() {
    // Without a control handle the cause lies on the connection, where its allocation failed;
    // otherwise it lies on the control statement.
    auto fail = [this] {
        if (m_controlStmt == SQL_NULL_HSTMT)
            Fail(SQL_HANDLE_DBC, m_dbc, kStatementFailed, "The read snapshot cannot begin.");
        Fail(SQL_HANDLE_STMT, m_controlStmt, kStatementFailed, "The read snapshot cannot begin.");
    };
    // A plain BEGIN first: inside a transaction the session's text commands began, the server only
    // warns (25001), and that transaction, which the reads then share, stays theirs to end.
    const SQLRETURN rc = RunControl("BEGIN");
    if (!SQL_SUCCEEDED(rc))
        fail();
    // The warning may stand behind other records, so they are searched until 25001 turns up or
    // there are no more. A plain success has no warning and skips the loop.
    for (SQLSMALLINT record = 1; rc == SQL_SUCCESS_WITH_INFO; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[512];
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, m_controlStmt, record, state, &native, message,
                                          512, &length)))
            break;
        if (Narrow(state, 5) == "25001") {
            SQLFreeStmt(m_controlStmt, SQL_CLOSE);
            return false;
        }
    }
    SQLFreeStmt(m_controlStmt, SQL_CLOSE);
    // PostgreSQL accepts the isolation level only before the first query of a transaction, so this
    // follows the BEGIN directly.
    if (!SQL_SUCCEEDED(RunControl("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"))) {
        try {
            fail();
        } catch (const ComError&) {
            // Runs after fail() has collected the diagnostics, which this call on the same handle
            // would replace. Without it the transaction begun above would stay open without being
            // read-only.
            RunControl("ROLLBACK");
            SQLFreeStmt(m_controlStmt, SQL_CLOSE);
            throw;
        }
    }
    SQLFreeStmt(m_controlStmt, SQL_CLOSE);
    return true;
}

// Does nothing unless the transaction is the session's own, so one begun by text commands stays
// open. The result of the rollback is not looked at, as there is no error list to report to.
void OdbcSession::EndSnapshot() noexcept {
    if (!m_snapshotOwn)
        return;
    m_snapshotOwn = false;
    // Nothing was written (the server refuses it): ending by rollback cannot lose anything.
    RunControl("ROLLBACK");
    SQLFreeStmt(m_controlStmt, SQL_CLOSE);
}

void OdbcSession::BeginWrite(std::vector<ProviderError>& errors) {
    m_errors = &errors;
    // With autocommit off the driver begins a transaction before the first command and keeps it
    // open until SQLEndTran.
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        Fail(SQL_HANDLE_DBC, m_dbc, kStatementFailed, "The write unit cannot begin.");
    // Set only once autocommit is off; from here Execute refuses texts that control transactions,
    // until EndWrite.
    m_writeUnit = true;
}

void OdbcSession::EndWrite(bool commit, std::vector<ProviderError>& errors) {
    m_errors = &errors;
    // Cleared whatever the outcome, so a failed commit does not leave later texts refused.
    m_writeUnit = false;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    std::size_t before = errors.size();
    if (!SQL_SUCCEEDED(rc)) {
        // Collected before the rollback and the attribute call below, both of which would replace
        // the diagnostics of this handle.
        Collect(SQL_HANDLE_DBC, m_dbc, kStatementFailed);
        if (commit) // whatever the server kept of it, it is not to stay
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    }
    // Comes after the transaction has ended, because ODBC commits an open transaction when
    // autocommit is switched on.
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    // Only a failed commit throws. After a failed rollback the diagnostics are in `errors`, but
    // the call returns normally.
    if (!SQL_SUCCEEDED(rc) && commit) {
        if (errors.size() == before)
            errors.push_back({kStatementFailed, "The write unit cannot be committed."});
        throw ComError(kStatementFailed, kSource, errors[before].description);
    }
}

// Class 08 covers connection errors, "08S01" among them; the three 57P states are PostgreSQL's for
// a shutdown, a crash and a server that takes no connections yet.
bool TellsConnectionLost(const std::string& state, const std::string& text) {
    if (state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03")
        return true;
    // Some losses arrive under a general state, so the message is searched as well, in lower case:
    // "Server closed the connection unexpectedly" counts whatever its state.
    const std::string lower = engine::LowerAscii(text);
    for (const char* sign : {"connection lost", "server closed the connection", "no connection to the server",
                             "communication link failure", "communication error", "communication down",
                             "could not send query to backend", "connection to the server was lost",
                             "terminating connection due to"})
        if (lower.find(sign) != std::string::npos)
            return true;
    return false;
}

} // namespace vellumox::odbc
