#include "engine/Backend.h"

namespace vellumox::engine {

namespace {
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = Lower(c);
    return out;
}

int ResultRows::FindColumn(std::string_view name) const {
    // Results have few columns; a scan beats building a map for every result.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (EqualsNoCase(columns[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<ResultRows> RowsPool::Take() {
    for (std::shared_ptr<ResultRows>& slot : m_slots) {
        if (slot && slot.use_count() != 1)
            continue; // still read by a recordset
        // Reuse pays for a series of small results (a call per row); a large one (a whole tree status)
        // would keep its memory for as long as the session lives, for nothing.
        if (!slot || slot->cells.capacity() > kKeptCells)
            slot = std::make_shared<ResultRows>();
        slot->Start();
        return slot;
    }
    auto rows = std::make_shared<ResultRows>(); // both in use: a copy of the session holds one
    rows->Start();
    return rows;
}

void RowsPool::Done(const std::shared_ptr<ResultRows>& rows) {
    if (rows->cells.capacity() <= kKeptCells)
        return;
    for (std::shared_ptr<ResultRows>& slot : m_slots)
        if (slot == rows)
            slot.reset();
}

} // namespace vellumox::engine
