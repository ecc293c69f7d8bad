/*
 * Builds splitters whose last pane absorbs size changes, and tab windows with fixed icon size.
 */
#include "Layout.h"

namespace novarel::platform {

QSplitter* MakeSplitter(Qt::Orientation orientation, QWidget* parent,
                        std::initializer_list<std::pair<QWidget*, int>> panes) {
    auto* splitter = new QSplitter(orientation, parent);
    // Keeps the user from dragging a pane down to nothing.
    splitter->setChildrenCollapsible(false);
    QList<int> sizes;
    int index = 0;
    for (const auto& [pane, size] : panes) {
        splitter->addWidget(pane);
        sizes << size;
        // The last pane takes what the window gains, the others keep their size.
        splitter->setStretchFactor(index++, 0);
    }
    // With panes of 200 and 600, widening the window by 100 gives 200 and 700. An empty list has
    // no last pane, and the index would be -1.
    if (index > 0)
        splitter->setStretchFactor(index - 1, 1);
    splitter->setSizes(sizes);
    return splitter;
}

CTabWindow::CTabWindow(QWidget* parent) : QTabWidget(parent) {
    setTabPosition(QTabWidget::North);
    setIconSize(QSize(16, 16));
    setDocumentMode(false);
}

int CTabWindow::AddTab(QWidget* page, const QString& title, const QIcon& icon) {
    return addTab(page, icon, title);
}

} // namespace novarel::platform
