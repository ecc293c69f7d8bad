// Small helpers for the program's database calls: texts cross the session as UTF-8.
#pragma once

#include <QString>
#include <string>
#include <vellumox/MyADO.h>

namespace db {

inline std::string Utf8(const QString& text) {
    return text.toStdString();
}

// A text column of the current row.
inline QString Text(MyADO& ado, const char* column) {
    return QString::fromStdString(ado.GetStringField(column));
}

// True while the current result has a current row. A result without rows (a write that returns
// nothing) or no result at all counts as no row.
inline bool HasRow(MyADO& ado) {
    try {
        return ado.IsEOF() == 0;
    } catch (const vellumox::ComError&) {
        return false;
    }
}

} // namespace db
