/*
 * Lists a project's requests and releases, reads the subjects of a release, and deletes a release.
 * A release is named by project id, name and date together, not by an id of its own.
 * SubjectIdsReleased gives only ids, and LoadSubject reads the data of one subject for one id.
 */
#include "ReleaseStore.h"

#include "DbCall.h"

namespace novarel::store {
namespace {

// The two list procedures take the project id under the name "ProjectId", without "@": parameters
// travel by position, so the name is only a label.
Loaded<std::vector<ReleaseRow>> LoadList(MyADO& ado, std::int32_t projectId, const char* procedure,
                                         const char* dateColumn) {
    DbCall call(ado);
    call.Int("ProjectId", projectId);
    if (!call.Run(procedure))
        return Loaded<std::vector<ReleaseRow>>::Failed();
    std::vector<ReleaseRow> rows;
    // The two results name their date column differently, which is why the caller passes it; the
    // other columns are the same, so one loop reads both.
    for (; call.HasRow(); call.Next())
        rows.push_back({call.Text("Title"), call.Text(dateColumn), call.Int("c")});
    return Loaded<std::vector<ReleaseRow>>::Found(std::move(rows));
}

} // namespace

Loaded<std::vector<ReleaseRow>> LoadRequests(MyADO& ado, std::int32_t projectId) {
    return LoadList(ado, projectId, "uspLoadRequests", "RequestDate");
}

Loaded<std::vector<ReleaseRow>> LoadReleases(MyADO& ado, std::int32_t projectId) {
    return LoadList(ado, projectId, "uspLoadReleases", "ReleaseDate");
}

Loaded<std::vector<std::int32_t>> SubjectIdsReleased(MyADO& ado, std::int32_t projectId, const QString& name,
                                                     const QString& date) {
    DbCall call(ado);
    // The date is sent as the text it came in, without a parse, so it needs the form the procedure
    // compares with.
    call.Int("@ProjectId", projectId).Text("@Name", name).Text("@Date", date);
    if (!call.Run("uspGetSubjectIdsReleased"))
        return Loaded<std::vector<std::int32_t>>::Failed();
    std::vector<std::int32_t> ids;
    // A release without subjects is Found with an empty list, so a caller has to test the status,
    // not the size, to notice a failure.
    for (; call.HasRow(); call.Next())
        ids.push_back(call.Int("SubjectId"));
    return Loaded<std::vector<std::int32_t>>::Found(std::move(ids));
}

Loaded<SubjectRow> LoadSubject(MyADO& ado, std::int32_t subjectId) {
    DbCall call(ado);
    call.Int("@SubjectId", subjectId);
    if (!call.Run("uspLoadSubjectbyId"))
        return Loaded<SubjectRow>::Failed();
    if (!call.HasRow())
        return Loaded<SubjectRow>::NoRow();
    SubjectRow s;
    s.lastName = call.Text("LastName");
    s.firstName = call.Text("FirstName");
    s.parent = call.Text("Parent");
    s.birth = call.Text("Birth");
    s.address = call.Text("Address");
    s.city = call.Text("City");
    s.state = call.Text("State");
    // The zip is held as a number, so 02139 becomes 2139 and the leading zero has to be put back
    // for display.
    s.zip = call.Int("Zip");
    s.phone1 = call.Text("Phone1");
    s.phone1Type = call.Text("Phone1Type");
    s.phone2 = call.Text("Phone2");
    s.phone2Type = call.Text("Phone2Type");
    s.email = call.Text("Email");
    s.sex = call.Text("Sex");
    s.contact = call.Text("Contact");
    return Loaded<SubjectRow>::Found(std::move(s));
}

bool DeleteRelease(MyADO& ado, std::int32_t projectId, const QString& name, const QString& date) {
    DbCall call(ado);
    call.Int("@ProjectId", projectId).Text("@Name", name).Text("@Date", date);
    return call.Run("uspDeleteRelease");
}

} // namespace novarel::store
