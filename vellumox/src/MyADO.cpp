/*
 * Gives the host its session: signing in builds a connection, a command and a result object,
 * binding fills the command, running replaces the result, and the field calls read it. Copies
 * share these objects and the options through pointers, while the connected flag belongs to each
 * copy. Engine failures are caught here and become return values, with reports where the session's
 * state and options call for them; binding or running before signing in throws instead.
 * ReadSnapshot and WriteUnit tie the connection's counted transactions to a scope and remember the
 * opening they began on.
 */
#include "CommandImpl.h"
#include "ConnectionImpl.h"
#include "RecordsetImpl.h"
#include "ValueConversion.h"

#include <cstdio>
#include <vellumox/MyADO.h>

namespace vellumox {

// Library-side access to a session's private configuration and its concrete objects.
struct SessionAccess {
    static Options& OptionsOf(MyADO& session) { return *session.m_options; }
    static const Options& OptionsOf(const MyADO& session) { return *session.m_options; }
    static std::shared_ptr<const Options> SharedOptions(const MyADO& session) { return session.m_options; }
    // The unchecked cast relies on m_pConnection holding a ConnectionImpl, which is what
    // SetDataSource puts there. Another Connection subclass in that place would be undefined
    // behaviour.
    static ConnectionImpl* ConnectionOf(const MyADO& session) {
        return static_cast<ConnectionImpl*>(session.m_pConnection.get());
    }
    // A failure the session reports as its runs do: the provider errors, then the session error;
    // a lost or given-up connection goes to the host's connection reporter instead, once.
    static void Report(MyADO& session, const ComError& error) {
        const Options& options = *session.m_options;
        const ConnectionImpl* connection = ConnectionOf(session);
        if (connection != nullptr && options.connectionReporter) {
            const Failure kind = connection->LastFailure();
            if (kind == Failure::ConnectionLost || kind == Failure::TimedOut) {
                std::string detail;
                // Two provider errors "A" and "B" arrive as one text with a line break between
                // them; the session error's description serves only when the list gives no text.
                for (const ProviderError& provider : connection->ErrorList()) {
                    if (!detail.empty())
                        detail += '\n';
                    detail += provider.description;
                }
                if (detail.empty())
                    detail = error.Description();
                options.connectionReporter(kind, detail);
                return;
            }
        }
        session.PrintProviderError();
        session.PrintComError(error);
    }
    // Opens the session's connection again and points its command at it.
    static bool Reopen(MyADO& session) {
        ConnectionImpl* connection = ConnectionOf(session);
        if (connection == nullptr)
            return false;
        try {
            connection->Reopen(*session.m_options);
        } catch (const ComError& error) {
            Report(session, error);
            return false;
        }
        // After a failed sign-in the command has no connection yet, because SetDataSource hands it
        // over only once Open returns. The ConnectionImpl itself is reused, so copies of the
        // session see the new opening as well.
        if (session.m_pCommand)
            static_cast<CommandImpl&>(*session.m_pCommand)
                .SetActiveConnection(std::static_pointer_cast<ConnectionImpl>(session.m_pConnection));
        session.m_bConnected = 1;
        return true;
    }
};

} // namespace vellumox

using namespace vellumox;

namespace {

constexpr const char* kNullHandleSource = "vellumox";

CommandImpl& CommandOf(const std::shared_ptr<Command>& command) {
    if (!command)
        throw ComError(kPointer, kNullHandleSource, "The session has no command; sign in first.");
    return static_cast<CommandImpl&>(*command);
}

RecordsetImpl& RecordsetOf(const std::shared_ptr<Recordset>& recordset) {
    if (!recordset)
        throw ComError(kPointer, kNullHandleSource, "The session has no result; sign in first.");
    return static_cast<RecordsetImpl&>(*recordset);
}

void Report(const Options& options, const std::string& text) {
    if (options.reporter) {
        options.reporter(text);
        return;
    }
    // The closing line break is added only for stderr; a host reporter receives the text exactly
    // as it was built.
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}

bool IsTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

MyADO::MyADO() : m_options(std::make_shared<Options>()) {}

// The copy shares the connection, the command with its parameters, and the current result. Running
// a query afterwards gives a new result only to the copy that ran it.
MyADO::MyADO(const MyADO& other) = default;

MyADO& MyADO::operator=(const MyADO& other) {
    if (m_pConnection != other.m_pConnection)
        m_pConnection = other.m_pConnection;
    if (m_pCommand != other.m_pCommand)
        m_pCommand = other.m_pCommand;
    if (m_pRecordset != other.m_pRecordset)
        m_pRecordset = other.m_pRecordset;
    // Held by value: a later sign-in or reconnect through one copy does not change the flag of the
    // other.
    m_bConnected = other.m_bConnected;
    m_options = other.m_options;
    return *this;
}

MyADO::~MyADO() {
    // Result first, then command, then connection: the last owner of the connection closes it.
    m_pRecordset.reset();
    // CommandImpl holds its own reference to the connection, so resetting m_pConnection alone
    // would not release it.
    m_pCommand.reset();
    m_pConnection.reset();
}

int MyADO::SetDataSource(const std::string& server, const std::string& user, const std::string& password,
                         const std::string& database) {
    // New objects are made even when the session was signed in before. Other copies stay on the
    // old connection, and parameters bound earlier do not carry over.
    auto connection = std::make_shared<ConnectionImpl>();
    m_pConnection = connection;
    auto command = std::make_shared<CommandImpl>();
    m_pCommand = command;
    m_pRecordset = std::make_shared<RecordsetImpl>();
    try {
        connection->Open(server, user, password, database, *m_options);
        // Skipped when Open throws. The command then has no connection, and a later Run gets
        // kConnectionClosed from Execute and returns 0.
        command->SetActiveConnection(connection);
    } catch (const ComError& error) {
        PrintProviderError();
        PrintComError(error);
        return 0;
    }
    m_bConnected = 1;
    return 1;
}

// The value is appended without looking for the name, so binding the same name twice passes two
// entries, in binding order.
void MyADO::BindStringParam(const std::string& name, const std::string& value) {
    CommandOf(m_pCommand).Append({name, engine::Value::Txt(value)});
}

void MyADO::BindIntParam(const std::string& name, std::int32_t value) {
    CommandOf(m_pCommand).Append({name, engine::Value::Int(value)});
}

// For example, 0.1f is sent as about 0.10000000149, not as 0.1.
void MyADO::BindFloatParam(const std::string& name, float value) {
    // Widened exactly: the float's rounding shows in the double that is sent.
    CommandOf(m_pCommand).Append({name, engine::Value::Dbl(static_cast<double>(value))});
}

// Running does not clear the parameters. Without this call, those bound for the next command are
// added behind the old ones.
void MyADO::RemoveParams() {
    CommandOf(m_pCommand).RemoveAll();
}

namespace {
// Tells the host's trace, if any, of a command about to run.
void Trace(const std::shared_ptr<vellumox::Options>& options, const std::string& command,
           std::size_t parameters) {
    if (options && options->trace)
        options->trace(command, parameters);
}
} // namespace

int MyADO::RunStoredProcedure(const std::string& name) {
    return Run(name, true);
}

int MyADO::RunTextQuery(const std::string& text) {
    return Run(text, false);
}

int MyADO::Run(const std::string& text, bool storedProcedure) {
    CommandImpl& command = CommandOf(m_pCommand); // setting the command is not covered: raised
    command.SetCommand(text,
                       storedProcedure ? engine::CommandKind::StoredProcedure : engine::CommandKind::Text);
    Trace(m_options, text, command.ParameterCount());
    try {
        // Assigned only when Execute returns, so after a failure the previous result stays current
        // and the field calls still read it.
        m_pRecordset = command.Execute(*m_options);
    } catch (const ComError& error) {
        SessionAccess::Report(*this, error);
        return 0;
    }
    return 1;
}

int MyADO::IsConnected() {
    // A connection lost after signing in does not clear this flag; ConnectionLost answers that
    // question.
    return m_bConnected;
}

int MyADO::IsEOF() {
    // -1 is COM's VARIANT_TRUE, so callers have to test for nonzero rather than compare with 1.
    return RecordsetOf(m_pRecordset).IsEOF() ? -1 : 0;
}

void MyADO::MoveNext() {
    RecordsetOf(m_pRecordset).MoveNext();
}

std::string MyADO::GetStringField(const std::string& column) {
    if (m_bConnected == 0)
        return {};
    try {
        std::string text = ToText(RecordsetOf(m_pRecordset).Field(column));
        // The text goes through "%s": it ends at an embedded NUL.
        if (const auto nul = text.find('\0'); nul != std::string::npos)
            text.resize(nul);
        // Trimming comes before the date test, so "01/01/1900" followed by spaces also counts as
        // empty.
        while (!text.empty() && IsTrailingSpace(text.back()))
            text.pop_back();
        if (text == "01/01/1900") // the database's empty date
            return {};
        return text;
    } catch (const ComError& error) {
        // ErrorMessage returns this text for code 0x80020005. The comparison depends on the exact
        // wording in KnownMessage; changing one without the other would make NULL fields print
        // errors.
        if (error.ErrorMessage() == "Type mismatch.") // a NULL: empty text, silently
            return {};
        PrintProviderError();
        PrintComError(error);
        return {};
    }
}

// -1 covers both a session that is not connected and a failed read, so the result alone cannot be
// told from a stored -1. Unlike in GetStringField, a type mismatch is reported here.
std::int32_t MyADO::GetIntField(const std::string& column) {
    if (m_bConnected == 0)
        return -1;
    try {
        return ToInt32(RecordsetOf(m_pRecordset).Field(column));
    } catch (const ComError& error) {
        PrintProviderError();
        PrintComError(error);
        return -1;
    }
}

float MyADO::GetFloatField(const std::string& column) {
    if (m_bConnected == 0)
        return -1.0f;
    try {
        return ToFloat(RecordsetOf(m_pRecordset).Field(column));
    } catch (const ComError& error) {
        PrintProviderError();
        PrintComError(error);
        return -1.0f;
    }
}

// Failing HRESULT codes have the top bit set and are negative as signed numbers; 0 and positive
// success codes pass.
void MyADO::TESTHR(std::int32_t code) {
    if (code < 0)
        throw ComError(code);
}

void MyADO::PrintProviderError() {
    if (m_bConnected == 0 || !m_pConnection)
        return;
    // Errors returns a copy, so a reporter that runs another command, and thereby clears the
    // connection's list, does not disturb this loop.
    const std::vector<ProviderError> errors = m_pConnection->Errors();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(errors.size()); ++i) {
        const ProviderError& error = errors[static_cast<std::size_t>(i)];
        char number[16];
        // The cast to unsigned gives the usual hexadecimal form: -2147217900 prints as "80040e14".
        std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(error.number));
        // "Error number: %x\t%s\n"
        std::string text = "Error number: ";
        text += number;
        text += '\t';
        text += error.description.c_str();
        text += '\n';
        Report(*m_options, text);
    }
}

void MyADO::PrintComError(const ComError& error) {
    if (m_bConnected == 0)
        return;
    char code[16];
    std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(error.Error()));
    // The parts follow one another without separators: a type mismatch starts with "Error", a line
    // break and "80020005Type mismatch.", with source and description directly behind.
    std::string text = "Error\n";
    text += code;
    text += error.ErrorMessage();
    text += error.Source();
    text += error.Description();
    Report(*m_options, text);
}

namespace vellumox {

void SetOptions(MyADO& session, Options options) {
    // Assigns into the shared Options object, so copies of the session and write units already
    // begun see the new values too.
    SessionAccess::OptionsOf(session) = std::move(options);
}

const Options& GetOptions(const MyADO& session) {
    return SessionAccess::OptionsOf(session);
}

// A connection lost during a command keeps its backend until it is reopened, so its engine is
// still named; after a failed reopening the answer is None.
Engine EngineOf(const MyADO& session) {
    const auto* connection = static_cast<const ConnectionImpl*>(session.m_pConnection.get());
    if (connection == nullptr || !connection->IsOpen())
        return Engine::None;
    return connection->Backend()->Kind();
}

ReadSnapshot::ReadSnapshot(MyADO& session) {
    auto* connection = static_cast<ConnectionImpl*>(session.m_pConnection.get());
    // A lost connection is let through even without a backend, so that BeginSnapshot throws and
    // the loss is reported.
    if (session.m_bConnected == 0 || connection == nullptr || (!connection->IsOpen() && !connection->Lost()))
        return;
    try {
        m_active = connection->BeginSnapshot(SessionAccess::OptionsOf(session));
    } catch (const ComError& error) {
        SessionAccess::Report(session, error);
        return;
    }
    // Kept even when m_active is false: a snapshot that joined a write unit was counted and has to
    // be given back by the destructor. After a throw it stays empty and the destructor does
    // nothing.
    m_connection = session.m_pConnection;
    m_opening = connection->Opening();
}

ReadSnapshot::~ReadSnapshot() {
    // A snapshot of a connection opened again since is over already.
    if (m_connection && static_cast<ConnectionImpl&>(*m_connection).Opening() == m_opening)
        static_cast<ConnectionImpl&>(*m_connection).EndSnapshot();
}

Offered OffersProcedure(MyADO& session, const std::string& name) {
    ConnectionImpl* connection = SessionAccess::ConnectionOf(session);
    if (session.m_bConnected == 0 || connection == nullptr || (!connection->IsOpen() && !connection->Lost()))
        return Offered::Unknown;
    // The answer is No only when the engine replied; a question that failed ends as Unknown.
    try {
        return connection->OffersProcedure(name, SessionAccess::OptionsOf(session)) ? Offered::Yes
                                                                                    : Offered::No;
    } catch (const ComError& error) {
        // Only a lost connection is told (once, by the host's connection reporter): a question that
        // could not be answered otherwise leaves the caller to its older calls, without a word.
        const Failure kind = connection->LastFailure();
        if ((kind == Failure::ConnectionLost || kind == Failure::TimedOut) &&
            SessionAccess::OptionsOf(session).connectionReporter)
            SessionAccess::Report(session, error);
        return Offered::Unknown;
    }
}

Failure LastFailure(const MyADO& session) {
    const ConnectionImpl* connection = SessionAccess::ConnectionOf(session);
    return connection != nullptr ? connection->LastFailure() : Failure::None;
}

bool ConnectionLost(const MyADO& session) {
    const ConnectionImpl* connection = SessionAccess::ConnectionOf(session);
    return connection != nullptr && connection->Lost();
}

bool Reconnect(MyADO& session) {
    return SessionAccess::Reopen(session);
}

// The unit shares ownership of the options and the connection, so the rollback in the destructor
// does not touch the session. Commit reports failures through m_session, so the session has to be
// alive at that point.
WriteUnit::WriteUnit(MyADO& session) : m_session(&session), m_options(SessionAccess::SharedOptions(session)) {
    ConnectionImpl* connection = SessionAccess::ConnectionOf(session);
    if (session.m_bConnected == 0 || connection == nullptr)
        return;
    try {
        connection->BeginWrite(*m_options);
    } catch (const ComError& error) {
        SessionAccess::Report(session, error);
        return;
    }
    m_connection = session.m_pConnection;
    m_opening = connection->Opening();
    m_active = true;
}

WriteUnit::~WriteUnit() {
    if (!m_active)
        return;
    auto& connection = static_cast<ConnectionImpl&>(*m_connection);
    if (connection.Opening() != m_opening)
        return; // it ended with the connection it began on
    try {
        // For an inner unit this dooms the enclosing one, so leaving a scope without Commit makes
        // the outer commit fail.
        connection.EndWrite(false, *m_options);
    } catch (...) {
        // A rollback is not reported: nothing of the unit stays, which is what was asked.
    }
}

bool WriteUnit::Active() const {
    if (!m_active)
        return false;
    const auto& connection = static_cast<const ConnectionImpl&>(*m_connection);
    return connection.Opening() == m_opening && !connection.Lost();
}

bool WriteUnit::Commit() {
    if (!m_active)
        return false;
    // Cleared before the attempt because the unit is used up whichever way it goes. Otherwise the
    // destructor would call EndWrite again and could take away the count of an enclosing unit.
    m_active = false;
    auto& connection = static_cast<ConnectionImpl&>(*m_connection);
    try {
        if (connection.Opening() != m_opening)
            connection.FailEndedUnit();
        // For an inner unit, true means only that the outer one can still commit; nothing has been
        // committed yet.
        return connection.EndWrite(true, *m_options);
    } catch (const ComError& error) {
        SessionAccess::Report(*m_session, error);
        return false;
    }
}

std::string DbmsName(const MyADO& session) {
    const auto* connection = static_cast<const ConnectionImpl*>(session.m_pConnection.get());
    // Backend returns null while nothing is open, so IsOpen has to be tested before it is used.
    if (connection == nullptr || !connection->IsOpen())
        return {};
    return connection->Backend()->DbmsName();
}

} // namespace vellumox
