// One person on the current project.
#pragma once

#include <QString>
#include <cstdint>

namespace novarel {

class CEffortRec {
public:
    std::int32_t PersId = -1;
    QString FullName;
    QString Position;
    QString PercentTime;
    QString CITI;
    QString NIH;
    QString Start;
    QString Finish;
    QString Review;
};

} // namespace novarel
