// The objects a MyADO session holds, and the error it raises.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <vellumox/Export.h>

class MyADO;

namespace vellumox {

// Well-known result codes, in the spirit of ADO's.
enum : std::int32_t {
    kPointer = static_cast<std::int32_t>(0x80004003),          // no object (null handle)
    kConnectFailed = static_cast<std::int32_t>(0x80004005),    // connection could not be opened
    kTypeMismatch = static_cast<std::int32_t>(0x80020005),     // value cannot be converted (e.g. NULL)
    kStatementFailed = static_cast<std::int32_t>(0x80040E14),  // the database refused the command
    kNoCurrentRow = static_cast<std::int32_t>(0x800A0BCD),     // at end of rows
    kNoSuchColumn = static_cast<std::int32_t>(0x800A0CC1),     // no column of that name
    kClosedResult = static_cast<std::int32_t>(0x800A0E78),     // the command returned no rows
    kOutOfRange = static_cast<std::int32_t>(0x8002000A),       // number does not fit the target type
    kConnectionClosed = static_cast<std::int32_t>(0x800A0E7D), // command has no open connection
};

// The raised session error: a code, its text, the failing object's source and description.
class VELLUMOX_EXPORT ComError {
public:
    explicit ComError(std::int32_t code, std::string source = {}, std::string description = {});
    std::int32_t Error() const { return m_code; }
    // The code's message: "Type mismatch.", "IDispatch error #%d" or "Unknown error 0x%0lX".
    const std::string& ErrorMessage() const;
    const std::string& Source() const { return m_source; }
    const std::string& Description() const { return m_description; }

private:
    std::int32_t m_code;
    std::string m_source;
    std::string m_description;
    mutable std::string m_message; // computed once when first needed
};

// One entry of the connection's provider error list.
struct ProviderError {
    std::int32_t number = 0;
    std::string description;
};

class VELLUMOX_EXPORT Connection {
public:
    virtual ~Connection();
    // Errors of the last failing operation, in order.
    virtual std::vector<ProviderError> Errors() const = 0;
};

class VELLUMOX_EXPORT Command {
public:
    virtual ~Command();
    virtual std::size_t ParameterCount() const = 0;
};

class VELLUMOX_EXPORT Recordset {
public:
    virtual ~Recordset();
    // True at end of rows; raises kClosedResult on a result without rows.
    virtual bool IsEOF() const = 0;
};

// Why the session's last command (or connect) failed.
enum class Failure {
    None,           // the last command succeeded
    Refused,        // the database refused the command (a constraint, a procedure's error, ...)
    ConnectionLost, // the connection is gone: ODBC SQLSTATE class 08, the driver's own "connection lost" /
                    // "server closed the connection" errors, a failed reconnect
    TimedOut,       // no answer within the statement (or connect) timeout: the connection was given up
};

// What the specified interface cannot carry, set by the host.
struct Options {
    std::string embeddedFolder;            // the folder an empty server means
    std::string odbcDriver = "SQL Server"; // driver name in the ODBC connection string
    // Shows one report (a provider error or a session error). Unset: standard error.
    std::function<void(const std::string& text)> reporter;
    // Told of every command before it runs: the procedure name or statement text and the number
    // of parameters bound. For observing a session from outside (tests, diagnostics).
    std::function<void(const std::string& command, std::size_t parameters)> trace;
    int connectTimeoutSeconds = 15;   // ODBC: login timeout, and the bound on a connect/reconnect
    int statementTimeoutSeconds = 60; // ODBC: a command that waits longer is given up (Failure::TimedOut)
    // While an ODBC command or connect waits for the server, called on the calling thread about
    // every 50 ms with the time waited so far (the host keeps its window painted and shows that it waits).
    std::function<void(std::chrono::milliseconds waited)> waiting;
    // A lost or given-up connection is told here instead of through `reporter` (one plain message is the
    // host's job; no driver text in several boxes). `detail` is the driver's text, for a log only.
    std::function<void(Failure kind, const std::string& detail)> connectionReporter;
};

VELLUMOX_EXPORT void SetOptions(MyADO& session, Options options);
VELLUMOX_EXPORT const Options& GetOptions(const MyADO& session);

enum class Engine { None, Embedded, Odbc };
// Which engine the session's connection runs on, and the database product's name
// ("SQLite", or what the ODBC driver reports, e.g. "PostgreSQL", "Microsoft SQL Server").
VELLUMOX_EXPORT Engine EngineOf(const MyADO& session);
VELLUMOX_EXPORT std::string DbmsName(const MyADO& session);

// A series of reads under one read transaction, from this object's making to its end (on every
// path, exceptions included): each read sees the database as it was when the snapshot began, and
// the embedded engine takes its file's read lock once instead of once per call. While it lasts, a
// command that would write is refused: the run returns 0 with a session error and its report, and
// nothing is written (the transaction is never silently made a writing one). A snapshot made while
// another is open joins it. What it is on each engine:
//  - embedded: one read transaction on the database file;
//  - PostgreSQL (ODBC): a READ ONLY, REPEATABLE READ transaction; the server refuses the writes;
//  - other ODBC databases: nothing; the reads run as before and writes are not refused (SQL Server
//    has no read-only transaction, and its snapshot isolation is a database option).
// On a session that is not connected it does nothing; when the transaction cannot begin, the session
// reports why and the reads run as before.
class VELLUMOX_EXPORT ReadSnapshot {
public:
    explicit ReadSnapshot(MyADO& session);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    // True while a read transaction is open for this snapshot.
    bool Active() const { return m_active; }

private:
    std::shared_ptr<Connection> m_connection; // the connection it began on; null when it did nothing
    std::uint64_t m_opening = 0;              // which opening of that connection it began on
    bool m_active = false;
};

// Whether the database offers a stored procedure of that name that this session may run, asked of the
// database's catalog without running it: a program can use a procedure that a later version of its
// database adds and keep to the older calls on a database without it. A "no" is no failure and is
// not reported. Unknown when the question could not be asked or answered (not connected, the
// connection lost: told to the connection reporter as a command's loss would be; any other failure
// is kept in the connection's errors only).
// Embedded: the procedure is in the file and the login may execute it. PostgreSQL: a function of
// that name (as an unquoted call names it) on the search path that the login may execute. Other
// ODBC databases: the driver's procedure catalog (SQLProcedures) lists it.
enum class Offered { No, Yes, Unknown };
VELLUMOX_EXPORT Offered OffersProcedure(MyADO& session, const std::string& name);

VELLUMOX_EXPORT Failure LastFailure(const MyADO& session);
// True once the session's connection is lost or given up, until Reconnect succeeds.
VELLUMOX_EXPORT bool ConnectionLost(const MyADO& session);
// Opens the connection again with the server, user, password and database of the session's last
// SetDataSource (kept in memory for this only, never written or logged). Copies of the session share
// the connection and see it reopened. Bounded by the connect timeout. True when open.
VELLUMOX_EXPORT bool Reconnect(MyADO& session);

// Everything the session runs from this object's making until Commit lands whole or not at all:
// embedded: one write transaction (BEGIN IMMEDIATE .. COMMIT); ODBC: autocommit off, SQLEndTran.
// Ended without Commit (scope left, exception, process killed) nothing of it stays. A unit inside a
// unit joins the outer one; the inner one ended without Commit dooms the outer one.
// A command that fails inside the unit dooms it on both engines (PostgreSQL rolls the whole
// transaction back at the error anyway): Commit then rolls back, reports and returns false.
// While a unit is open a read snapshot joins nothing: it is not Active and the reads run inside
// the unit's transaction (they see its writes, and writes are not refused). A unit cannot begin
// while a read snapshot is open, nor inside a transaction a text command began. Inside a unit a
// text that would begin or end a transaction is refused.
// When it cannot begin it reports why (the session's usual reporting) and Active() is false. A unit
// whose connection was lost is over: Commit returns false, and after Reconnect its end touches
// nothing of the new connection.
class VELLUMOX_EXPORT WriteUnit {
public:
    explicit WriteUnit(MyADO& session);
    ~WriteUnit(); // rolls back unless committed
    WriteUnit(const WriteUnit&) = delete;
    WriteUnit& operator=(const WriteUnit&) = delete;

    bool Active() const;
    bool Commit(); // true when committed; false: rolled back and reported

private:
    MyADO* m_session;                         // reports through it
    std::shared_ptr<const Options> m_options; // the session's, for the rollback of its end
    std::shared_ptr<Connection> m_connection; // null when it began nothing
    std::uint64_t m_opening = 0;
    bool m_active = false;
};

struct SessionAccess; // engine glue inside the library

} // namespace vellumox
