#include "ValueConversion.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace vellumox {

namespace {

using engine::Value;

[[noreturn]] void Mismatch() {
    throw ComError(kTypeMismatch);
}

[[noreturn]] void OutOfRange() {
    throw ComError(kOutOfRange);
}

// As "%.*g" writes it in the C locale: the host program may have set a locale whose decimal
// separator is a comma, and the database reads and writes points.
std::string FormatNumber(double number, int digits) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, number, std::chars_format::general, digits);
    return std::string(text, result.ptr);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a well-formed decimal number that a double cannot hold is too large rather than too
// small: its first significant digit stands at a positive power of ten. The mantissa alone can
// move it far ("0.000…01e+5" is tiny, "2000…0e-0" is huge), so both count.
bool BeyondLargest(const std::string& text, std::size_t begin, std::size_t end) {
    long long power = 0; // of the first significant digit, before the exponent
    bool significant = false;
    bool point = false;
    std::size_t i = begin;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    long long integerDigits = 0, leadingFractionZeros = 0;
    for (; i < end && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (!significant && c == '0') {
            if (point)
                ++leadingFractionZeros;
            continue;
        }
        if (!significant) {
            significant = true;
            power = point ? -(leadingFractionZeros + 1) : 0;
        }
        if (!point)
            ++integerDigits;
    }
    if (!significant)
        return false; // zero is never out of range; nothing to decide
    if (integerDigits > 0)
        power = integerDigits - 1;
    long long exponent = 0;
    bool negative = false;
    if (i < end) {
        ++i;
        if (text[i] == '+' || text[i] == '-')
            negative = text[i++] == '-';
        for (; i < end; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
    }
    return power + (negative ? -exponent : exponent) > 0;
}

// A decimal number, as a person or a database writes one: sign, digits, point, exponent.
double ParseNumber(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    std::size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        Mismatch();
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            Mismatch();
    }
    if (i != end)
        Mismatch();
    // from_chars takes no '+' and ignores the locale, unlike strtod.
    if (text[begin] == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(text.data() + begin, text.data() + end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double is as good as zero; too large fits no target.
        if (!BeyondLargest(text, begin, end))
            return 0.0;
        OutOfRange();
    }
    if (result.ec != std::errc() || result.ptr != text.data() + end || !std::isfinite(value))
        Mismatch();
    return value;
}

std::int32_t DoubleToInt32(double number) {
    // Halves go to the even neighbour, as the platform's conversion rounds.
    const double rounded = std::nearbyint(number);
    if (std::isnan(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0)
        OutOfRange();
    return static_cast<std::int32_t>(rounded);
}

// A database may hold infinities and NaN, which no amount or cost center can be.
float DoubleToFloat(double number) {
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(FLT_MAX))
        OutOfRange();
    return static_cast<float>(number);
}

} // namespace

std::string ToText(const Value& value) {
    switch (value.kind) {
    case Value::Kind::Null:
        Mismatch();
    case Value::Kind::Integer:
        return std::to_string(value.integer);
    case Value::Kind::Double:
        return FormatNumber(value.number, 15);
    case Value::Kind::Real:
        return FormatNumber(value.number, 7);
    case Value::Kind::Text:
        return value.text;
    }
    Mismatch();
}

std::int32_t ToInt32(const Value& value) {
    switch (value.kind) {
    case Value::Kind::Null:
        Mismatch();
    case Value::Kind::Integer:
        if (value.integer < INT32_MIN || value.integer > INT32_MAX)
            OutOfRange();
        return static_cast<std::int32_t>(value.integer);
    case Value::Kind::Double:
    case Value::Kind::Real:
        return DoubleToInt32(value.number);
    case Value::Kind::Text:
        return DoubleToInt32(ParseNumber(value.text));
    }
    Mismatch();
}

float ToFloat(const Value& value) {
    switch (value.kind) {
    case Value::Kind::Null:
        Mismatch();
    case Value::Kind::Integer:
        return static_cast<float>(value.integer);
    case Value::Kind::Double:
    case Value::Kind::Real:
        return DoubleToFloat(value.number);
    case Value::Kind::Text:
        return DoubleToFloat(ParseNumber(value.text));
    }
    Mismatch();
}

} // namespace vellumox
