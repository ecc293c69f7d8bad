// A list of rows with columns, as the register and the compliance lists show approvals.
#pragma once

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace novarel {

// Sets the columns with their widths in pixels for a small dialog font (5 pixels a character),
// widened in proportion to a larger font and wherever the title would not fit; rows are selected
// whole. Rows that carry an icon give the first column room for it.
inline void SetUpReportList(QTreeWidget* list, std::initializer_list<std::pair<const char*, int>> columns,
                            bool icons = false) {
    QStringList titles;
    for (const auto& [title, width] : columns)
        titles << QString::fromLatin1(title);
    list->setHeaderLabels(titles);
    const QFontMetrics metrics(list->header()->font());
    const double scale = std::max(1.0, metrics.averageCharWidth() / 5.0);
    int c = 0;
    for (const auto& [title, width] : columns) {
        int needed = metrics.horizontalAdvance(QString::fromLatin1(title)) + 16;
        if (icons && c == 0)
            needed += list->iconSize().width() + 8;
        list->header()->resizeSection(c++, std::max(static_cast<int>(width * scale + 0.5), needed));
    }
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
}

// Widens the columns whose rows would be cut short, up to a limit; never narrows one, so that a
// width the user chose stays. The first thousand rows are measured.
inline void FitColumnsToRows(QTreeWidget* list, int limit = 240) {
    const QFontMetrics metrics(list->font());
    const int rows = std::min(list->topLevelItemCount(), 1000);
    for (int c = 0; c < list->columnCount(); ++c) {
        int needed = 0;
        for (int r = 0; r < rows; ++r) {
            const QTreeWidgetItem* item = list->topLevelItem(r);
            const int icon = item->icon(c).isNull() ? 0 : list->iconSize().width() + 6;
            needed = std::max(needed, metrics.horizontalAdvance(item->text(c)) + icon + 14);
        }
        needed = std::min(needed, limit);
        if (needed > list->header()->sectionSize(c))
            list->header()->resizeSection(c, needed);
    }
}

} // namespace novarel
