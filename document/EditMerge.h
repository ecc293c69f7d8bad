// Saving a record that someone else may have saved since it was loaded: what was loaded (the base),
// what the person has now (mine) and what the database holds now (theirs) are compared field by
// field. A field only one side changed is taken from that side; a field both changed to different
// values is a conflict, for the person to decide.
#pragma once

#include "CPersonRec.h"
#include "CProjectRec.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace novarel {

// One field both sides changed, as a person reads it.
struct FieldConflict {
    QString field; // the form's caption, without the colon: "TDR", "Project Title"
    QString theirs;
    QString mine;
    bool operator==(const FieldConflict&) const = default;
};

// What the person chose for the conflicting fields.
enum class ConflictChoice { KeepMine, TakeTheirs, BackToEditing };

template <class Record> struct MergeResult {
    Record merged;                        // mine, with the fields only the other side changed taken
    std::vector<FieldConflict> conflicts; // merged holds mine in these
    QStringList taken;                    // the fields taken from the other side, by caption
};

MergeResult<CProjectRec> MergeProject(const CProjectRec& base, const CProjectRec& mine,
                                      const CProjectRec& theirs);
// The conflicting fields of a merge set to the other side's values.
void TakeTheirs(MergeResult<CProjectRec>& merge, const CProjectRec& theirs);

MergeResult<CPersonRec> MergePerson(const CPersonRec& base, const CPersonRec& mine, const CPersonRec& theirs);
void TakeTheirs(MergeResult<CPersonRec>& merge, const CPersonRec& theirs);

// A grant status (0 to 5) and a person status (0 to 3) in words; empty for another number.
QString GrantStatus(std::int32_t status);
QString PersonStatus(std::int32_t status);

} // namespace novarel
