// A person's current effort rows in a list: the staff dialog's effort list (the full set of
// columns) and the Load Project list (cost center and position).
#pragma once

#include "document/EffortStore.h"

#include <QString>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace novarel {

class CDoc;

// The columns of an effort list; the last three carry ids and are hidden.
enum EffortListColumn {
    EffortColCostCenter,
    EffortColPosition,
    EffortColPercent,
    EffortColStart,
    EffortColProjectId,
    EffortColGrantId,
    EffortColPeId
};

// Appends the current effort rows of the person with that full name ("last, first", letter case
// ignored) in the document's person table: with the short column set the cost center (no decimals)
// and the position; with the full set also the percent, the start and the project, grant and
// effort ids. A name nobody has, or a call that failed, appends nothing.
void LoadPersonEfforts(CDoc& doc, const QString& fullName, QTreeWidget* list, int columnSet);
// Appends the rows as LoadPersonEfforts shows them.
void AppendEffortRows(QTreeWidget* list, const std::vector<store::EffortRow>& rows, int columnSet);

// The cost center a row stands for, exactly: the list shows it rounded to a whole number, which
// another project may have.
float RowCostCenter(const QTreeWidgetItem* item);
// A cost center as the lists and boxes show it: no decimals.
QString CostCenterText(float costCenter);

// The row of the list selected last; -1 when none is selected.
int SelectionMark(const QTreeWidget* list);

} // namespace novarel
