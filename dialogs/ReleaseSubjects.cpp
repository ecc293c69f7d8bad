/*
 * Runs the release dialog for the document's current project once the user has confirmed its IRB
 * approval, and gives the dialog a logger when the document says exports are logged.
 */
#include "ReleaseSubjects.h"

#include "CReleaseSubjectsDlg.h"
#include "document/CDoc.h"
#include "document/HistoryStore.h"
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
    // Copied, so that the log entries keep the id the dialog was opened with, even if the
    // document's current project changes meanwhile.
    const std::int32_t projectId = doc.m_Project.ProjectId;
    dlg.SetProjectId(projectId);
    // Every export is recorded where the database keeps an export log.
    if (doc.ExportsLogged())
        dlg.SetExportLogger([&doc, projectId](const QString& release, const QString& date, int subjects,
                                              const QString& file) {
            return store::LogExport(doc.m_ADO, projectId, release, date, subjects, file);
        });
    platform::RunDialog(dlg); // its result is not used
}

} // namespace novarel
