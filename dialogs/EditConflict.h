// The question a save asks when someone else changed, after the load, fields that the person changed
// too. The document calls it through CDoc::m_resolveConflicts; the staff dialog calls it itself.
#pragma once

#include "document/EditMerge.h"

#include <vector>

class QWidget;

namespace novarel {

class CDoc;

ConflictChoice AskAboutConflicts(QWidget* parent, const QString& what,
                                 const std::vector<FieldConflict>& conflicts);

// The document's saves ask through the dialog, over that window.
void AskDocumentConflicts(CDoc& doc, QWidget* parent);

} // namespace novarel
