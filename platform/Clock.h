// Today's date, replaceable so that date rules can be checked on fixed days.
#pragma once

#include <QDate>
#include <optional>

namespace novarel::platform {

QDate Today();
void SetToday(std::optional<QDate> day); // nullopt: the local clock again

class ScopedToday {
public:
    explicit ScopedToday(QDate day) { SetToday(day); }
    ~ScopedToday() { SetToday(std::nullopt); }
    ScopedToday(const ScopedToday&) = delete;
    ScopedToday& operator=(const ScopedToday&) = delete;
};

} // namespace novarel::platform
