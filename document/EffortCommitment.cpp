#include "EffortCommitment.h"

#include "ComplianceWatch.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace novarel {
namespace {

// One part of a sum: digits with at most one decimal point, then an optional "%".
const QRegularExpression& PartPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*%?\\s*$"));
    return pattern;
}
// The last part may carry a note of letters after it ("5 IK", "10% in kind"), or be the note alone
// after a sum ("5+IK": 5, in kind).
const QRegularExpression& LastPartPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*%?)?\\s*([A-Za-z][A-Za-z .]*)?$"));
    return pattern;
}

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
    EffortReading reading;
    const QStringList parts = text.split(QLatin1Char('+'));
    double sum = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const QRegularExpressionMatch match = (last ? LastPartPattern() : PartPattern()).match(parts[i]);
        // A part without a number is only a note after a sum.
        if (!match.hasMatch() || (match.captured(1).isEmpty() && (i == 0 || match.captured(2).isEmpty())))
            return {};
        sum += match.captured(1).toDouble(); // digits and a point only: no locale in it
        if (last && !match.captured(2).isEmpty())
            reading.inKind = IsInKindNote(match.captured(2));
    }
    reading.readable = true;
    reading.percent = Settled(sum);
    return reading;
}

QString PercentText(double percent) {
    const double settled = Settled(percent);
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
        if (kind == CommitmentKind::None)
            continue;
        CommitmentShare& share = c.shares.emplace_back();
        share.projectId = row.projectId;
        share.costCenter = row.costCenter;
        share.kind = kind;
        share.title = project->second.title;
        share.text = row.percent;
        share.reading = ReadEffort(row.percent);
        if (!share.reading.readable)
            ++c.unreadable;
        (kind == CommitmentKind::Current ? c.current : c.pending) += share.reading.percent;
    }
    c.current = Settled(c.current);
    c.pending = Settled(c.pending);
    std::stable_sort(c.shares.begin(), c.shares.end(),
                     [](const CommitmentShare& a, const CommitmentShare& b) {
                         if (a.kind != b.kind)
                             return a.kind == CommitmentKind::Current;
                         return a.costCenter < b.costCenter;
                     });
    return c;
}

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
        const double total = commitment.Total(options.withPending);
        if (!OverCommitted(total, options.threshold))
            continue;
        rows.push_back({persId, person->second.FullName, total, std::move(commitment)});
    }
    std::sort(rows.begin(), rows.end(), [](const WatchEffort& a, const WatchEffort& b) {
        if (a.total != b.total)
            return a.total > b.total;
        return a.fullName.compare(b.fullName, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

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

QString SharesText(const Commitment& commitment, bool withPending) {
    QStringList parts;
    for (const CommitmentShare& s : commitment.shares)
        if (s.kind != CommitmentKind::Pending || withPending)
            parts << ShareText(s);
    return parts.join(QStringLiteral("; "));
}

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
