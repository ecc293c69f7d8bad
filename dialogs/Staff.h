// The staff records: the staff dialog run for the document, from the New Person command, the
// project form's Add button and a click in the personnel list.
#pragma once

#include <QString>

class QWidget;

namespace novarel {

class CDoc;

// Runs the staff dialog on the document's session and person table. A full name ("last, first")
// preselects that person. Whatever the dialog saved is in the database when it closes, and the
// views show the current project's personnel as it is now.
void OpenStaff(CDoc& doc, QWidget* parent, const QString& fullName = {});

// The New Person command: the staff dialog with no person chosen.
inline void NewPerson(CDoc& doc, QWidget* parent) {
    OpenStaff(doc, parent, {});
}

} // namespace novarel
