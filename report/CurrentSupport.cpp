/*
 * Turns a researcher's support entries into the ordered blocks of a document. BuildCurrentSupport
 * merges the entries project by project, adds up their efforts, spreads the sum over budget years
 * and then draws the in-kind and overlap lists from the finished projects. CurrentSupportBlocks
 * lays that result out in a fixed order, and CurrentSupportText prints the blocks as plain lines.
 * Dates that cannot be read and amounts that are absent become empty values, not errors, so a gap
 * in one record does not stop the document.
 */
#include "CurrentSupport.h"

#include "ReportText.h"
#include "document/EffortCommitment.h"

#include <QStringList>
#include <algorithm>

namespace novarel::report {
namespace {

QDate ReadDate(const QString& text) {
    const QString trimmed = text.trimmed();
    // The second format takes dates without leading zeros, such as 7/1/2009. A day that does not
    // exist, such as 02/30/2009, fails both and gives a null date.
    for (const char* format : {"MM/dd/yyyy", "M/d/yyyy"}) {
        const QDate date = QDate::fromString(trimmed, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return {};
}

QString MonthYearOf(QDate date) {
    return date.toString(QStringLiteral("MM/yyyy"));
}

// Months from `from` to the end of `to` (both days included): whole months, and the days left as a
// part of the month they fall in.
double MonthsBetween(QDate from, QDate to) {
    // Counting to the day after `to` includes the last day: 07/01/2009 to 06/30/2010 is measured
    // to 07/01/2010 and gives exactly 12.
    const QDate after = to.addDays(1);
    int whole = (after.year() - from.year()) * 12 + (after.month() - from.month());
    // The last month is not complete. For 01/15/2009 to 03/10/2009 the difference of 2 drops to 1,
    // which ends at 02/15; the 24 days left to 03/11 are divided by February's 28, giving about
    // 1.86.
    if (after.day() < from.day())
        --whole;
    const QDate wholeEnd = from.addMonths(whole);
    const qint64 rest = wholeEnd.daysTo(after);
    return whole + static_cast<double>(rest) / wholeEnd.daysInMonth();
}

bool IsCurrent(std::int32_t category) {
    return category == SUPPORT_ACTIVE || category == SUPPORT_CLINICAL;
}

// The description a save writes for an empty one stands for no goals at all.
QString Goals(const QString& description) {
    return description.trimmed() == QLatin1String("NO DESCRIPTION") ? QString() : description.trimmed();
}

// Both amounts absent gives an empty text; one absent counts as zero, so the other is shown as the
// total.
QString Award(const SupportDetails& d) {
    // Compared exactly, which works because a float holds this whole number without rounding.
    constexpr float kNoAmount = -999;
    if (d.totalDirect == kNoAmount && d.totalIndirect == kNoAmount)
        return {};
    const float direct = d.totalDirect == kNoAmount ? 0 : d.totalDirect;
    const float indirect = d.totalIndirect == kNoAmount ? 0 : d.totalIndirect;
    return AmountText(direct + indirect);
}

QString EffortShown(const CurrentProject& p) {
    if (!p.effortGiven)
        return {};
    // The text is shown as written, since the percent stands for the whole effort only when every
    // row's text could be read.
    if (!p.effortReadable)
        return p.effortText + QStringLiteral(" (cannot be read as a percent)");
    return novarel::PercentText(p.percent) + (p.inKind ? QStringLiteral(" in kind") : QString());
}

QString Period(const CurrentProject& p) {
    if (p.start.isEmpty() && p.end.isEmpty())
        return {};
    return p.start + QStringLiteral(" to ") + p.end;
}

QString ProjectName(const QString& number, const QString& title) {
    if (number.isEmpty())
        return title;
    return title.isEmpty() ? number : number + QStringLiteral(", ") + title;
}

void AddProjectBlocks(std::vector<Block>& blocks, const std::vector<CurrentProject>& projects) {
    // Local to the call, so the active and the pending projects are each numbered from 1.
    int number = 0;
    for (const CurrentProject& p : projects) {
        // The title is filled in last, so a percent sign followed by a digit in it is not taken
        // for a placeholder.
        blocks.push_back({Block::Subheading, {}, QStringLiteral("%1. %2").arg(++number).arg(p.title)});
        QStringList years;
        for (const BudgetYear& y : p.years)
            years << QStringLiteral("Year %1, %2 to %3: %4")
                         .arg(y.number)
                         .arg(y.from, y.to)
                         .arg(QString::number(y.personMonths, 'f', 1));
        const std::pair<const char*, QString> fields[] = {
            {"Major goals", p.goals},
            {"Status", p.status},
            {"Project number", p.projectNumber},
            {"Contact PD/PI", p.contactPi},
            {"Source of support", p.source},
            {"Place of performance", p.place},
            {"Start and end", Period(p)},
            {"Total award, indirect costs included", p.award},
            {"Role", p.role},
            {"Effort", EffortShown(p)},
            {"Person-months by budget year", years.join(QStringLiteral("; "))},
        };
        // Empty values get a block too, so every project shows the same fields in the same order.
        for (const auto& [label, value] : fields)
            blocks.push_back({Block::Field, QString::fromLatin1(label), value});
    }
    if (projects.empty())
        blocks.push_back({Block::Text, {}, QStringLiteral("None.")});
}

} // namespace

QString MonthYear(const QString& date) {
    const QDate d = ReadDate(date);
    return d.isValid() ? MonthYearOf(d) : QString();
}

std::vector<BudgetYear> BudgetYears(const QString& start, const QString& end, double percent) {
    std::vector<BudgetYear> years;
    const QDate first = ReadDate(start);
    const QDate last = ReadDate(end);
    // Equal dates pass and give one budget year holding a single day.
    if (!first.isValid() || !last.isValid() || last < first)
        return years;
    for (int n = 0;; ++n) {
        // Each year is counted from the first day and not from the year before, so a start on
        // 02/29/2008 falls on 02/28 in 2009 but on 02/29 again in 2012.
        const QDate from = first.addMonths(12 * n);
        if (from > last)
            break;
        // A year ends the day before the next one starts, or at the end of the project. From
        // 07/01/2009 to 12/31/2010 there are two, of 12 and 6 months; at 25 percent they give 3.0
        // and 1.5 person-months.
        const QDate to = std::min(first.addMonths(12 * (n + 1)).addDays(-1), last);
        const double months = MonthsBetween(from, to);
        years.push_back({n + 1, MonthYearOf(from), MonthYearOf(to), percent * months / 100.0});
    }
    return years;
}

CurrentSupport BuildCurrentSupport(const QString& researcher, const std::vector<SupportEntry>& entries,
                                   const std::map<std::int32_t, SupportDetails>& details,
                                   const QString& place, QDate today) {
    CurrentSupport support;
    support.researcher = researcher;
    support.date = today.toString(QStringLiteral("MM/dd/yyyy"));
    // Each project once, with the effort texts and roles of all its entries.
    struct Gathered {
        CurrentProject project;
        QStringList texts;
        QStringList roles;
    };
    std::vector<Gathered> gathered;
    for (const SupportEntry& e : entries) {
        if (!IsCurrent(e.Category) && e.Category != SUPPORT_PENDING)
            continue;
        // A linear search over a vector keeps the projects in the order of their first entries,
        // which a map by id would lose.
        auto it = std::find_if(gathered.begin(), gathered.end(),
                               [&e](const Gathered& g) { return g.project.projectId == e.ProjectId; });
        if (it == gathered.end()) {
            // The first entry of a project settles its title, status, dates and other single
            // values; later ones add only effort texts and roles.
            Gathered& g = gathered.emplace_back();
            CurrentProject& p = g.project;
            p.projectId = e.ProjectId;
            p.title = e.Title.trimmed();
            p.goals = Goals(e.Description);
            p.status = IsCurrent(e.Category) ? QStringLiteral("Active") : QStringLiteral("Pending");
            p.projectNumber = e.GrantNo.trimmed();
            p.contactPi = e.PiName.trimmed();
            p.source = e.Source.trimmed();
            p.place = place.trimmed();
            p.start = MonthYear(e.Start);
            p.end = MonthYear(e.Finish);
            if (const auto d = details.find(e.ProjectId); d != details.end())
                p.award = Award(d->second);
            // emplace_back may have moved the storage, so the iterator is taken afresh before the
            // lines below use it.
            it = gathered.end() - 1;
        }
        // Equal effort texts are all kept because each row adds to the sum: two rows of 5 percent
        // make 10. A repeated role is listed once.
        if (const QString text = e.Percent.trimmed(); !text.isEmpty())
            it->texts << text;
        if (const QString role = e.Role.trimmed(); !role.isEmpty() && !it->roles.contains(role))
            it->roles << role;
    }
    for (Gathered& g : gathered) {
        CurrentProject& p = g.project;
        p.role = g.roles.join(QStringLiteral(", "));
        p.effortGiven = !g.texts.isEmpty();
        p.effortText = g.texts.join(QStringLiteral(" + "));
        // Starts true when there is a text at all; a single unreadable one then turns it false for
        // the project.
        p.effortReadable = p.effortGiven;
        for (const QString& text : g.texts) {
            const EffortReading reading = ReadEffort(text);
            p.effortReadable = p.effortReadable && reading.readable;
            p.percent += reading.percent;
            // One row in kind marks the whole project as in kind.
            p.inKind = p.inKind || reading.inKind || IsInKind(text);
        }
        if (p.effortReadable) {
            // The project keeps only month and year, and BudgetYears needs the day as well, so the
            // full dates come from the entries.
            QString start, finish;
            for (const SupportEntry& e : entries)
                if (e.ProjectId == p.projectId) {
                    start = e.Start;
                    finish = e.Finish;
                    break;
                }
            p.years = BudgetYears(start, finish, p.percent);
        }
        (p.status == QLatin1String("Active") ? support.active : support.pending).push_back(p);
    }
    // Runs once both lists are filled, active before pending, so the notes follow the order of the
    // projects in the document.
    for (const auto* list : {&support.active, &support.pending})
        for (const CurrentProject& p : *list) {
            // An unreadable effort has no dependable percent to turn into person-months, so it is
            // left out here; the overlap note below does not depend on the effort.
            if (p.inKind && p.effortReadable)
                support.inKind.push_back({p.projectNumber, p.title, EffortShown(p),
                                          MonthsText(p.percent) + QStringLiteral(" person-months a year")});
            if (const auto d = details.find(p.projectId);
                d != details.end() && !d->second.overlap.trimmed().isEmpty())
                support.overlaps.push_back({p.projectNumber, p.title, d->second.overlap.trimmed()});
        }
    return support;
}

// The order of the calls is the order of the document. A section with nothing to list still gets a
// sentence, so its heading never stands alone.
std::vector<Block> CurrentSupportBlocks(const CurrentSupport& support) {
    std::vector<Block> blocks;
    blocks.push_back({Block::Title, {}, QStringLiteral("Current and Pending Support")});
    blocks.push_back({Block::Field, QStringLiteral("Name"), support.researcher});
    blocks.push_back({Block::Heading, {}, QStringLiteral("Active")});
    AddProjectBlocks(blocks, support.active);
    blocks.push_back({Block::Heading, {}, QStringLiteral("Pending")});
    AddProjectBlocks(blocks, support.pending);
    blocks.push_back({Block::Heading, {}, QStringLiteral("Contributions in kind")});
    for (const InKindContribution& c : support.inKind)
        blocks.push_back({Block::Field, ProjectName(c.projectNumber, c.title),
                          c.effort + QStringLiteral(", without salary; ") + c.personMonths});
    if (support.inKind.empty())
        blocks.push_back({Block::Text, {}, QStringLiteral("None.")});
    blocks.push_back({Block::Heading, {}, QStringLiteral("Overlap")});
    for (const OverlapNote& o : support.overlaps)
        blocks.push_back({Block::Field, ProjectName(o.projectNumber, o.title), o.text});
    if (support.overlaps.empty())
        blocks.push_back({Block::Text, {}, QStringLiteral("No project records an overlap.")});
    // The date the support was built travels as this block's text.
    blocks.push_back({Block::Signature, QStringLiteral("Signature"), support.date});
    return blocks;
}

QString CurrentSupportText(const std::vector<Block>& blocks) {
    // Indexed by Block::Kind, so the names must keep the order of that enum, and a new kind needs
    // its name at the same position.
    static const char* const kKinds[] = {"title", "heading", "subheading", "field", "text", "signature"};
    QString out;
    for (const Block& b : blocks) {
        out += QLatin1String(kKinds[b.kind]) + QStringLiteral(" | ");
        if (!b.label.isEmpty())
            out += b.label + QStringLiteral(": ");
        // Line breaks are folded in a copy to keep one block on one line: a text of two lines, A
        // and B, prints as "A / B".
        out += QString(b.text).replace(QLatin1Char('\n'), QStringLiteral(" / ")) + QLatin1Char('\n');
    }
    return out;
}

} // namespace novarel::report
