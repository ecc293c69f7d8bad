// A person's projects: the list of the projects on which the person has percent effort, opened by
// a right click on the person in the personnel list; a double-click on one loads it.
#pragma once

#include <QString>

class QWidget;

namespace novarel {

class CDoc;

// Runs the Load Project list for the person of that full name ("last, first", letter case ignored).
// The project is loaded from inside the list; nothing is done after it closes.
void ShowProjectsOfPerson(CDoc& doc, QWidget* parent, const QString& fullName);

} // namespace novarel
