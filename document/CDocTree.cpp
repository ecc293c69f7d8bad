// The document's part in the project tree: filling a status node and the compliance image.
#include "CDoc.h"
#include "app/DbCall.h"
#include "views/CViewTreeProject.h"
#include "views/TreeImages.h"

#include <QTreeWidgetItem>
#include <cmath>

namespace {
// How often the tree reports progress while it fills one status node.
constexpr int kProgressEvery = 256;

struct StatusRow {
    std::int32_t projectId;
    float costCenter;
    QString piName;
};
} // namespace

void CDoc::FillStatusNode(QTreeWidget* tree, std::int32_t status, QTreeWidgetItem* statusItem) {
    Q_UNUSED(tree);
    qDeleteAll(statusItem->takeChildren());

    std::vector<StatusRow> rows;
    m_ADO.BindIntParam("@status", status);
    if (m_ADO.RunStoredProcedure("uspGetCCbyStatus")) {
        for (; db::HasRow(m_ADO); m_ADO.MoveNext())
            rows.push_back(
                {m_ADO.GetIntField("ProjectId"), m_ADO.GetFloatField("CC"), db::Text(m_ADO, "PIName")});
    }
    m_ADO.RemoveParams();

    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(rows.size()));
    int done = 0;
    for (const StatusRow& row : rows) {
        bool hasIrb = false, irbExpired = false, hasIacuc = false, iacucExpired = false;
        QString lastName;
        m_ADO.BindIntParam("@ProjectId", row.projectId);
        if (m_ADO.RunStoredProcedure("uspGetCertApprovalbyProjectId")) {
            for (; db::HasRow(m_ADO); m_ADO.MoveNext()) {
                const std::int32_t type = m_ADO.GetIntField("Type");
                const QString approvalDate = db::Text(m_ADO, "ApprovalDate");
                lastName = db::Text(m_ADO, "Name");
                if (type == 0) {
                    hasIrb = true;
                    if (IsDateCurrent(approvalDate, 1) == 0)
                        irbExpired = true;
                } else {
                    hasIacuc = true;
                    if (IsDateCurrent(approvalDate, 3) == 0)
                        iacucExpired = true;
                }
            }
        }
        m_ADO.RemoveParams();

        int image = ComplianceImage(hasIrb, irbExpired, hasIacuc, iacucExpired);
        if (lastName == QLatin1String("Exempt"))
            image = IMG_ALL_CURRENT;

        const double cc = row.costCenter;
        const bool whole = cc - std::trunc(cc) == 0.0;
        const QString text =
            QString::asprintf(whole ? "%.0f -- %s" : "%.1f -- %s", cc, row.piName.toUtf8().constData());
        auto* item = new QTreeWidgetItem(QStringList{text});
        SetItemImages(item, image, IMG_FOLDER_OPEN);
        item->setData(0, RoleCostCenter, row.costCenter);
        item->setData(0, RoleProjectId, row.projectId);
        items.push_back(item);
        m_CostCenters[row.costCenter] = row.projectId;

        if (++done % kProgressEvery == 0)
            emit FillProgress(done, static_cast<int>(rows.size()));
    }
    statusItem->addChildren(items);
}

void CDoc::UpdateTreeItemImage() {
    const CProjectRec& p = m_Project;
    bool irbExpired = false, iacucExpired = false;
    for (int i = 0; i < p.IRBIdNos.size(); ++i)
        if (IsDateCurrent(p.IRBApprovalDates.value(i), 1) == 0)
            irbExpired = true;
    for (int i = 0; i < p.IACUCIdNos.size(); ++i)
        if (IsDateCurrent(p.IACUCApprovalDates.value(i), 3) == 0)
            iacucExpired = true;
    const int image =
        ComplianceImage(!p.IRBIdNos.isEmpty(), irbExpired, !p.IACUCIdNos.isEmpty(), iacucExpired);
    if (m_pTreeView)
        m_pTreeView->SetSelectedItemImage(image);
}
