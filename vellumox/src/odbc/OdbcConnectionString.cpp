#include "odbc/OdbcConnectionString.h"

namespace vellumox::odbc {

namespace {

std::string Braced(const std::string& value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

// psqlODBC copies these values as written: they must not hold the delimiter nor open
// with a brace, which it would keep as part of the value.
bool PlainValueIsSafe(const std::string& value) {
    return value.find(';') == std::string::npos && (value.empty() || value[0] != '{');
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

} // namespace

std::optional<std::string> BuildConnectionString(DriverDialect dialect, const std::string& driver,
                                                 const std::string& server, const std::string& user,
                                                 const std::string& password, const std::string& database) {
    for (const std::string* value : {&driver, &server, &user, &password, &database}) {
        if (value->find('\0') != std::string::npos)
            return std::nullopt;
    }
    std::string host;
    std::string port;
    SplitServer(server, host, port);

    if (dialect == DriverDialect::Standard) {
        std::string text = "driver=" + Braced(driver) + ";server=" + Braced(host);
        if (!port.empty())
            text += ";port=" + Braced(port);
        return text + ";uid=" + Braced(user) + ";pwd=" + Braced(password) + ";database=" + Braced(database);
    }

    for (const std::string* value : std::initializer_list<const std::string*>{&host, &user, &database}) {
        if (!PlainValueIsSafe(*value))
            return std::nullopt;
    }
    std::string text = "driver=" + Braced(driver) + ";server=" + host;
    if (!port.empty())
        text += ";port=" + port;
    return text + ";uid=" + user + ";pwd=" + Braced(password) + ";database=" + database;
}

} // namespace vellumox::odbc
