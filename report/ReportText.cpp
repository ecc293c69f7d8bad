#include "ReportText.h"

#include "SupportEntry.h"
#include "fields/FieldRules.h"

#include <cmath>

namespace novarel::report {
namespace {
const QLatin1String kInKind("IK");
}

bool IsInKind(const QString& percent) {
    return percent.indexOf(kInKind) > 0;
}

QString ReduceInKind(const QString& text) {
    if (!IsInKind(text))
        return text;
    QString rest = text;
    while (rest.endsWith(QLatin1Char('I')) || rest.endsWith(QLatin1Char('K')))
        rest.chop(1);
    while (rest.endsWith(QLatin1Char(' ')))
        rest.chop(1);
    const int plus = rest.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return rest;
    // The part from the "+" on is read with its sign, so "5+5+5" gives 5 + 5.
    const long long sum =
        static_cast<long long>(fields::LeadingInt(rest.left(plus))) + fields::LeadingInt(rest.mid(plus));
    return QString::number(sum);
}

QString CategoryWord(std::int32_t category) {
    switch (category) {
    case SUPPORT_ACTIVE:
    case SUPPORT_CLINICAL:
        return QStringLiteral("ONGOING");
    case SUPPORT_PENDING:
        return QStringLiteral("PENDING");
    default:
        return QStringLiteral("COMPLETED");
    }
}

QString AmountText(float amount) {
    // In doubles: a float amount can exceed every integer type's range.
    double dollars = amount == fields::kNoAmount ? 0.0 : std::trunc(static_cast<double>(amount));
    if (!std::isfinite(dollars))
        dollars = 0.0;
    const bool negative = dollars < 0;
    QString text = QStringLiteral("$") + QString::number(std::fabs(dollars), 'f', 0);
    // The length of "$" and the digits decides the separators; at most two are inserted.
    const int length = text.size();
    if (length > 4)
        text.insert(length - 3, QLatin1Char(','));
    if (length > 7)
        text.insert(length - 6, QLatin1Char(','));
    return negative ? QStringLiteral("-") + text : text;
}

PercentText PercentAndNote(const QString& percent) {
    if (!IsInKind(percent))
        return {percent, {}};
    return {ReduceInKind(percent) + QStringLiteral(" IK"), QStringLiteral("(no salary support)")};
}

QString PiText(const QString& piName) {
    const int comma = piName.indexOf(QLatin1Char(','));
    return comma < 0 ? piName : piName.left(comma);
}

QByteArray RtfText(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == u'\r' || c == u'\n') {
            // A line break in a description stays a line break (a bare one would be ignored).
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += "\\line ";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\'";
            out += QByteArray::number(static_cast<int>(c), 16).rightJustified(2, '0');
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // One escape per UTF-16 unit, as a signed 16-bit number; "?" stands in for readers
            // without Unicode.
            out += "\\u";
            out += QByteArray::number(static_cast<std::int16_t>(c));
            out += '?';
        }
    }
    return out;
}

} // namespace novarel::report
