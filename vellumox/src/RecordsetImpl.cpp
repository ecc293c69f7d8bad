/*
 * Walks an already loaded result with a row index that starts at 0 and only grows, so nothing here
 * goes back to the database. Each public method first rejects a null row set as closed, then
 * checks the index against the row count before using the row.
 */
#include "RecordsetImpl.h"

namespace vellumox {

namespace {
constexpr const char* kSource = "vellumox.Recordset";
}

void RecordsetImpl::RequireOpen() const {
    if (!m_rows)
        throw ComError(kClosedResult, kSource, "Operation is not allowed when the object is closed.");
}

bool RecordsetImpl::IsEOF() const {
    RequireOpen();
    return m_row >= m_rows->RowCount();
}

void RecordsetImpl::MoveNext() {
    if (IsEOF()) {
        throw ComError(
            kNoCurrentRow, kSource,
            "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
            "requires a current record.");
    }
    ++m_row;
}

const engine::Value& RecordsetImpl::Field(std::string_view column) const {
    RequireOpen();
    const int index = m_rows->FindColumn(column);
    if (index < 0) {
        throw ComError(
            kNoSuchColumn, "vellumox.Fields",
            "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    }
    if (m_row >= m_rows->RowCount()) {
        throw ComError(
            kNoCurrentRow, kSource,
            "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
            "requires a current record.");
    }
    // Cells lie row after row: with 3 columns, row 2 and index 1 give cell 2 * 3 + 1 = 7.
    return m_rows->cells[m_row * m_rows->columns.size() + static_cast<std::size_t>(index)];
}

} // namespace vellumox
