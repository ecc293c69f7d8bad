// The "Release Subject Data" command: for a saved project whose IRB approval the user confirms,
// the Release Subjects dialog.
#pragma once

class QWidget;

namespace novarel {

class CDoc;

// Does nothing for a project never saved. Otherwise asks "Does this project have a currently
// approved IRB?" (Yes, No, Cancel); only Yes opens the dialog for the current project.
void ReleaseSubjects(CDoc& doc, QWidget* parent);

} // namespace novarel
