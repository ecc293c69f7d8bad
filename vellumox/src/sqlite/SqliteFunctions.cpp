#include "sqlite/SqliteFunctions.h"

#include "sqlite/DateText.h"

#include <charconv>
#include <sodium.h>
#include <sqlite3.h>
#include <string>

namespace vellumox::sqlite {

namespace {

std::string ArgumentText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                           : std::string();
}

void InvalidDate(sqlite3_context* context, const std::string& text) {
    const std::string message = "The text '" + text + "' is not a valid date (month/day/year).";
    sqlite3_result_error(context, message.c_str(), -1);
}

// vx_date(text): the program's month/day/year text as YYYY-MM-DD; no date gives NULL.
void VxDate(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string text = ArgumentText(argv[0]);
    CalendarDate date;
    switch (ParseDateText(text, date)) {
    case DateParse::NoDate:
        sqlite3_result_null(context);
        return;
    case DateParse::Invalid:
        InvalidDate(context, text);
        return;
    case DateParse::Valid:
        break;
    }
    const std::string iso = FormatIso(date);
    sqlite3_result_text(context, iso.c_str(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
}

// vx_mdy(iso): MM/DD/YYYY for the program; no date comes back as empty text.
void VxMdy(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
        return;
    }
    const auto* chars = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string_view text(chars != nullptr ? chars : "",
                                chars != nullptr ? static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))
                                                 : 0);
    CalendarDate date;
    switch (ParseStoredDate(text, date)) {
    case DateParse::NoDate:
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
        return;
    case DateParse::Invalid:
        InvalidDate(context, std::string(text));
        return;
    case DateParse::Valid:
        break;
    }
    char mdy[16];
    sqlite3_result_text(context, mdy, static_cast<int>(FormatMdy(date, mdy)), SQLITE_TRANSIENT);
}

// vx_error(message): fails the statement, and so the procedure, with the message.
void VxError(sqlite3_context* context, int, sqlite3_value** argv) {
    const std::string message = ArgumentText(argv[0]);
    sqlite3_result_error(context, message.empty() ? "The procedure failed." : message.c_str(), -1);
}

// A REAL as the shortest decimal that reads back as the same 32-bit float, written out in full
// without an exponent ("1500000", "1234.56", "0.000001"): the program's amounts and cost centers are
// such floats. Above 2^24 a float holds whole numbers only, and they are written as held, as the
// forms show them.
std::string FloatText(double value) {
    char text[64]; // a float's largest fixed text is 39 digits, its smallest 47 characters
    const auto written =
        std::to_chars(text, text + sizeof text, static_cast<float>(value), std::chars_format::fixed);
    return std::string(text, written.ptr);
}

// vx_text(value): a stored value as text for the change history: NULL stays NULL, a REAL is
// written as its 32-bit float (FloatText), anything else as the engine gives it as text.
void VxText(sqlite3_context* context, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_FLOAT: {
        const std::string text = FloatText(sqlite3_value_double(argv[0]));
        sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const std::string text = ArgumentText(argv[0]);
        sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// vx_user(): the login the session signed in as, for what the database records of it.
void VxUser(sqlite3_context* context, int, sqlite3_value**) {
    const auto* user = static_cast<const std::string*>(sqlite3_user_data(context));
    sqlite3_result_text(context, user->c_str(), static_cast<int>(user->size()), SQLITE_TRANSIENT);
}

void VxPasswordHash(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string password = ArgumentText(argv[0]);
    char hash[crypto_pwhash_STRBYTES];
    if (!HashPassword(password.data(), password.size(), hash)) {
        sqlite3_result_error(context, "The password could not be hashed.", -1);
        return;
    }
    sqlite3_result_text(context, hash, -1, SQLITE_TRANSIENT);
}

} // namespace

bool HashPassword(const char* password, std::size_t length, char* out) {
    if (sodium_init() < 0)
        return false;
    return crypto_pwhash_str(out, password, length, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                             crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
}

int RegisterFunctions(sqlite3* db) {
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(db, "vx_date", 1, pure, nullptr, VxDate, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "vx_mdy", 1, pure, nullptr, VxMdy, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "vx_error", 1, SQLITE_UTF8, nullptr, VxError, nullptr, nullptr,
                                        nullptr);
    // Innocuous: the change history's triggers call it, also where the schema is not trusted.
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function_v2(db, "vx_text", 1, pure | SQLITE_INNOCUOUS, nullptr, VxText, nullptr,
                                        nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function_v2(db, "vx_password_hash", 1, SQLITE_UTF8, nullptr, VxPasswordHash,
                                        nullptr, nullptr, nullptr);
    }
    return rc;
}

int RegisterUser(sqlite3* db, const std::string* user) {
    return sqlite3_create_function_v2(db, "vx_user", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                      const_cast<std::string*>(user), VxUser, nullptr, nullptr, nullptr);
}

} // namespace vellumox::sqlite
