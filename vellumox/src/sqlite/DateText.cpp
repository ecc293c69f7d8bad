#include "sqlite/DateText.h"

#include <cstdio>

namespace vellumox::sqlite {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsSeparator(char c) {
    return c == '/' || c == '-' || c == '\\';
}

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Reads up to `maxDigits` digits; returns the count read.
int ReadNumber(std::string_view text, std::size_t& pos, int maxDigits, int& value) {
    int count = 0;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (++count > maxDigits)
            return -1;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return count;
}

} // namespace

DateParse ParseDateText(std::string_view text, CalendarDate& date) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
    if (text.empty())
        return DateParse::NoDate;

    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || !IsSeparator(text[pos]))
                return DateParse::Invalid;
            ++pos;
        }
        digits[i] = ReadNumber(text, pos, 4, numbers[i]);
        if (digits[i] <= 0)
            return DateParse::Invalid;
    }
    if (digits[0] == 4) {
        // Year first, as the database stores it; a time of day may follow.
        if (digits[1] > 2 || digits[2] > 2)
            return DateParse::Invalid;
        if (pos < text.size() && text[pos] != ' ' && text[pos] != 'T')
            return DateParse::Invalid;
        date = {numbers[0], numbers[1], numbers[2]};
    } else {
        if (digits[0] > 2 || digits[1] > 2 || digits[2] != 4 || pos != text.size())
            return DateParse::Invalid;
        date = {numbers[2], numbers[0], numbers[1]};
    }
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysIn(date.year, date.month))
        return DateParse::Invalid;
    if (date.year == 1900 && date.month == 1 && date.day == 1)
        return DateParse::NoDate;
    return DateParse::Valid;
}

std::string FormatIso(const CalendarDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month % 100, date.day % 100);
    return text;
}

std::string FormatMdy(const CalendarDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month % 100, date.day % 100, date.year % 10000);
    return text;
}

} // namespace vellumox::sqlite
