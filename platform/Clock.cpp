/*
 * Keeps one process-wide optional day that, while set, stands in for the local date.
 */
#include "Clock.h"

namespace novarel::platform {
namespace {
std::optional<QDate>& Fixed() {
    static std::optional<QDate> day;
    return day;
}
} // namespace

QDate Today() {
    return Fixed() ? *Fixed() : QDate::currentDate();
}
void SetToday(std::optional<QDate> day) {
    Fixed() = day;
}

} // namespace novarel::platform
