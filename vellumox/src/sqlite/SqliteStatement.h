// One prepared SQLite statement, finalized with its owner.
#pragma once

#include <sqlite3.h>
#include <string_view>
#include <utility>

namespace vellumox::sqlite {

class SqliteStatement {
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt* handle) : m_handle(handle) {}
    ~SqliteStatement() { sqlite3_finalize(m_handle); }
    SqliteStatement(SqliteStatement&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    SqliteStatement& operator=(SqliteStatement&& other) noexcept {
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* Handle() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    // Prepares the first statement of `sql` for repeated use; `tail` receives the
    // offset after it. Returns an SQLite code; an empty statement leaves the handle null.
    int Prepare(sqlite3* db, std::string_view sql, std::size_t* tail = nullptr);

private:
    sqlite3_stmt* m_handle = nullptr;
};

} // namespace vellumox::sqlite
