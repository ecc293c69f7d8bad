/*
 * Passes the cost center and IRB number entered in a dialog to the document, unless the dialog is
 * cancelled.
 */
#include "FindProject.h"

#include "CFindProjectDlg.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"

namespace novarel {

void FindProject(CDoc& doc, QWidget* parent) {
    CFindProjectDlg dlg(parent);
    if (platform::RunDialog(dlg) != QDialog::Accepted)
        return;
    doc.FindProject(dlg.CostCenter(), dlg.IrbIdNo());
}

} // namespace novarel
