#include "odbc/OdbcConnectionString.h"

namespace vellumox::odbc {

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Braced(const std::string& value, bool doubleClosing) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}' && doubleClosing)
            out += '}';
    }
    return out + "}";
}

void SplitServer(const std::string& server, std::string& host, std::string& port) {
    host = server;
    port.clear();
    const auto colon = server.rfind(':');
    if (colon == std::string::npos || colon + 1 == server.size())
        return;
    const std::string tail = server.substr(colon + 1);
    if (tail.find_first_not_of("0123456789") != std::string::npos)
        return;
    std::string head = server.substr(0, colon);
    if (head.size() >= 2 && head.front() == '[' && head.back() == ']')
        head = head.substr(1, head.size() - 2); // [IPv6]:port
    else if (head.find(':') != std::string::npos)
        return; // a bare IPv6 address, no port
    host = head;
    port = tail;
}

struct Field {
    const char* what;
    const std::string* value;
};

// Why the value cannot go to the driver in this dialect; empty when it can.
std::string Refusal(DriverDialect dialect, const Field& field, bool plain, const std::string& driver) {
    const std::string& value = *field.value;
    const std::string tail =
        ", which the ODBC driver \"" + driver + "\" cannot carry in a connection string.";
    if (value.find('\0') != std::string::npos)
        return std::string("The ") + field.what + " holds a NUL character" + tail;
    if (plain) {
        if (value.find(';') != std::string::npos)
            return std::string("The ") + field.what + " holds \";\"" + tail;
        if (!value.empty() && value[0] == '{')
            return std::string("The ") + field.what + " begins with \"{\"" + tail;
        return {};
    }
    if (dialect == DriverDialect::Braced && value.find('}') != std::string::npos)
        return std::string("The ") + field.what + " holds \"}\"" + tail;
    return {};
}

} // namespace

DriverDialect DialectOf(const std::string& driverName, const std::string& library) {
    const std::string file = LowerAscii(library.substr(library.find_last_of('/') + 1));
    if (!file.empty()) {
        if (Contains(file, "psqlodbc"))
            return DriverDialect::PsqlOdbc;
        if (Contains(file, "msodbcsql"))
            return DriverDialect::Microsoft;
        return DriverDialect::Braced;
    }
    return Contains(LowerAscii(driverName), "postgres") ? DriverDialect::PsqlOdbc : DriverDialect::Braced;
}

ConnectionString BuildConnectionString(DriverDialect dialect, const std::string& driver,
                                       const std::string& server, const std::string& user,
                                       const std::string& password, const std::string& database) {
    std::string host;
    std::string port;
    SplitServer(server, host, port);
    // psqlODBC copies every value but the password as written: it must not hold the delimiter
    // nor open with a brace, which would be kept as part of the value.
    const bool plain = dialect == DriverDialect::PsqlOdbc;
    const Field fields[] = {{"driver name", &driver}, {"server name", &host},  {"port", &port},
                            {"user name", &user},     {"password", &password}, {"database name", &database}};
    for (const Field& field : fields) {
        const bool plainField = plain && field.value != &password && field.value != &driver;
        if (std::string why = Refusal(dialect, field, plainField, driver); !why.empty())
            return {{}, why};
    }
    const bool doubled = dialect != DriverDialect::Braced;
    auto value = [&](const std::string& text, bool plainField) {
        return plainField ? text : Braced(text, doubled);
    };
    std::string text = "driver=" + value(driver, false) + ";server=" + value(host, plain);
    if (!port.empty())
        text += ";port=" + value(port, plain);
    text += ";uid=" + value(user, plain) + ";pwd=" + value(password, false) +
            ";database=" + value(database, plain);
    // An error inside a transaction rolls the whole transaction back (PostgreSQL aborts it anyway), rather
    // than the driver guarding every statement with a savepoint of its own: that costs a round
    // trip per call, which a read snapshot's thousands of calls would pay.
    if (plain)
        text += ";Protocol=7.4-1";
    // TCP keepalive, so that a server that went away without a word (a cable, a crashed host) is
    // noticed by the system within about two minutes of quiet, not after the system's two hours.
    if (plain)
        text += ";KeepaliveTime=30;KeepaliveInterval=10";
    return {text, {}};
}

} // namespace vellumox::odbc
