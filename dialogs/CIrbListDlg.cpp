/*
 * Lists the approvals of the IRB register and opens them for adding or editing. Search() is the
 * common path: it refills the list from m_filter and m_value when the dialog is shown, on the
 * Search button and after a record opened by OnAdd or OnEdit closes. m_mark holds the index of the
 * row the commands act on and returns to -1 at each refill. Each row also carries its unrounded
 * cost center, which editing and project loading use instead of the displayed text.
 */
#include "CIrbListDlg.h"

#include "ReportList.h"
#include "document/ComplianceStore.h"
#include "fields/FieldRules.h"
#include "platform/DialogRunner.h"
#include "ui_CIrbListDlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <charconv>

namespace novarel {
namespace {

// Where a row keeps its exact cost center: the column shows it without decimals.
constexpr int kCostCenterRole = Qt::UserRole;

// The shortest text without an exponent that reads back as the same cost center ("812",
// "812.37", "100000", "-1").
QString CostCenterText(float costCenter) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, costCenter, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the length has to come from result.ptr.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

CIrbListDlg::CIrbListDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CIrbListDlg>()) {
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->loadButton, &QPushButton::clicked, this, &CIrbListDlg::OnLoad);
    connect(m_ui->searchButton, &QPushButton::clicked, this, &CIrbListDlg::OnSearch);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CIrbListDlg::OnAdd);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CIrbListDlg::OnEdit);
    QTreeWidget* list = m_ui->irbList;
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] {
        m_afterDoubleClick = true; // the release that ends the double click loads nothing more
        OnEdit();
    });
    // The row last selected stays the one the commands act on, as long as the list is not refilled.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] {
        const QList<QTreeWidgetItem*> selected = list->selectedItems();
        // An emptied selection is ignored, so m_mark keeps the last row even when nothing is
        // highlighted.
        if (!selected.isEmpty())
            m_mark = list->indexOfTopLevelItem(selected.first());
    });
    list->viewport()->installEventFilter(this);
    // Enter in a field runs its own button instead of closing the register.
    m_ui->valueEdit->installEventFilter(this);
    m_ui->irbIdNoEdit->installEventFilter(this);
}

CIrbListDlg::~CIrbListDlg() = default;

QTreeWidget* CIrbListDlg::List() const {
    return m_ui->irbList;
}

void CIrbListDlg::DoDataExchange(platform::CDataExchange* pDX) {
    platform::DDX_Text(pDX, m_ui->irbIdNoEdit, m_irbIdNo);
    platform::DDX_CBIndex(pDX, m_ui->filterCombo, m_filter);
    platform::DDX_Text(pDX, m_ui->valueEdit, m_value);
}

void CIrbListDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        OnInitDialog();
}

void CIrbListDlg::OnInitDialog() {
    UpdateData(false);
    QTreeWidget* list = m_ui->irbList;
    // The columns are set up once, while each later show still reloads the rows.
    if (!m_listReady) {
        m_listReady = true;
        SetUpReportList(list, {{"Assurance", 70},
                               {"Cost Center", 80},
                               {"Id No.", 50},
                               {"Approval Date", 80},
                               {"P.I. Name", 80},
                               {"Review", 80}});
    }
    Search();
}

void CIrbListDlg::Search() {
    QTreeWidget* list = m_ui->irbList;
    list->clear();
    // Old row indexes mean nothing after the clear; a stale m_mark could make Edit open a
    // different approval.
    m_mark = -1;
    if (!m_ado)
        return;
    // By assurance: any date, the typed text as the beginning of the assurance.
    const bool byAssurance = m_filter == FilterAssurance;
    // With the assurance filter, "FWA" is sent as "FWA%". With any other filter the typed value
    // goes in the date's place and "%" stands for the assurance.
    const auto rows =
        store::SearchIrbRegister(*m_ado, byAssurance ? QString::fromLatin1(fields::kNoDateParam) : m_value,
                                 byAssurance ? m_value + QLatin1Char('%') : QStringLiteral("%"));
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows->size()));
    for (const store::IrbRegisterRow& row : rows.Value()) {
        // The texts go in column order. A cost center of 812.37 is shown as "812", and only
        // kCostCenterRole keeps the decimals.
        auto* item = new QTreeWidgetItem(
            QStringList{row.assurance, QString::asprintf("%.0f", static_cast<double>(row.costCenter)),
                        row.idNo, row.date, row.name, row.review});
        item->setData(ColCostCenter, kCostCenterRole, row.costCenter);
        items << item;
    }
    list->addTopLevelItems(items);
    FitColumnsToRows(list);
}

void CIrbListDlg::OnSearch() {
    // Search() works on the members, so the fields must be read first.
    UpdateData(true);
    Search();
}

// Sets every field, empty ones included, which replaces the defaults of CIrbDlg. The outcome is
// not returned, so OnAdd and OnEdit refresh the list after a cancel too.
void CIrbListDlg::OpenRecord(int isEdit, const QString& costCenter, const QString& assurance,
                             const QString& idNo, const QString& date, const QString& piName,
                             const QString& review) {
    CIrbDlg dlg(this);
    dlg.SetIsEdit(isEdit);
    dlg.SetSession(m_ado);
    dlg.SetProjectIdLookup(m_lookup);
    dlg.SetCostCenter(costCenter);
    dlg.SetAssurance(assurance);
    dlg.SetIrbIdNo(idNo);
    dlg.SetApprovalDate(date);
    dlg.SetPiName(piName);
    dlg.SetReview(review);
    platform::RunDialog(dlg);
}

void CIrbListDlg::OnAdd() {
    // The assurance is given here although CIrbDlg starts with the same text, because OpenRecord
    // would overwrite that with an empty one.
    OpenRecord(0, {}, QStringLiteral("FWA 2958"), {}, {}, {}, {});
    // Repeats the search with the filter and value last read from the fields, not with text typed
    // since.
    Search();
}

void CIrbListDlg::OnEdit() {
    QTreeWidgetItem* item = m_mark >= 0 ? m_ui->irbList->topLevelItem(m_mark) : nullptr;
    if (!item)
        return;
    // The record shows the exact cost center, so that writing it back keeps the approval's project.
    OpenRecord(1, CostCenterText(item->data(ColCostCenter, kCostCenterRole).toFloat()),
               item->text(ColAssurance), item->text(ColIdNo), item->text(ColApprovalDate),
               item->text(ColPiName), item->text(ColReview));
    // The refill resets m_mark, so another edit needs a row selected again.
    Search();
}

void CIrbListDlg::OnLoad() {
    UpdateData(true);
    OpenRecord(1, {}, QStringLiteral("%"), m_irbIdNo, {}, {}, {});
}

void CIrbListDlg::OnListClick() {
    QTreeWidgetItem* item = m_mark >= 0 ? m_ui->irbList->topLevelItem(m_mark) : nullptr;
    if (!item)
        return;
    UpdateData(true);
    // The row's own cost center: its text may show it rounded.
    if (m_loadProject)
        m_loadProject(item->data(ColCostCenter, kCostCenterRole).toFloat());
}

bool CIrbListDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->irbList->viewport()) {
        // A double click arrives as press, release, double click, release. The first release loads
        // the project, the double click opens the record and sets m_afterDoubleClick, and the last
        // release only clears it. If that release never reaches the list, the next press clears
        // the flag, so the click it begins still counts.
        if (event->type() == QEvent::MouseButtonPress) {
            m_afterDoubleClick = false;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool onRow = m_ui->irbList->itemAt(mouse->position().toPoint()) != nullptr;
            if (m_afterDoubleClick)
                m_afterDoubleClick = false;
            else if (onRow && (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton))
                OnListClick();
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Besides the viewport only the two fields have this filter, so a key not from valueEdit
        // is from irbIdNoEdit. Returning true keeps Enter from the dialog's default button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_ui->valueEdit)
                OnSearch();
            else
                OnLoad();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace novarel
