// The current project: its grant, dates, amounts, flags and its approvals.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace novarel {

inline constexpr const char* kDefaultHumanAssurance = "FWA 2958";
inline constexpr const char* kDefaultAnimalAssurance = "A7162-05";

class CProjectRec {
public:
    std::int32_t GrantId = -1;
    std::int32_t ProjectId = -1;
    std::int32_t Status = -1;
    QString PriorityScore;
    QString Percentile;
    QString PIName;
    QString GrantTitle;
    QString ProjectTitle;
    QString Source;
    QString Description;
    QString Overlap;
    QString GrantNo;
    QString YrFunded;
    QString ProjectStart;
    QString ProjectEnd;
    QString CYStart;
    QString CYEnd;
    QString DateSub;
    float TDR = -999.0f;
    float CDR = -999.0f;
    float CostCenter = -999.0f;
    float TFA = -999.0f;
    float DRFA = -999.0f;
    std::int32_t HumanSubjects = 0;
    std::int32_t Animals = 0;
    QString HumanAssurance = QString::fromLatin1(kDefaultHumanAssurance);
    QString AnimalAssurance = QString::fromLatin1(kDefaultAnimalAssurance);
    // Approvals, parallel arrays in the order the rows arrived.
    QStringList IACUCApprovalDates;
    QStringList IACUCIdNos;
    QStringList IACUCNames;
    QStringList IACUCReviews;
    QStringList IRBApprovalDates;
    QStringList IRBIdNos;
    QStringList IRBNames;
    QStringList IRBReviews;

    // Every field back to its initial value, except CostCenter, which becomes 0.
    void Reset() {
        *this = CProjectRec();
        CostCenter = 0.0f;
    }
};

} // namespace novarel
