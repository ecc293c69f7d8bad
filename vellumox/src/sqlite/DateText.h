// Dates as the program's date field reads them: month/day/year between separators '/', '-' or
// a backslash (runs of them count as one); also the database's own year-month-day form.
#pragma once

#include <string>
#include <string_view>

namespace vellumox::sqlite {

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The years a date may have, in every form it is written in.
inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2099;

enum class DateParse { NoDate, Valid, Invalid };

// NoDate for blank text and for 1 January 1900 (the program's "no date"); Invalid for a year
// outside kFirstYear to kLastYear, whichever way round the date is written.
DateParse ParseDateText(std::string_view text, CalendarDate& date);
// A date the database holds: its own year-first form of any year, else as ParseDateText reads it.
DateParse ParseStoredDate(std::string_view text, CalendarDate& date);
std::string FormatIso(const CalendarDate& date); // YYYY-MM-DD
std::string FormatMdy(const CalendarDate& date); // MM/DD/YYYY
// The same into a buffer of at least 10 characters; returns the length written (10).
std::size_t FormatIso(const CalendarDate& date, char* out);
std::size_t FormatMdy(const CalendarDate& date, char* out);

} // namespace vellumox::sqlite
