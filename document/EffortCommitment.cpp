/*
 * Turns free-text percent effort into numbers, and those numbers into a person's load. ReadEffort
 * parses one text with the small character helpers; ComputeCommitment applies it to the rows on
 * current or pending projects and adds the results per kind; ComputeEffortWatch does this for many
 * people and keeps those over a threshold. The functions after it put the results into list and
 * CSV wording. Sums pass through Settled before they meet the threshold, so binary rounding cannot
 * tip it. No state is kept between calls.
 */
#include "EffortCommitment.h"

#include "ComplianceWatch.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace novarel {
namespace {

// The characters of the rule are ASCII ones: blanks (space, tab, line and page breaks), digits and
// the letters of a note.
bool IsBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}
// ASCII only, because ReadNumber narrows each digit to a char; a digit of another script would
// lose its value there.
bool IsDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
bool IsLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
const QChar* SkipBlanks(const QChar* at, const QChar* end) {
    while (at < end && IsBlank(*at))
        ++at;
    return at;
}

// A number at `at`: digits with at most one point, or a point and digits. Advances past it and gives
// its value; false (nothing moved) when none is there.
bool ReadNumber(const QChar*& at, const QChar* end, double& value) {
    // p runs ahead while `at` stays put, so a failed reading leaves the caller's position as it
    // was.
    const QChar* p = at;
    const bool leadingDigits = p < end && IsDigit(*p);
    while (p < end && IsDigit(*p))
        ++p;
    if (p < end && *p == u'.') {
        const QChar* afterPoint = p + 1;
        // A point with no digit before it needs one after it: ".5" is a number, "." is not. "5."
        // passes and reads as 5.
        if (!leadingDigits && (afterPoint == end || !IsDigit(*afterPoint)))
            return false;
        p = afterPoint;
        while (p < end && IsDigit(*p))
            ++p;
    } else if (!leadingDigits) {
        return false;
    }
    char digits[64];
    const auto length = static_cast<std::size_t>(p - at);
    if (length >= sizeof digits)
        return false; // no effort is written with so many digits
    for (std::size_t i = 0; i < length; ++i)
        digits[i] = static_cast<char>(at[i].unicode());
    // The scan has let through only digits and one point, and at most 63 characters stay far
    // inside a double's range, so the result needs no check. No terminating zero is needed either,
    // as the end is passed.
    std::from_chars(digits, digits + length, value); // the C locale's reading: a point, no grouping
    at = p;
    return true;
}

// Case, repeated blanks and points do not matter: "I.K." becomes "ik". Any other note gives false,
// yet ReadEffort still counts the number before it.
bool IsInKindNote(QString note) {
    note = note.simplified().toLower();
    note.remove(QLatin1Char('.'));
    return note == QLatin1String("ik") || note == QLatin1String("in kind") || note == QLatin1String("inkind");
}

// Two sums that differ only in the last binary digits (33.3 + 33.3 + 33.4) are the same.
double Settled(double value) {
    return std::round(value * 1e6) / 1e6;
}

} // namespace

EffortReading ReadEffort(const QString& text) {
    // Parts joined by "+": each a number with an optional "%"; the last may carry a note of letters
    // after it ("5 IK", "10% in kind") or be the note alone after a sum ("5+IK": 5, in kind).
    EffortReading reading;
    double sum = 0;
    const QChar* part = text.constData();
    const QChar* const end = part + text.size();
    // One turn per part: "5+10% IK" adds 5, then 10 with its note, for 15. `first` tells a lone
    // "IK", which is refused, from the note in "5+IK".
    for (bool first = true;; first = false) {
        const QChar* const partEnd = std::find(part, end, QChar(u'+'));
        const bool last = partEnd == end;
        const QChar* at = SkipBlanks(part, partEnd);
        double value = 0;
        const bool number = ReadNumber(at, partEnd, value);
        if (number) {
            at = SkipBlanks(at, partEnd);
            if (at < partEnd && *at == u'%')
                ++at;
            at = SkipBlanks(at, partEnd);
        }
        if (!last) {
            // Before a "+" only a number, its "%" and blanks may stand, so "5 IK+5" and "5++5" are
            // unreadable.
            if (!number || at != partEnd)
                return {};
        } else {
            // Marks where the number ended. If it still equals partEnd after the scan there is no
            // note, which is how "5+" gets refused.
            const QChar* const note = at;
            if (at < partEnd && IsLetter(*at))
                while (at < partEnd && (IsLetter(*at) || *at == u' ' || *at == u'.'))
                    ++at;
            // One line break may end the text after a note.
            if (at + 1 == partEnd && *at == u'\n' && at != note)
                ++at;
            // Leftover characters spoil the whole text, so "5-10" or "5,5" is not taken as 5.
            if (at != partEnd)
                return {};
            // A part without a number is only a note after a sum.
            if (!number && (first || note == partEnd))
                return {};
            if (note != partEnd)
                reading.inKind = IsInKindNote(QString(note, partEnd - note));
        }
        sum += value;
        if (last)
            break;
        part = partEnd + 1;
    }
    // Set only once all parts have passed; the early returns hand back a fresh reading with
    // percent 0, not a partial sum.
    reading.readable = true;
    reading.percent = Settled(sum);
    return reading;
}

QString PercentText(double percent) {
    const double settled = Settled(percent);
    // Whole values print with 'f' because 'g' with six digits would show 1000000 as 1e+06. The
    // others use 'g', which drops trailing zeros.
    const bool whole = std::abs(settled - std::round(settled)) < 1e-9;
    return (whole ? QString::number(settled, 'f', 0) : QString::number(settled, 'g', 6)) +
           QStringLiteral(" %");
}

QString MonthsText(double percent) {
    return QString::number(PersonMonths(percent), 'f', 1);
}

CommitmentKind KindOfStatus(std::int32_t status) {
    switch (status) {
    case 0: // Active
    case 4: // Clinical
        return CommitmentKind::Current;
    case 3: // Pending
        return CommitmentKind::Pending;
    default:
        return CommitmentKind::None;
    }
}

Commitment ComputeCommitment(const std::vector<store::EffortRow>& rows, const CommitmentProjects& projects) {
    Commitment c;
    for (const store::EffortRow& row : rows) {
        const auto project = projects.find(row.projectId);
        if (project == projects.end())
            continue;
        const CommitmentKind kind = KindOfStatus(project->second.status);
        // Dropping None here lets the choice between the two sums below treat everything but
        // Current as pending.
        if (kind == CommitmentKind::None)
            continue;
        CommitmentShare& share = c.shares.emplace_back();
        share.projectId = row.projectId;
        share.costCenter = row.costCenter;
        share.kind = kind;
        share.title = project->second.title;
        share.text = row.percent;
        share.reading = ReadEffort(row.percent);
        // An unreadable row keeps its share and is counted, but its percent is 0, so it leaves the
        // sums unchanged.
        if (!share.reading.readable)
            ++c.unreadable;
        (kind == CommitmentKind::Current ? c.current : c.pending) += share.reading.percent;
    }
    c.current = Settled(c.current);
    c.pending = Settled(c.pending);
    // Stable, so several rows on the same cost center and of the same kind stay in the order they
    // were read.
    std::stable_sort(c.shares.begin(), c.shares.end(),
                     [](const CommitmentShare& a, const CommitmentShare& b) {
                         if (a.kind != b.kind)
                             return a.kind == CommitmentKind::Current;
                         return a.costCenter < b.costCenter;
                     });
    return c;
}

// Both sides are rounded to six decimals first: 100.0000001 against 100 is not over, 100.5 is.
bool OverCommitted(double total, double threshold) {
    return Settled(total) > Settled(threshold);
}

std::vector<WatchEffort>
ComputeEffortWatch(const std::map<std::int32_t, std::vector<store::EffortRow>>& efforts,
                   const std::map<std::int32_t, CPersonRec>& persons, const CommitmentProjects& projects,
                   const EffortWatchOptions& options) {
    std::vector<WatchEffort> rows;
    for (const auto& [persId, effortRows] : efforts) {
        const auto person = persons.find(persId);
        if (person == persons.end() || person->second.Status == 1)
            continue;
        Commitment commitment = ComputeCommitment(effortRows, projects);
        // Read before the commitment is moved into the row below. With a threshold of 100, 60
        // current and 45 pending make 105 and a row only when withPending is set.
        const double total = commitment.Total(options.withPending);
        if (!OverCommitted(total, options.threshold))
            continue;
        rows.push_back({persId, person->second.FullName, total, std::move(commitment)});
    }
    // Totals are compared exactly; a tolerance here could break the consistent ordering std::sort
    // requires.
    std::sort(rows.begin(), rows.end(), [](const WatchEffort& a, const WatchEffort& b) {
        if (a.total != b.total)
            return a.total > b.total;
        return a.fullName.compare(b.fullName, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

// A blank text and an unreadable one are worded differently, so neither looks like 0 %. An in-kind
// note is shown as "IK" however it was typed; other notes after a number are not shown.
QString ShareText(const CommitmentShare& s) {
    QString text = TreeCostCenterText(s.costCenter) + QStringLiteral(": ");
    if (!s.reading.readable)
        text += s.text.trimmed().isEmpty() ? QStringLiteral("no effort given")
                                           : s.text.trimmed() + QStringLiteral(" (unreadable)");
    else
        text += PercentText(s.reading.percent) + (s.reading.inKind ? QStringLiteral(" IK") : QString());
    if (s.kind == CommitmentKind::Pending)
        text += QStringLiteral(" (pending)");
    return text;
}

// The commitment holds its pending shares either way, so pass the same withPending the total was
// computed with, or the listed shares will not add up to it.
QString SharesText(const Commitment& commitment, bool withPending) {
    QStringList parts;
    for (const CommitmentShare& s : commitment.shares)
        if (s.kind != CommitmentKind::Pending || withPending)
            parts << ShareText(s);
    return parts.join(QStringLiteral("; "));
}

// Each row must give its five values in the order of the header's captions. The total is written
// without a percent sign, as a bare number.
QString WatchEffortCsv(const std::vector<WatchEffort>& rows, bool withPending) {
    QString out =
        WatchCsvLine({QStringLiteral("Person"), QStringLiteral("Total %"), QStringLiteral("Person-Months"),
                      QStringLiteral("Projects"), QStringLiteral("Unreadable")});
    for (const WatchEffort& r : rows)
        out +=
            WatchCsvLine({r.fullName, QString::number(r.total, 'g', 6), MonthsText(r.total),
                          SharesText(r.commitment, withPending), QString::number(r.commitment.unreadable)});
    return out;
}

} // namespace novarel
