// One database call on the document's session: bind the parameters in order, run, read the rows.
// The parameters are removed when the call object goes away, on every path, so the next call
// receives only its own. Two procedures that share their parameters run on one call object.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vellumox/MyADO.h>

namespace novarel {

class DbCall {
public:
    explicit DbCall(MyADO& ado) : m_ado(ado) {}
    ~DbCall();
    DbCall(const DbCall&) = delete;
    DbCall& operator=(const DbCall&) = delete;

    DbCall& Int(const char* name, std::int32_t value);
    DbCall& Text(const char* name, const QString& value);
    DbCall& Float(const char* name, float value);

    // False when the call failed; the session has reported it.
    bool Run(const char* procedure);
    bool RunText(const std::string& statement);

    // True while the current result has a current row. A result without rows (a write that returns
    // nothing), a failed run's stale result after the caller saw the failure, or no result at all
    // count as no row.
    bool HasRow();
    void Next();

    QString Text(const char* column);
    std::int32_t Int(const char* column);
    float Float(const char* column);

private:
    MyADO& m_ado;
};

// Texts cross the session as UTF-8.
inline std::string Utf8(const QString& text) {
    return text.toStdString();
}

} // namespace novarel
