// The SQL functions procedures and statements of the embedded database rely on.
#pragma once

#include <cstddef>
#include <string>

struct sqlite3;

namespace vellumox::sqlite {

// Registers vx_date, vx_mdy, vx_error, vx_text and vx_password_hash on the connection; returns an
// SQLite code.
int RegisterFunctions(sqlite3* db);
// Registers vx_user(), which gives the text `user` points to (it must outlive the connection):
// the signed-in login, which the change history's triggers record.
int RegisterUser(sqlite3* db, const std::string* user);
// The libsodium password hash stored in vx_login; empty when hashing failed.
bool HashPassword(const char* password, std::size_t length, char* out /* crypto_pwhash_STRBYTES */);

} // namespace vellumox::sqlite
