/*
 * Opens a dialog with one person's projects and gives it callbacks into the document that fill the
 * list and load a project.
 */
#include "LoadProject.h"

#include "CLoadProjectDlg.h"
#include "PersonEfforts.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"

namespace novarel {

void ShowProjectsOfPerson(CDoc& doc, QWidget* parent, const QString& fullName) {
    CLoadProjectDlg dlg(parent);
    dlg.SetFullName(fullName);
    // With the short column set, LoadPersonEfforts does not pass the rows on to the document.
    dlg.SetEffortFiller([&doc](const QString& name, QTreeWidget* list) {
        LoadPersonEfforts(doc, name, list, store::EffortColumnsShort);
    });
    dlg.SetProjectLoader([&doc](float costCenter) { doc.LoadProjectOfCostCenter(costCenter); });
    platform::RunDialog(dlg);
}

} // namespace novarel
