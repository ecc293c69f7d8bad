/*
 * Rows come from the document's project personnel and are rebuilt whole on a show-project update,
 * so nothing is kept between fills except the columns. Opening a person always goes through the
 * selection: the mouse and Enter both lead to OnClick, which saves the project and passes the
 * selected row's name on to the staff dialog. Hovering is separate state: move and leave events
 * set m_hoverRow, and the delegate reads it back while painting. OnInitialUpdate must run before a
 * fill, since it supplies the document and the columns.
 */
#include "CViewListPers.h"

#include "dialogs/ReportList.h"
#include "dialogs/Staff.h"
#include "document/CDoc.h"
#include "document/ComplianceRules.h"
#include "fields/FieldRules.h"
#include "platform/Clock.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace novarel {
namespace {

// The row under the pointer shows underlined, as a link that one click opens.
class HoverUnderline : public QStyledItemDelegate {
public:
    explicit HoverUnderline(CViewListPers* view) : QStyledItemDelegate(view), m_view(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the row is compared, so every column of the hovered row is underlined; the parent
        // test limits this to top-level rows.
        if (index.row() == m_view->HoverRow() && !index.parent().isValid())
            option->font.setUnderline(true);
    }

private:
    CViewListPers* m_view;
};

QIcon TrainingIcon(bool current) {
    return QIcon(current ? QStringLiteral(":/icons/green_circle.png")
                         : QStringLiteral(":/icons/red_circle.png"));
}

// "01/01/1901" means not applicable; a date written any other way shows as it is.
QString TrainingDate(const QString& date) {
    return date == QLatin1String(fields::kNotApplicable) ? QStringLiteral("NA") : date;
}

} // namespace

CViewListPers::CViewListPers(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // The view does not take ownership of a delegate; passing this as its parent gets it deleted
    // with the list.
    setItemDelegate(new HoverUnderline(this));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this] { OnRightClick(); });
    // No columns until the first initial update sets them up.
    setColumnCount(0);
}

CViewListPers::~CViewListPers() = default;

void CViewListPers::OnInitialUpdate() {
    // Taken before the early return, so the pointer is refreshed even when the columns are left
    // alone.
    m_pDoc = static_cast<CDoc*>(GetDocument());
    // After File New the list keeps its columns (and the widths the user gave them).
    if (!m_pDoc || m_pDoc->m_bFirstOpen == 0 || m_listReady)
        return;
    m_listReady = true;
    SetUpList();
}

void CViewListPers::SetUpList() {
    // The order must match the Column enum and the strings FillList puts in each row.
    SetUpReportList(this,
                    {{"Name", 150},
                     {"PE", 50},
                     {"Start", 70},
                     {"Position", 80},
                     {"CITI Review", 70},
                     {"CITI", 70},
                     {"NIH", 70}},
                    true);
}

void CViewListPers::OnUpdate(platform::CView*, int hint) {
    if (m_pDoc && hint == HINT_SHOW_PROJECT)
        FillList();
}

void CViewListPers::FillList() {
    clear();
    // The old row numbers mean nothing after clear(); the next mouse move sets the row again.
    m_hoverRow = -1;
    // One day for the whole list.
    const QDate today = platform::Today();
    for (const auto& person : m_pDoc->m_ProjectPersons) {
        const CEffortRec& e = *person;
        // The icon depends on Review and CITI only; the NIH date is shown but does not count.
        const bool current = IsTrainingCurrent(e.Review, e.CITI, today);
        auto* item = new QTreeWidgetItem(QStringList{e.FullName, e.PercentTime, e.Start, e.Position,
                                                     TrainingDate(e.Review), TrainingDate(e.CITI),
                                                     TrainingDate(e.NIH)});
        item->setIcon(ColName, TrainingIcon(current));
        item->setData(ColName, RoleImage, current ? 1 : 0);
        // Each person goes on top: the list shows the document's order reversed.
        insertTopLevelItem(0, item);
    }
    FitColumnsToRows(this);
}

int CViewListPers::SelectionMark() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void CViewListPers::OnClick() {
    if (!m_pDoc)
        return;
    m_pDoc->SaveProjectQuietly();
    // Read after the save, so the index fits the list as the save left it.
    const int mark = SelectionMark();
    if (mark < 0)
        return;
    OpenStaff(*m_pDoc, this, topLevelItem(mark)->text(ColName));
}

void CViewListPers::OnRightClick() {
    const int mark = SelectionMark();
    if (mark < 0)
        return;
    emit ShowProjectsRequested(topLevelItem(mark)->text(ColName));
}

void CViewListPers::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        OnClick();
}

void CViewListPers::keyPressEvent(QKeyEvent* event) {
    // Enter opens the selected person, as a click does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        OnClick();
        // Returning here keeps the tree from handling the same key press too.
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CViewListPers::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    SetHoverRow(index.isValid() ? index.row() : -1);
}

bool CViewListPers::viewportEvent(QEvent* event) {
    // No move event follows once the pointer is outside, so the underline has to be cleared here.
    if (event->type() == QEvent::Leave)
        SetHoverRow(-1);
    return QTreeWidget::viewportEvent(event);
}

void CViewListPers::SetHoverRow(int row) {
    // Moves within one row stop here and cause no repaint.
    if (row == m_hoverRow)
        return;
    m_hoverRow = row;
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Both the row left and the row entered change, so the whole viewport is repainted.
    viewport()->update();
}

} // namespace novarel
