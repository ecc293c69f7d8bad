#include "ValueConversion.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellumox {

namespace {

using engine::Value;

[[noreturn]] void Mismatch() {
    throw ComError(kTypeMismatch);
}

[[noreturn]] void OutOfRange() {
    throw ComError(kOutOfRange);
}

std::string FormatNumber(double number, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, number);
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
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
    const std::string number = text.substr(begin, end - begin);
    const double value = std::strtod(number.c_str(), nullptr);
    if (std::isinf(value))
        OutOfRange();
    return value;
}

std::int32_t DoubleToInt32(double number) {
    // Halves go to the even neighbour, as the platform's conversion rounds.
    const double rounded = std::nearbyint(number);
    if (std::isnan(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0)
        OutOfRange();
    return static_cast<std::int32_t>(rounded);
}

float DoubleToFloat(double number) {
    if (std::isfinite(number) && std::fabs(number) > static_cast<double>(FLT_MAX))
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
