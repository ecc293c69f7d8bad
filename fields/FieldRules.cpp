#include "FieldRules.h"

#include "platform/Clock.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace novarel::fields {
namespace {

bool IsSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('\\');
}

// A decimal number "[-+]digits[.digits][e[-+]digits]" read the same under every locale.
bool ParseDecimal(const QString& text, double& value) {
    QByteArray number = text.toLatin1();
    if (number.startsWith('+'))
        number.remove(0, 1); // from_chars takes no plus sign
    const char* begin = number.constData();
    const char* end = begin + number.size();
    const auto [rest, error] = std::from_chars(begin, end, value);
    return error == std::errc() && rest == end && std::isfinite(value);
}

} // namespace

double LeadingNumber(const QString& text) {
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        if (text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            digits = true;
        else if (text[i] == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9')) {
            while (j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9'))
                ++j;
            i = j;
        }
    }
    double value = 0;
    return ParseDecimal(text.mid(start, i - start), value) ? value : 0.0;
}

int LeadingInt(QStringView text) {
    int i = 0;
    const int n = text.size();
    while (i < n &&
           (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') || text[i] == QLatin1Char('\n') ||
            text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\v') || text[i] == QLatin1Char('\f')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long result = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        result = result * 10 + (text[i].unicode() - '0');
        if (result > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -result : result);
}

bool IsValidDateText(const QString& text) {
    QStringList tokens;
    QString current;
    for (QChar c : text) {
        if (IsSeparator(c)) {
            if (!current.isEmpty())
                tokens << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        tokens << current;
    if (tokens.size() < 3)
        return false;
    const int month = LeadingInt(tokens[0]);
    const int day = LeadingInt(tokens[1]);
    const int year = LeadingInt(tokens[2]);
    if (month < 1 || month > 12 || year < kFirstYear || year > kLastYear)
        return false;
    // A day the month does not have would pass here and then be refused by the database.
    return day >= 1 && day <= QDate(year, month, 1).daysInMonth();
}

bool IsNumericText(const QString& text) {
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
              c == QLatin1Char('+') || c == QLatin1Char('-')))
            return false;
    return true;
}

bool ParseMoney(const QString& fieldText, float& amount) {
    // The whole text: what the field shows for a large amount is longer than any typed limit.
    QString text = fieldText;
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char('$'));
    if (!IsNumericText(text))
        return false;
    if (text.isEmpty()) {
        amount = kNoAmount;
        return true;
    }
    // The longest leading decimal number: optional sign, digits, one point.
    int end = 0;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))
        end = 1;
    bool digits = false;
    bool point = false;
    for (; end < text.size(); ++end) {
        const QChar c = text[end];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    if (!digits) {
        amount = 0.0f;
        return true;
    }
    double value = 0;
    if (!ParseDecimal(text.left(end), value) || std::fabs(value) > std::numeric_limits<float>::max())
        return false; // more dollars than an amount can hold
    amount = static_cast<float>(value);
    return true;
}

QString FormatMoney(float amount) {
    // Not a number or infinite (a database real can hold both): no amount to show.
    if (amount == kNoAmount || !std::isfinite(amount))
        return {};
    // In doubles throughout: a float's whole range has more digits than a 64-bit integer holds.
    double cents = std::round(std::fabs(static_cast<double>(amount)) * 100.0);
    // Shown as -$999.00, an amount near -999 would read back as no amount: show the nearest cent
    // on its own side instead.
    if (amount < 0 && cents == -static_cast<double>(kNoAmount) * 100.0)
        cents += amount < kNoAmount ? 1.0 : -1.0;
    const double whole = std::floor(cents / 100.0);
    const int centsPart = std::clamp(static_cast<int>(cents - whole * 100.0), 0, 99);
    QString digits = std::isfinite(whole) ? QString::number(whole, 'f', 0) : QStringLiteral("0");
    // Length of "$" and the digits decides the separators; at most two are inserted.
    const int length = digits.size() + 1;
    const int count = digits.size();
    if (length > 7)
        digits.insert(count - 6, QLatin1Char(','));
    if (length > 4)
        digits.insert(digits.size() - 3, QLatin1Char(','));
    return QStringLiteral("%1$%2.%3")
        .arg(amount < 0 && cents > 0 ? QStringLiteral("-") : QString(), digits)
        .arg(centsPart, 2, 10, QLatin1Char('0'));
}

int IsDateCurrent(const QString& date, int years) {
    if (date == QLatin1String("NA"))
        return 0;
    return IsDateCurrent(date, years, platform::Today());
}

namespace {
// A date read by position ("MM/DD/YYYY") with `years` added to its year: the day on which it
// stops being current, as a (year, month, day) that need not exist in the calendar.
struct LapseDay {
    int year;
    int month;
    int day;
};

LapseDay LapseOf(QStringView date, int years) {
    return {LeadingInt(date.right(4)) + years, LeadingInt(date.mid(0, 2)), LeadingInt(date.mid(3, 2))};
}
} // namespace

int IsDateCurrent(const QString& date, int years, QDate today) {
    if (date == QLatin1String("NA") || date.isEmpty())
        return 0;
    const LapseDay lapse = LapseOf(date, years);
    if (lapse.year != today.year())
        return lapse.year > today.year() ? 1 : 0;
    if (lapse.month != today.month())
        return lapse.month > today.month() ? 1 : 0;
    return lapse.day >= today.day() ? 1 : 0;
}

std::optional<QDate> CurrentUntil(const QString& date, int years) {
    if (date == QLatin1String("NA") || date.isEmpty())
        return std::nullopt;
    LapseDay d = LapseOf(date, years);
    // The latest real day that does not come after (year, month, day) in that order.
    if (d.month < 1) {
        d = {d.year - 1, 12, 31};
    } else if (d.month > 12) {
        d.month = 12;
        d.day = 31;
    } else if (d.day < 1) {
        if (--d.month < 1)
            d = {d.year - 1, 12, 31};
        else
            d.day = 31;
    }
    if (d.year < 1)
        return QDate(1, 1, 1).addDays(-1); // before any day a clock shows: expired
    const QDate first(d.year, d.month, 1);
    return QDate(d.year, d.month, std::min(d.day, first.daysInMonth()));
}

} // namespace novarel::fields
