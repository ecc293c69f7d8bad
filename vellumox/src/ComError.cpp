/*
 * Turns a ComError's numeric code into readable text on the first request and keeps that text for
 * later calls. A code is looked up in a fixed table, then tested against a range shown as a
 * dispatch error number, and otherwise printed in hexadecimal. The destructors of the three
 * session interfaces are defined here too.
 */
#include <cstdio>
#include <vellumox/Session.h>

namespace vellumox {

namespace {

// The messages the system has for the codes this library raises; the rest follow
// the fallback rules below.
const char* KnownMessage(std::uint32_t code) {
    switch (code) {
    case 0x80020005u:
        return "Type mismatch.";
    case 0x8002000Au:
        return "Out of present range.";
    case 0x80004005u:
        return "Unspecified error";
    case 0x80004003u:
        return "Invalid pointer";
    case 0x80004001u:
        return "Not implemented";
    case 0x8007000Eu:
        return "Not enough storage is available to complete this operation.";
    case 0x80070057u:
        return "The parameter is incorrect.";
    default:
        return nullptr;
    }
}

} // namespace

ComError::ComError(std::int32_t code, std::string source, std::string description)
    : m_code(code), m_source(std::move(source)), m_description(std::move(description)) {}

const std::string& ComError::ErrorMessage() const {
    if (!m_message.empty())
        return m_message;
    const auto code = static_cast<std::uint32_t>(m_code);
    if (const char* known = KnownMessage(code)) {
        m_message = known;
    } else if (code >= 0x80040200u && code <= 0x8004FFFFu && ((code & 0xFFFFu) - 0x200u) != 0) {
        // The range test keeps the low word at 0x200 or more, so the subtraction cannot wrap.
        // 0x80040E14 gives 0xE14 - 0x200 = 0xC14, hence "IDispatch error #3092"; for 0x80040200
        // the difference is 0 and the hexadecimal form is used.
        char text[48];
        std::snprintf(text, sizeof text, "IDispatch error #%d",
                      static_cast<int>(static_cast<std::uint16_t>((code & 0xFFFFu) - 0x200u)));
        m_message = text;
    } else {
        char text[48];
        std::snprintf(text, sizeof text, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
        m_message = text;
    }
    return m_message;
}

Connection::~Connection() = default;
Command::~Command() = default;
Recordset::~Recordset() = default;

} // namespace vellumox
