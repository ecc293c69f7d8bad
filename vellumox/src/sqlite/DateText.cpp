#include "sqlite/DateText.h"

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

// The date field's leading-integer conversion: blanks, one sign, digits; it stops at anything
// else, and a text without leading digits counts as 0.
int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (IsBlank(text[i]) || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483647LL)
            return negative ? -2147483647 - 1 : 2147483647;
    }
    return static_cast<int>(negative ? -value : value);
}

// Year first, as the database stores dates: YYYY-MM-DD, a time of day may follow.
bool ReadStoredForm(std::string_view text, CalendarDate& date) {
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || !IsSeparator(text[pos]))
                return false;
            ++pos;
        }
        digits[i] = ReadNumber(text, pos, 4, numbers[i]);
    }
    if (digits[0] != 4 || digits[1] < 1 || digits[1] > 2 || digits[2] < 1 || digits[2] > 2)
        return false;
    if (pos < text.size() && text[pos] != ' ' && text[pos] != 'T')
        return false;
    date = {numbers[0], numbers[1], numbers[2]};
    return true;
}

std::string_view Trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A date that does not exist cannot be stored, so it fails the call rather than becoming another
// day; 1 January 1900 is the program's "no date".
DateParse Checked(const CalendarDate& date) {
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysIn(date.year, date.month))
        return DateParse::Invalid;
    if (date.year == 1900 && date.month == 1 && date.day == 1)
        return DateParse::NoDate;
    return DateParse::Valid;
}

} // namespace

DateParse ParseDateText(std::string_view text, CalendarDate& date) {
    text = Trimmed(text);
    if (text.empty())
        return DateParse::NoDate;

    if (!ReadStoredForm(text, date)) {
        // The program's date field: tokens between runs of separators (leading ones skipped,
        // those after the third ignored), each read as a leading integer, month first. It
        // accepts what the field accepts, such as 01//05///2010 or 1/2/2000 and more.
        std::string_view tokens[3];
        int count = 0;
        std::size_t pos = 0;
        while (count < 3 && pos < text.size()) {
            while (pos < text.size() && IsSeparator(text[pos]))
                ++pos;
            const std::size_t start = pos;
            while (pos < text.size() && !IsSeparator(text[pos]))
                ++pos;
            if (pos > start)
                tokens[count++] = text.substr(start, pos - start);
        }
        if (count < 3)
            return DateParse::Invalid;
        date = {LeadingInt(tokens[2]), LeadingInt(tokens[0]), LeadingInt(tokens[1])};
        // The field does not check the days of the month here; Checked does.
        if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
            return DateParse::Invalid;
    }
    // One range for both forms: a year-first date outside it would be stored and then never read
    // back by the field or by the month-first form.
    if (date.year < kFirstYear || date.year > kLastYear)
        return DateParse::Invalid;
    return Checked(date);
}

DateParse ParseStoredDate(std::string_view text, CalendarDate& date) {
    const std::string_view trimmed = Trimmed(text);
    // What an earlier version stored outside today's range still reads back as it is.
    if (!trimmed.empty() && ReadStoredForm(trimmed, date) && date.year >= 1)
        return Checked(date);
    return ParseDateText(text, date);
}

namespace {
// Digits of a number from 0 up, zero-padded to `width`; the date's parts are checked before.
char* Digits(int value, int width, char* out) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}
} // namespace

// Written digit by digit: a result of every date read, which formatting through printf made a
// noticeable part of reading many rows.
std::size_t FormatIso(const CalendarDate& date, char* out) {
    char* end = Digits(date.year % 10000, 4, out);
    *end++ = '-';
    end = Digits(date.month % 100, 2, end);
    *end++ = '-';
    end = Digits(date.day % 100, 2, end);
    return static_cast<std::size_t>(end - out);
}

std::size_t FormatMdy(const CalendarDate& date, char* out) {
    char* end = Digits(date.month % 100, 2, out);
    *end++ = '/';
    end = Digits(date.day % 100, 2, end);
    *end++ = '/';
    end = Digits(date.year % 10000, 4, end);
    return static_cast<std::size_t>(end - out);
}

std::string FormatIso(const CalendarDate& date) {
    char text[16];
    return std::string(text, FormatIso(date, text));
}

std::string FormatMdy(const CalendarDate& date) {
    char text[16];
    return std::string(text, FormatMdy(date, text));
}

} // namespace vellumox::sqlite
