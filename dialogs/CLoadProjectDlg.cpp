/*
 * Fills a list with one person's rows through the opener's filler callback and passes the cost
 * center of the double-clicked row to the loader callback. Each show that the program asks for
 * rebuilds the caption and the rows, so the name and both callbacks have to be set before it.
 * Double-clicks arrive through an event filter on the list's viewport, which leads to
 * OnDoubleClick.
 */
#include "CLoadProjectDlg.h"

#include "PersonEfforts.h"
#include "ReportList.h"
#include "ui_CLoadProjectDlg.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace novarel {

CLoadProjectDlg::CLoadProjectDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CLoadProjectDlg>()) {
    m_ui->setupUi(this);
    // A double-click anywhere in the list acts on the row selected, as the row's own does.
    m_ui->projectList->viewport()->installEventFilter(this);
}

CLoadProjectDlg::~CLoadProjectDlg() = default;

QTreeWidget* CLoadProjectDlg::List() const {
    return m_ui->projectList;
}

void CLoadProjectDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        OnInitDialog();
}

void CLoadProjectDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("Projects for %1").arg(m_fullName));
    QTreeWidget* list = m_ui->projectList;
    // Column set-up is skipped when the dialog is shown again; only the rows are rebuilt.
    if (list->columnCount() != 2)
        SetUpReportList(list, {{"Cost Center", 100}, {"Position", 100}});
    list->clear();
    if (m_fillEfforts)
        m_fillEfforts(m_fullName, list);
    FitColumnsToRows(list);
    list->setFocus(Qt::OtherFocusReason);
}

void CLoadProjectDlg::OnDoubleClick() {
    QTreeWidget* list = m_ui->projectList;
    const int mark = SelectionMark(list);
    if (mark < 0)
        return;
    if (m_loadProject)
        m_loadProject(RowCostCenter(list->topLevelItem(mark)));
    QDialog::accept();
}

bool CLoadProjectDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->projectList->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        OnDoubleClick();
        // Returning true ends the event here, so the list does not handle the same double-click
        // itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CLoadProjectDlg::keyPressEvent(QKeyEvent* event) {
    // Enter closes the list without loading: only a double-click chooses a project.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QDialog::accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace novarel
