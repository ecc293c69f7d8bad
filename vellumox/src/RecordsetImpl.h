// The current result: forward-only rows, or a closed result for a command that
// returned none.
#pragma once

#include "engine/Backend.h"

#include <memory>
#include <string_view>
#include <vellumox/Session.h>

namespace vellumox {

class RecordsetImpl final : public Recordset {
public:
    RecordsetImpl() = default; // closed
    explicit RecordsetImpl(std::shared_ptr<const engine::ResultRows> rows) : m_rows(std::move(rows)) {}

    bool IsEOF() const override;
    void MoveNext();
    // The named column of the current row; throws ComError when the result is
    // closed, at end of rows, or has no such column.
    const engine::Value& Field(std::string_view column) const;

private:
    void RequireOpen() const;

    std::shared_ptr<const engine::ResultRows> m_rows;
    std::size_t m_row = 0;
};

} // namespace vellumox
