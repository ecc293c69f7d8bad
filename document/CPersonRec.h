// One person of the institution, an entry of the document's person table.
#pragma once

#include <QString>
#include <cstdint>

namespace novarel {

class CPersonRec {
public:
    std::int32_t PersId = -1;
    std::int32_t Status = -1;
    QString FullName;
    QString FirstName;
    QString LastName;
    QString UserName;
    QString CITI;
    QString Review;
    QString NIH;
    QString Others;
};

} // namespace novarel
