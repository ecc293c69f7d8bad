/*
 * Puts the conflicting fields to the user in a dialog and returns the choice, directly or through
 * a callback set in the document.
 */
#include "EditConflict.h"

#include "CEditConflictDlg.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"

namespace novarel {

ConflictChoice AskAboutConflicts(QWidget* parent, const QString& what,
                                 const std::vector<FieldConflict>& conflicts) {
    CEditConflictDlg dlg(parent);
    dlg.SetConflicts(what, conflicts);
    // Leaving the dialog without accepting it discards whatever was picked there.
    if (platform::RunDialog(dlg) != QDialog::Accepted)
        return ConflictChoice::BackToEditing;
    return dlg.Choice();
}

void AskDocumentConflicts(CDoc& doc, QWidget* parent) {
    // The callback holds the bare parent pointer, so the window must outlive its use.
    doc.m_resolveConflicts = [parent](const QString& what, const std::vector<FieldConflict>& conflicts) {
        return AskAboutConflicts(parent, what, conflicts);
    };
}

} // namespace novarel
