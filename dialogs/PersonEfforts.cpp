/*
 * Finds a person in the document by name, reads the effort rows from the database and turns them
 * into list items. An item shows its cost center rounded but carries the exact number as data,
 * which RowCostCenter reads back.
 */
#include "PersonEfforts.h"

#include "document/CDoc.h"
#include "fields/FieldRules.h"

#include <QTreeWidget>

namespace novarel {
namespace {
// Where a row keeps the exact cost center behind its text.
constexpr int RoleCostCenter = Qt::UserRole;
} // namespace

// 1234.25 and 1234 both show as 1234, so the text alone cannot tell such projects apart.
QString CostCenterText(float costCenter) {
    return QString::asprintf("%.0f", static_cast<double>(costCenter));
}

void AppendEffortRows(QTreeWidget* list, const std::vector<store::EffortRow>& rows, int columnSet) {
    for (const store::EffortRow& row : rows) {
        // The texts must follow the order of EffortListColumn, since other code finds a cell by
        // that number.
        QStringList texts{CostCenterText(row.costCenter), row.position};
        if (columnSet == store::EffortColumnsFull)
            texts << row.percent << row.start << QString::number(row.projectId)
                  << QString::number(row.grantId) << QString::number(row.peId);
        auto* item = new QTreeWidgetItem(texts);
        item->setData(EffortColCostCenter, RoleCostCenter, row.costCenter);
        list->addTopLevelItem(item);
    }
}

void LoadPersonEfforts(CDoc& doc, const QString& fullName, QTreeWidget* list, int columnSet) {
    for (const auto& [persId, person] : doc.m_Persons) {
        if (person.FullName.compare(fullName, Qt::CaseInsensitive) != 0)
            continue;
        // The rows are appended before they are moved into the document, as the move may leave
        // them empty.
        auto rows = store::LoadPersonEfforts(doc.m_ADO, person.PersId, columnSet);
        AppendEffortRows(list, rows.Value(), columnSet); // a failed call read no row
        // The full rows are what the person's commitment and the watch are worked out from.
        if (columnSet == store::EffortColumnsFull && !rows.IsFailed())
            doc.NotePersonEfforts(person.PersId, std::move(rows.Value()));
        // Stops at the first match: a second person of the same name is not looked at.
        return;
    }
}

// An item without the stored number falls back on its text, which has lost the decimals.
float RowCostCenter(const QTreeWidgetItem* item) {
    const QVariant exact = item->data(EffortColCostCenter, RoleCostCenter);
    if (exact.isValid())
        return exact.toFloat();
    return static_cast<float>(fields::LeadingInt(item->text(EffortColCostCenter)));
}

int SelectionMark(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

} // namespace novarel
