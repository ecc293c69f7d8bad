/*
 * Connects one run of the staff dialog to the document. The dialog gets the person list and
 * callbacks that reload people, read efforts, switch projects and work out commitments. The
 * callbacks hold the document, and one of them the dialog, by reference, so none may be kept
 * beyond this call.
 */
#include "Staff.h"

#include "CStaffDlg.h"
#include "History.h"
#include "PersonEfforts.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"

namespace novarel {

void OpenStaff(CDoc& doc, QWidget* parent, const QString& fullName) {
    CStaffDlg dlg(parent);
    dlg.SetSession(&doc.m_ADO);
    dlg.SetPersons(doc.PersonList());
    // The reload empties and refills the document's map, while PersonList returns a vector by
    // value, so the fresh list must be handed back.
    dlg.SetPersonTableLoader([&doc] {
        doc.LoadPersonTable();
        return doc.PersonList();
    });
    dlg.SetRefresher([&doc] { doc.RefreshProjectPersons(); });
    dlg.SetFullName(fullName);
    dlg.SetEffortFiller([&doc](const QString& name, QTreeWidget* list) {
        LoadPersonEfforts(doc, name, list, store::EffortColumnsFull);
    });
    // Read at each call rather than once here, because the project loader below can replace the
    // current project meanwhile.
    dlg.SetCurrentProject([&doc] {
        return CStaffDlg::ProjectIds{doc.m_Project.ProjectId, doc.m_Project.GrantId};
    });
    dlg.SetProjectLoader([&doc](float costCenter) { doc.LoadProjectOfCostCenter(costCenter); });
    dlg.SetCommitmentSource([&doc](std::int32_t persId) { return doc.CommitmentOf(persId); });
    const CDoc::Offer history = doc.HistoryOffer();
    // The callback is passed either way; an empty reason stands for history being offered.
    dlg.SetHistory(
        [&doc, &dlg](std::int32_t persId, const QString& fullName) {
            ShowPersonHistory(doc.m_ADO, &dlg, persId, fullName);
        },
        history.offered ? QString() : history.whyNot);
    platform::RunDialog(dlg);
    // Effort rows written since the last OK or Save may be the current project's: its personnel
    // shows them now, also after Cancel.
    if (dlg.EffortsChanged())
        doc.RefreshProjectPersons();
}

} // namespace novarel
