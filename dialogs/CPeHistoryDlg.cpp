/*
 * Lists one person's effort history from the store and lets the selected row be edited or deleted
 * there. LoadHistory fills the list: showing the dialog, a delete and an edit each lead back to
 * it, so the rows come from the database again and not from a local change. Each row carries its
 * record id in a hidden column, from which the edit and the delete take their target. The session
 * and the person id have to be set before the dialog is shown.
 */
#include "CPeHistoryDlg.h"

#include "CEditPeHistoryDlg.h"
#include "PersonEfforts.h"
#include "ReportList.h"
#include "document/EffortStore.h"
#include "platform/DialogRunner.h"
#include "ui_CPeHistoryDlg.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>

namespace novarel {

CPeHistoryDlg::CPeHistoryDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CPeHistoryDlg>()) {
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CPeHistoryDlg::accept);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CPeHistoryDlg::OnDelete);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CPeHistoryDlg::OnEdit);
}

CPeHistoryDlg::~CPeHistoryDlg() = default;

QTreeWidget* CPeHistoryDlg::List() const {
    return m_ui->historyList;
}

void CPeHistoryDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        OnInitDialog();
}

void CPeHistoryDlg::OnInitDialog() {
    QTreeWidget* list = m_ui->historyList;
    // ColFinish is the last column, so its value 5 plus one gives the six columns set up here; a
    // second show finds them and skips this.
    if (list->columnCount() != ColFinish + 1) {
        SetUpReportList(
            list,
            {{"Cost Center", 80}, {"Position", 80}, {"PE", 60}, {"Start", 80}, {"", 0}, {"Finish", 80}});
        list->setColumnHidden(ColPeId, true);
    }
    LoadHistory();
}

void CPeHistoryDlg::LoadHistory() {
    QTreeWidget* list = m_ui->historyList;
    list->clear();
    // The list is already cleared here, so without a person or a session it stays empty and the
    // caption keeps its text.
    if (m_persId == -1 || !m_ado)
        return;
    const auto rows = store::LoadPeHistory(*m_ado, m_persId);
    for (const store::HistoryRow& row : rows.Value()) {
        // The history shows the cost center with two decimals, the current rows without.
        list->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::asprintf("%.02f", static_cast<double>(row.costCenter)), row.position,
                        row.percent, row.start, QString::number(row.peId), row.endDate}));
    }
    FitColumnsToRows(list);
    // Every column in view: the list is as wide as its columns, and the dialog grows with it.
    int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c))
            width += list->header()->sectionSize(c);
    // The larger value wins, so a reload with narrower columns does not shrink the minimum width
    // again.
    list->setMinimumWidth(std::max(list->minimumWidth(), width));
    setWindowTitle(QStringLiteral("Percent Effort History for %1").arg(m_name));
}

void CPeHistoryDlg::OnDelete() {
    const int mark = SelectionMark(m_ui->historyList);
    if (mark < 0 || !m_ado)
        return;
    const QTreeWidgetItem* row = m_ui->historyList->topLevelItem(mark);
    // A failure has been reported by the session; the list shows what is there either way.
    store::DeletePeHistory(*m_ado, row->text(ColPeId).toInt());
    LoadHistory();
}

void CPeHistoryDlg::OnEdit() {
    const int mark = SelectionMark(m_ui->historyList);
    if (mark < 0 || !m_ado)
        return;
    const QTreeWidgetItem* row = m_ui->historyList->topLevelItem(mark);
    // The id ties the edited values to their record, since the edit dialog itself is given only
    // percent, start and finish.
    const std::int32_t peId = row->text(ColPeId).toInt();
    CEditPeHistoryDlg dlg(this);
    dlg.SetPercent(row->text(ColPercent));
    dlg.SetStart(row->text(ColStart));
    dlg.SetFinish(row->text(ColFinish));
    if (platform::RunDialog(dlg) == QDialog::Accepted)
        store::EditPeHistory(*m_ado, dlg.Percent(), dlg.Start(), dlg.Finish(), peId);
    LoadHistory();
}

} // namespace novarel
