// The database call sequences of approvals: writing, changing and deleting one, and searching the
// IRB register. Each function takes the session and plain values; none shows anything.
#pragma once

#include "Loaded.h"

#include <QString>
#include <cstdint>
#include <vector>

class MyADO;

namespace novarel::store {

// One approval as it is written: the seven values in the order the procedures take them.
struct ApprovalWrite {
    std::int32_t projectId = -1; // -1: an approval of no project
    std::int32_t type = 0;       // 0 IRB, 1 IACUC
    QString assurance;
    QString idNo;
    QString date;
    QString name;
    QString review;
};

// uspWriteNewCert (new) or uspUpdateCert (the project's approval of that type and number).
// True when the call ran.
bool WriteApproval(MyADO& ado, const ApprovalWrite& approval, bool isNew);

// uspDeleteCert: the project's approvals of that number and date; the assurance tells IRB from
// IACUC. True when the call ran.
bool DeleteApproval(MyADO& ado, std::int32_t projectId, const QString& assurance, const QString& idNo,
                    const QString& date);

// What the IRB register's write did: the write itself, then the tidying of the protocol's repeats.
struct RegisterWriteOutcome {
    bool written = false;
    bool tidied = false;
};
// The IRB register's sequence: uspWriteNewCert or uspUpdateCert (type 0), then uspDeleteCertPers
// for the number, whatever the write gave.
RegisterWriteOutcome WriteRegisterApproval(MyADO& ado, const ApprovalWrite& approval, bool isEdit);

// One row of the IRB register.
struct IrbRegisterRow {
    QString assurance;
    float costCenter = -1; // -1: the approval belongs to no project
    QString date;
    QString idNo;
    QString name;
    QString review;
};
// uspGetIrbCC: IRB approvals on or after the date ("1/1/1900": any date) whose assurance matches
// the LIKE pattern, in the order of the rows.
Loaded<std::vector<IrbRegisterRow>> SearchIrbRegister(MyADO& ado, const QString& approvalDate,
                                                      const QString& assurancePattern);

} // namespace novarel::store
