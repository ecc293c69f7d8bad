// Find Project: asks for a cost center or an IRB identification number and loads the project that
// has it. Run from a right click in the project tree and on the project and compliance forms.
#pragma once

class QWidget;

namespace novarel {

class CDoc;

// Cancelled: nothing is saved or loaded. OK: the document saves an edited project, then loads by
// cost center and then by IRB number (which decides when both are given).
void FindProject(CDoc& doc, QWidget* parent);

} // namespace novarel
