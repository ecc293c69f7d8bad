#include "Staff.h"

#include "CStaffDlg.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"

namespace novarel {

void OpenStaff(CDoc& doc, QWidget* parent, const QString& fullName) {
    CStaffDlg dlg(parent);
    dlg.SetSession(&doc.m_ADO);
    dlg.SetPersons(doc.PersonList());
    dlg.SetPersonTableLoader([&doc] {
        doc.LoadPersonTable();
        return doc.PersonList();
    });
    dlg.SetRefresher([&doc] { doc.RefreshProjectPersons(); });
    dlg.SetFullName(fullName);
    platform::RunDialog(dlg);
}

} // namespace novarel
