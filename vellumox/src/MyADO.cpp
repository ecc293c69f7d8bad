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
    // A failure the session reports as its runs do: the provider errors, then the session error.
    static void Report(MyADO& session, const ComError& error) {
        session.PrintProviderError();
        session.PrintComError(error);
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
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}

bool IsTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

MyADO::MyADO() : m_options(std::make_shared<Options>()) {}

MyADO::MyADO(const MyADO& other) = default;

MyADO& MyADO::operator=(const MyADO& other) {
    if (m_pConnection != other.m_pConnection)
        m_pConnection = other.m_pConnection;
    if (m_pCommand != other.m_pCommand)
        m_pCommand = other.m_pCommand;
    if (m_pRecordset != other.m_pRecordset)
        m_pRecordset = other.m_pRecordset;
    m_bConnected = other.m_bConnected;
    m_options = other.m_options;
    return *this;
}

MyADO::~MyADO() {
    // Result first, then command, then connection: the last owner of the connection closes it.
    m_pRecordset.reset();
    m_pCommand.reset();
    m_pConnection.reset();
}

int MyADO::SetDataSource(const std::string& server, const std::string& user, const std::string& password,
                         const std::string& database) {
    auto connection = std::make_shared<ConnectionImpl>();
    m_pConnection = connection;
    auto command = std::make_shared<CommandImpl>();
    m_pCommand = command;
    m_pRecordset = std::make_shared<RecordsetImpl>();
    try {
        connection->Open(server, user, password, database, *m_options);
        command->SetActiveConnection(connection);
    } catch (const ComError& error) {
        PrintProviderError();
        PrintComError(error);
        return 0;
    }
    m_bConnected = 1;
    return 1;
}

void MyADO::BindStringParam(const std::string& name, const std::string& value) {
    CommandOf(m_pCommand).Append({name, engine::Value::Txt(value)});
}

void MyADO::BindIntParam(const std::string& name, std::int32_t value) {
    CommandOf(m_pCommand).Append({name, engine::Value::Int(value)});
}

void MyADO::BindFloatParam(const std::string& name, float value) {
    // Widened exactly: the float's rounding shows in the double that is sent.
    CommandOf(m_pCommand).Append({name, engine::Value::Dbl(static_cast<double>(value))});
}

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
        m_pRecordset = command.Execute();
    } catch (const ComError& error) {
        PrintProviderError();
        PrintComError(error);
        return 0;
    }
    return 1;
}

int MyADO::IsConnected() {
    return m_bConnected;
}

int MyADO::IsEOF() {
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
        while (!text.empty() && IsTrailingSpace(text.back()))
            text.pop_back();
        if (text == "01/01/1900") // the database's empty date
            return {};
        return text;
    } catch (const ComError& error) {
        if (error.ErrorMessage() == "Type mismatch.") // a NULL: empty text, silently
            return {};
        PrintProviderError();
        PrintComError(error);
        return {};
    }
}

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

void MyADO::TESTHR(std::int32_t code) {
    if (code < 0)
        throw ComError(code);
}

void MyADO::PrintProviderError() {
    if (m_bConnected == 0 || !m_pConnection)
        return;
    const std::vector<ProviderError> errors = m_pConnection->Errors();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(errors.size()); ++i) {
        const ProviderError& error = errors[static_cast<std::size_t>(i)];
        char number[16];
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
    std::string text = "Error\n";
    text += code;
    text += error.ErrorMessage();
    text += error.Source();
    text += error.Description();
    Report(*m_options, text);
}

namespace vellumox {

void SetOptions(MyADO& session, Options options) {
    SessionAccess::OptionsOf(session) = std::move(options);
}

const Options& GetOptions(const MyADO& session) {
    return SessionAccess::OptionsOf(session);
}

Engine EngineOf(const MyADO& session) {
    const auto* connection = static_cast<const ConnectionImpl*>(session.m_pConnection.get());
    if (connection == nullptr || !connection->IsOpen())
        return Engine::None;
    return connection->Backend()->Kind();
}

ReadSnapshot::ReadSnapshot(MyADO& session) {
    auto* connection = static_cast<ConnectionImpl*>(session.m_pConnection.get());
    if (session.m_bConnected == 0 || connection == nullptr || !connection->IsOpen())
        return;
    try {
        m_active = connection->BeginSnapshot();
    } catch (const ComError& error) {
        SessionAccess::Report(session, error);
        return;
    }
    m_connection = session.m_pConnection;
}

ReadSnapshot::~ReadSnapshot() {
    if (m_connection)
        static_cast<ConnectionImpl&>(*m_connection).EndSnapshot();
}

std::string DbmsName(const MyADO& session) {
    const auto* connection = static_cast<const ConnectionImpl*>(session.m_pConnection.get());
    if (connection == nullptr || !connection->IsOpen())
        return {};
    return connection->Backend()->DbmsName();
}

} // namespace vellumox
