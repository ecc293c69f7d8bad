#include "ReleaseSubjects.h"

#include "CReleaseSubjectsDlg.h"
#include "document/CDoc.h"
#include "platform/DialogRunner.h"
#include "platform/MessageService.h"

namespace novarel {

void ReleaseSubjects(CDoc& doc, QWidget* parent) {
    if (doc.m_Project.ProjectId == -1)
        return;
    if (platform::MessageBox(QStringLiteral("Does this project have a currently approved IRB?"),
                             platform::MessageKind::YesNoCancel) != platform::IDYES)
        return;
    CReleaseSubjectsDlg dlg(doc.m_ADO, parent);
    dlg.SetProjectId(doc.m_Project.ProjectId);
    platform::RunDialog(dlg); // its result is not used
}

} // namespace novarel
