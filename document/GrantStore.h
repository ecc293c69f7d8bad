// The database call sequences behind the project form: the grant-number and principal-investigator
// lists, a grant's data, and whether a cost center already belongs to a project.
#pragma once

#include "Loaded.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class MyADO;

namespace novarel::store {

// A grant as uspGetGrantData returns it.
struct GrantData {
    std::int32_t grantId = -1;
    QString title;
    std::int32_t status = -1;
    QString source;
    QString yrFunded;
};

// uspGetGrantNosbyStatus: the grant numbers of the grant status, in the order of the rows.
Loaded<QStringList> GrantNumbersOfStatus(MyADO& ado, std::int32_t status);
// uspGetPiNames: every principal investigator's name, in the order of the rows.
Loaded<QStringList> PiNames(MyADO& ado);
// uspGetGrantData: the grant of that number; no row when the database does not know it.
Loaded<GrantData> GrantByNumber(MyADO& ado, const QString& grantNo);
// uspCheckCostCenter: the project that has the cost center; no row when none has it. The id is -1
// when the database says that one exists without naming it.
Loaded<std::int32_t> ProjectOfCostCenter(MyADO& ado, float costCenter);

} // namespace novarel::store
