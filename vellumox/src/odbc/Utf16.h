// UTF-8 texts of the interface to and from the UTF-16 of ODBC's wide calls.
#pragma once

#include <string>
#include <string_view>

namespace vellumox::odbc {

std::u16string ToUtf16(std::string_view text);
// Replaces the contents of `out`, reusing its storage.
void ToUtf16(std::string_view text, std::u16string& out);
std::string ToUtf8(std::u16string_view text);
// Replaces the contents of `out`, reusing its storage.
void ToUtf8(std::u16string_view text, std::string& out);

} // namespace vellumox::odbc
