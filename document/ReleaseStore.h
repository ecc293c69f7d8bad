// The database call sequences of subject releases: a project's release requests and releases, the
// subjects of one release, one subject's contact data, and deleting a release. Each function takes
// the session and plain values and returns what it read; none shows anything.
#pragma once

#include "Loaded.h"

#include <QString>
#include <cstdint>
#include <vector>

class MyADO;

namespace novarel::store {

// One row of the Requests or the Released list.
struct ReleaseRow {
    QString title;
    QString date; // RequestDate or ReleaseDate, "MM/DD/YYYY"
    std::int32_t subjects = 0;
};

// One subject's contact data, as the export writes it.
struct SubjectRow {
    QString lastName;
    QString firstName;
    QString parent;
    QString birth;
    QString address;
    QString city;
    QString state;
    std::int32_t zip = 0;
    QString phone1;
    QString phone1Type;
    QString phone2;
    QString phone2Type;
    QString email;
    QString sex;
    QString contact;
};

// uspLoadRequests: every release request of the project, in the order of the rows.
Loaded<std::vector<ReleaseRow>> LoadRequests(MyADO& ado, std::int32_t projectId);
// uspLoadReleases: every release of the project, in the order of the rows.
Loaded<std::vector<ReleaseRow>> LoadReleases(MyADO& ado, std::int32_t projectId);
// uspGetSubjectIdsReleased: the ids of the release's subjects, in the order of the rows, however
// many there are. The release is named by its project, title and date as the list shows them.
Loaded<std::vector<std::int32_t>> SubjectIdsReleased(MyADO& ado, std::int32_t projectId, const QString& name,
                                                     const QString& date);
// uspLoadSubjectbyId: the subject's first row; NoRow when the subject is gone.
Loaded<SubjectRow> LoadSubject(MyADO& ado, std::int32_t subjectId);
// uspDeleteRelease: true when the call ran.
bool DeleteRelease(MyADO& ado, std::int32_t projectId, const QString& name, const QString& date);

} // namespace novarel::store
