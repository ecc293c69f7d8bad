// The small interface every engine implements: a session that runs one command
// with positional bound values and hands back the rows of its result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <vellumox/Session.h>

namespace vellumox::engine {

// One value of a bound parameter or of a result cell.
struct Value {
    enum class Kind : std::uint8_t { Null, Integer, Double, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double number = 0; // Double, and Real (a 32-bit float column) widened
    std::string text;

    static Value Int(std::int64_t v) {
        Value x;
        x.kind = Kind::Integer;
        x.integer = v;
        return x;
    }
    static Value Dbl(double v) {
        Value x;
        x.kind = Kind::Double;
        x.number = v;
        return x;
    }
    static Value Flt(float v) {
        Value x;
        x.kind = Kind::Real;
        x.number = v;
        return x;
    }
    static Value Txt(std::string v) {
        Value x;
        x.kind = Kind::Text;
        x.text = std::move(v);
        return x;
    }
};

struct BoundValue {
    std::string name; // travels with the value; binding is by position only
    Value value;
};

// A result read to the end while its command ran, so that a transaction is over
// and the statement is free for the next call when the caller walks the rows.
struct ResultRows {
    std::vector<std::string> columns;
    std::vector<Value> cells; // row after row

    std::size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
    // Index of the column of that name regardless of letter case, or -1.
    int FindColumn(std::string_view name) const;

    // Filling in place: Start, then NextCell for every cell in order (a cell left from an earlier
    // result is reused, its text's storage with it), then Finish, which drops the cells not reused.
    void Start() { m_filled = 0; }
    Value& NextCell() {
        if (m_filled == cells.size())
            cells.emplace_back();
        return cells[m_filled++];
    }
    void Finish() { cells.resize(m_filled); }

private:
    std::size_t m_filled = 0;
};

// Result rows handed out again once nobody reads them any more: a series of calls fills the same
// vectors and strings instead of allocating new ones for every call. Two suffice for the pattern
// of a session, whose current result is read while the next call runs.
class RowsPool {
public:
    // Rows of more cells than this are not kept for the next result.
    static constexpr std::size_t kKeptCells = 16384;
    // Rows that no one else holds, started for filling (their columns are the caller's to set).
    std::shared_ptr<ResultRows> Take();
    // After rows taken here were filled: rows too large to keep are left to their readers alone and
    // go when they do.
    void Done(const std::shared_ptr<ResultRows>& rows);

private:
    std::shared_ptr<ResultRows> m_slots[2];
};

// Setting a cell in place, keeping its text's storage for the next text.
inline void SetNull(Value& cell) {
    cell.kind = Value::Kind::Null;
}
inline void SetInt(Value& cell, std::int64_t v) {
    cell.kind = Value::Kind::Integer;
    cell.integer = v;
}
inline void SetDouble(Value& cell, double v, Value::Kind kind = Value::Kind::Double) {
    cell.kind = kind;
    cell.number = v;
}
inline void SetText(Value& cell, std::string_view text) {
    cell.kind = Value::Kind::Text;
    cell.text.assign(text.data(), text.size());
}

enum class CommandKind { StoredProcedure, Text };

class Backend {
public:
    virtual ~Backend() = default;
    virtual Engine Kind() const = 0;
    virtual std::string DbmsName() const = 0;
    // Runs a stored procedure (by name) or a text statement. Returns the rows of the last
    // statement that returns rows, or null when none does (a closed result). On failure
    // appends the provider errors to `errors` and throws ComError.
    virtual std::shared_ptr<const ResultRows> Execute(CommandKind kind, const std::string& text,
                                                      const std::vector<BoundValue>& params,
                                                      std::vector<ProviderError>& errors) = 0;
    // Whether the database offers a procedure of that name that the session may run
    // (vellumox::OffersProcedure). Throws ComError, with the provider errors appended, when the
    // question fails.
    virtual bool OffersProcedure(const std::string& name, std::vector<ProviderError>& errors) = 0;
    // A read snapshot (vellumox::ReadSnapshot): the commands until EndSnapshot read the database
    // as it was when it began, and a command that would write is refused. Begin returns false
    // when the engine has no such transaction (nothing begun) and throws ComError (with the
    // provider errors appended) when one could not be begun; End never fails.
    virtual bool BeginSnapshot(std::vector<ProviderError>& errors) = 0;
    virtual void EndSnapshot() noexcept = 0;
    // A write unit (vellumox::WriteUnit): the commands until EndWrite land together or not at
    // all. Begin throws ComError when none can begin. End commits (or rolls back when `commit` is
    // false); a commit that fails rolls back and throws ComError; a rollback never fails.
    virtual void BeginWrite(std::vector<ProviderError>& errors) = 0;
    virtual void EndWrite(bool commit, std::vector<ProviderError>& errors) = 0;
    // The host's settings for the calls that follow (timeouts, the waiting callback); the object
    // outlives the calls.
    virtual void UseOptions(const Options& /*options*/) {}
    // Failure::ConnectionLost or Failure::TimedOut once the connection is gone or given up;
    // Failure::None while it is usable.
    virtual Failure Broken() const { return Failure::None; }
};

// ASCII letters compared without case; column and procedure names are matched this way.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);

} // namespace vellumox::engine
