#include "IrbRegister.h"

#include "CIrbListDlg.h"
#include "document/CDoc.h"
#include "platform/Clock.h"
#include "platform/DialogRunner.h"

namespace novarel {

QString TwoYearsBack(QDate today) {
    // On 29 February the day two years back is the 28th: there is no 29th to search from.
    const QDate back = today.addYears(-2);
    return QString::asprintf("%d/%d/%d", back.month(), back.day(), back.year());
}

void IrbRegister(CDoc& doc, QWidget* parent) {
    CIrbListDlg dlg(parent);
    dlg.SetSession(&doc.m_ADO);
    dlg.SetProjectIdLookup([&doc](float costCenter) { return doc.ProjectIdOf(costCenter); });
    dlg.SetProjectLoader([&doc](float costCenter) { doc.LoadProject(costCenter); });
    dlg.SetFilter(CIrbListDlg::FilterApprovalDate);
    dlg.SetValue(TwoYearsBack(platform::Today()));
    dlg.SetIrbIdNo({});
    platform::RunDialog(dlg);
    // The current project's people are read again; the personnel list shows them at its next refresh.
    doc.LoadProjectPersons(doc.m_Project.ProjectId);
}

} // namespace novarel
