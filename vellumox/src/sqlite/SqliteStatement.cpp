/*
 * Compiles one statement out of a longer SQL text and reports where it ended.
 */
#include "sqlite/SqliteStatement.h"

namespace vellumox::sqlite {

int SqliteStatement::Prepare(sqlite3* db, std::string_view sql, std::size_t* tail) {
    sqlite3_finalize(m_handle);
    m_handle = nullptr;
    const char* end = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &m_handle, &end);
    // On an error the offset is the end of the text, so nothing remains to prepare.
    if (tail != nullptr)
        *tail = (rc == SQLITE_OK && end != nullptr) ? static_cast<std::size_t>(end - sql.data()) : sql.size();
    return rc;
}

} // namespace vellumox::sqlite
