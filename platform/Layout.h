// The main window's layout pieces: splitters with initial pane sizes, a tab window with tab icons,
// and the form-view base.
#pragma once

#include "DataExchange.h"
#include "DocView.h"

#include <QIcon>
#include <QSplitter>
#include <QTabWidget>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace novarel::platform {

// A static splitter holding the panes in order; each pane's number is its initial size in pixels
// along the splitter's direction.
QSplitter* MakeSplitter(Qt::Orientation orientation, QWidget* parent,
                        std::initializer_list<std::pair<QWidget*, int>> panes);

// A tab window with its tabs along the top; AddTab gives each tab a title and a 16 by 16 icon.
class CTabWindow : public QTabWidget {
    Q_OBJECT
public:
    explicit CTabWindow(QWidget* parent = nullptr);
    int AddTab(QWidget* page, const QString& title, const QIcon& icon);
};

// Base of the form views: a view of the document whose fields are exchanged. Its child controls
// follow its enabled state, as Qt's widgets do for their children.
class CFormViewBase : public QWidget, public CView, public CExchangeForm {
    Q_OBJECT
public:
    explicit CFormViewBase(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    QWidget* ExchangeWidget() override { return this; }
};

} // namespace novarel::platform
