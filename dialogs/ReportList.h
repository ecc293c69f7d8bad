// A list of rows with columns, as the register and the compliance lists show approvals.
#pragma once

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace novarel {

// Sets the columns with their widths in pixels, each widened where its title would not fit in the
// font in use; rows are selected whole. Rows that carry an icon give the first column room for it.
inline void SetUpReportList(QTreeWidget* list, std::initializer_list<std::pair<const char*, int>> columns,
                            bool icons = false) {
    QStringList titles;
    for (const auto& [title, width] : columns)
        titles << QString::fromLatin1(title);
    list->setHeaderLabels(titles);
    const QFontMetrics metrics(list->header()->font());
    int c = 0;
    for (const auto& [title, width] : columns) {
        int needed = metrics.horizontalAdvance(QString::fromLatin1(title)) + 16;
        if (icons && c == 0)
            needed += list->iconSize().width() + 8;
        list->header()->resizeSection(c++, std::max(width, needed));
    }
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
}

} // namespace novarel
