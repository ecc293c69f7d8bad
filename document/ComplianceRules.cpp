/*
 * Decides whether approvals and trainings are still current, on which day they lapse, and which
 * icon and words describe a project's compliance. ApprovalLapse and TrainingLapseOf work out a
 * lapse without knowing today's date; the yes-or-no checks then hold it against a given day.
 * ApprovalSummary takes a project's approvals one at a time and keeps, for each kind, whether
 * there is one and whether one has expired. ComplianceText and ImageMeaning put the resulting
 * flags and images into words.
 */
#include "ComplianceRules.h"

#include "fields/FieldRules.h"

namespace novarel {
namespace {

// An approval's date as the currency check reads it. Dates come back from the database as
// "MM/DD/YYYY"; a date just typed ("1/15/2010", "3-5-2009") is read as the date it names, not by
// character position, so that its icon does not change when the project is loaded again.
QString ApprovalDate(const QString& date) {
    // The length test must stay first in the condition below, as it keeps these positions inside
    // the text.
    const auto digit = [&date](int i) { return date[i].isDigit(); };
    if (date.size() == 10 && digit(0) && digit(1) && digit(3) && digit(4) && digit(6) && digit(7) &&
        digit(8) && digit(9))
        return date; // already padded: the common case, read by position as it is
    // Text that is no date goes on unchanged for the date rules to judge. The three tokens read
    // below rely on this check having passed.
    if (!fields::IsValidDateText(date))
        return date;
    QStringList tokens;
    QString token;
    for (const QChar c : date) {
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('\\')) {
            // Empty pieces between separators are skipped, so they do not shift month, day and
            // year.
            if (!token.isEmpty())
                tokens << token;
            token.clear();
        } else {
            token += c;
        }
    }
    tokens << token;
    // "3-5-2009" splits into 3, 5 and 2009 and becomes "03/05/2009".
    return QStringLiteral("%1/%2/%3")
        .arg(fields::LeadingInt(tokens[0]), 2, 10, QLatin1Char('0'))
        .arg(fields::LeadingInt(tokens[1]), 2, 10, QLatin1Char('0'))
        .arg(fields::LeadingInt(tokens[2]), 4, 10, QLatin1Char('0'));
}

} // namespace

// An expired flag counts only when its kind is present. A current IRB approval alone gets the same
// image as both kinds current, while a current IACUC approval alone has an image of its own.
int ComplianceImage(bool hasIrb, bool irbExpired, bool hasIacuc, bool iacucExpired) {
    if (!hasIrb && !hasIacuc)
        return IMG_NO_APPROVALS;
    if (hasIrb && !hasIacuc)
        return irbExpired ? IMG_IRB_EXPIRED : IMG_ALL_CURRENT;
    if (!hasIrb)
        return iacucExpired ? IMG_IACUC_EXPIRED : IMG_IACUC_CURRENT;
    // Tested before the single cases, which would otherwise report only the IRB half.
    if (irbExpired && iacucExpired)
        return IMG_BOTH_EXPIRED;
    if (irbExpired)
        return IMG_IRB_EXPIRED;
    if (iacucExpired)
        return IMG_IACUC_EXPIRED;
    return IMG_ALL_CURRENT;
}

// 0 on the last day itself and negative after it: with a last day of January 15, January 10 gives
// 5 and January 17 gives -2. A lapse without a day gives no number.
std::optional<qint64> Lapse::DaysLeft(QDate today) const {
    if (kind != On)
        return std::nullopt;
    return today.daysTo(lastDay);
}

// The exemption holds only for type 0 and only for the exact name "Exempt"; it is tested first, so
// the date then plays no part.
Lapse ApprovalLapse(int type, const QString& date, const QString& name) {
    if (type == 0 && name == QLatin1String("Exempt"))
        return {Lapse::Never, {}};
    const std::optional<QDate> until = fields::CurrentUntil(ApprovalDate(date), ApprovalYears(type));
    // When no last day can be worked out, the default Lapse is returned, which carries no day.
    return until ? Lapse{Lapse::On, *until} : Lapse{};
}

bool IsApprovalCurrent(int type, const QString& date, const QString& name, QDate today) {
    return ApprovalLapse(type, date, name).IsCurrent(today);
}

TrainingLapse TrainingLapseOf(const QString& review, const QString& citi) {
    // The "not applicable" mark in citi settles the matter before any date is read, whatever the
    // review says.
    if (citi == QLatin1String(fields::kNotApplicable))
        return {TrainingLapse::Citi, citi, {Lapse::Never, {}}};
    const std::optional<QDate> byReview = fields::CurrentUntil(review, kTrainingYears);
    const std::optional<QDate> byCiti = fields::CurrentUntil(citi, kTrainingYears);
    // The date that lasts longer counts, and a tie goes to the review. A review good until
    // 2012-03-01 beats a citi good until 2011-06-01.
    if (byReview && (!byCiti || *byReview >= *byCiti))
        return {TrainingLapse::Review, review, {Lapse::On, *byReview}};
    if (byCiti)
        return {TrainingLapse::Citi, citi, {Lapse::On, *byCiti}};
    // Neither date gave a last day: the citi text is reported with a lapse that has none.
    return {TrainingLapse::Citi, citi, {}};
}

bool IsTrainingCurrent(const QString& review, const QString& citi, QDate today) {
    return TrainingLapseOf(review, citi).lapse.IsCurrent(today);
}

// Expiry sticks: one expired approval marks its kind, and later current ones do not clear it.
// Names are not passed in, so an exemption is the caller's to apply, as PlaceProject does.
void ApprovalSummary::Add(int type, const QString& date, QDate today) {
    const bool expired = fields::IsDateCurrent(ApprovalDate(date), ApprovalYears(type), today) == 0;
    if (type == 0) {
        m_hasIrb = true;
        m_irbExpired = m_irbExpired || expired;
    } else {
        m_hasIacuc = true;
        m_iacucExpired = m_iacucExpired || expired;
    }
}

QString ComplianceText(int flags) {
    // Tested first because the flag is set on top of the others; it outweighs even an expired
    // approval.
    if (flags & ExemptLast)
        return QStringLiteral("IRB exempt: current");
    if (!(flags & (HasIrb | HasIacuc)))
        return QStringLiteral("No IRB or IACUC approval");
    const auto part = [flags](int has, int expired, const char* kind) {
        if (!(flags & has))
            return QStringLiteral("no %1 approval").arg(QLatin1String(kind));
        return QStringLiteral("%1 %2").arg(QLatin1String(kind), flags & expired ? QStringLiteral("expired")
                                                                                : QStringLiteral("current"));
    };
    QString text =
        part(HasIrb, IrbExpired, "IRB") + QStringLiteral("; ") + part(HasIacuc, IacucExpired, "IACUC");
    // A text that starts with "no IRB approval" needs its capital; one that starts with "IRB" is
    // unaffected.
    text[0] = text[0].toUpper();
    return text;
}

// The wording follows the cases in ComplianceImage, so the two have to change together. An unknown
// image gives an empty text.
QString ImageMeaning(int image) {
    switch (image) {
    case IMG_ALL_CURRENT:
        return QStringLiteral(
            "IRB approvals current (or the latest one exempt); IACUC approvals current or none");
    case IMG_IRB_EXPIRED:
        return QStringLiteral("An IRB approval expired; IACUC approvals current or none");
    case IMG_IACUC_CURRENT:
        return QStringLiteral("IACUC approvals only, all current");
    case IMG_IACUC_EXPIRED:
        return QStringLiteral("An IACUC approval expired; IRB approvals current or none");
    case IMG_BOTH_EXPIRED:
        return QStringLiteral("IRB and IACUC approvals expired");
    case IMG_NO_APPROVALS:
        return QStringLiteral("No IRB or IACUC approval");
    default:
        return {};
    }
}

} // namespace novarel
