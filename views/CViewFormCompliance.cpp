/*
 * Moves a project's approvals and assurance numbers between the document and the form. A
 * HINT_SHOW_PROJECT update runs FillForm, which rebuilds lists and fields from m_pDoc->m_Project;
 * HINT_STORE_PROJECT copies just the two assurance fields back, because approvals are written and
 * deleted through the document at once. The add, edit and delete handlers share one path: store
 * the assurances, act through the document, refill the form. Type 0 means IRB and 1 IACUC
 * throughout. OnInitialUpdate has to come first, since without m_pDoc the handlers return early.
 */
#include "CViewFormCompliance.h"

#include "dialogs/CComplianceDlg.h"
#include "dialogs/ReportList.h"
#include "document/CDoc.h"
#include "document/ComplianceRules.h"
#include "platform/Clock.h"
#include "platform/DialogRunner.h"
#include "platform/MessageService.h"
#include "ui_CViewFormCompliance.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <algorithm>

namespace novarel {
namespace {

// The first index picks the list, the second the state: type 1 with current true reads
// names[1][1], which makes the path :/icons/blue_square.png.
QIcon ListIcon(int type, bool current) {
    // IRB: red and green circles; IACUC: yellow and blue squares, as in the project tree.
    static const char* const names[2][2] = {{"red_circle", "green_circle"}, {"yellow_square", "blue_square"}};
    return QIcon(
        QStringLiteral(":/icons/%1.png").arg(QLatin1String(names[type == 0 ? 0 : 1][current ? 1 : 0])));
}

} // namespace

CViewFormCompliance::CViewFormCompliance(QWidget* parent)
    : platform::CFormViewBase(parent), m_ui(std::make_unique<Ui::CViewFormCompliance>()),
      m_humanAssurance(QString::fromLatin1(kDefaultHumanAssurance)),
      m_animalAssurance(QString::fromLatin1(kDefaultAnimalAssurance)) {
    m_ui->setupUi(this);
    // These defaults go in before the textChanged connections below exist and while m_pDoc is
    // still null, so they mark no project modified.
    m_ui->humanAssuranceEdit->setText(m_humanAssurance);
    m_ui->animalAssuranceEdit->setText(m_animalAssurance);
    // The two assurance fields line up, one above the other.
    const int labelWidth =
        std::max(m_ui->irbAssuranceLabel->sizeHint().width(), m_ui->iacucAssuranceLabel->sizeHint().width());
    m_ui->irbAssuranceLabel->setMinimumWidth(labelWidth);
    m_ui->iacucAssuranceLabel->setMinimumWidth(labelWidth);

    connect(m_ui->irbAddButton, &QPushButton::clicked, this, [this] { OnAdd(0); });
    connect(m_ui->iacucAddButton, &QPushButton::clicked, this, [this] { OnAdd(1); });
    connect(m_ui->irbEditButton, &QPushButton::clicked, this, [this] { OnEdit(0); });
    connect(m_ui->iacucEditButton, &QPushButton::clicked, this, [this] { OnEdit(1); });
    connect(m_ui->irbDeleteButton, &QPushButton::clicked, this, [this] { OnDelete(0); });
    connect(m_ui->iacucDeleteButton, &QPushButton::clicked, this, [this] { OnDelete(1); });
    // A double click edits by the selection mark, as the button does; the item that the signal
    // carries is not used.
    connect(m_ui->irbList, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(0); });
    connect(m_ui->iacucList, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(1); });
    for (int type : {0, 1}) {
        QTreeWidget* list = List(type);
        // An emptied selection leaves the mark alone, so Edit and Delete go on using the row last
        // selected until FillForm resets it. The type indexes m_mark directly here, so the loop
        // has to stay within 0 and 1.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list, type] {
            const QList<QTreeWidgetItem*> selected = list->selectedItems();
            if (!selected.isEmpty())
                m_mark[type] = list->indexOfTopLevelItem(selected.first());
        });
    }
    // Typing an assurance number edits the project; the form showing a project does not.
    for (QLineEdit* edit : {m_ui->humanAssuranceEdit, m_ui->animalAssuranceEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (m_pDoc && !m_showing)
                m_pDoc->m_bModified = 1;
        });
}

// Defined here, where ui_CViewFormCompliance.h makes the Ui class complete; the unique_ptr could
// not delete the type that the header merely declares.
CViewFormCompliance::~CViewFormCompliance() = default;

QTreeWidget* CViewFormCompliance::List(int type) const {
    return type == 0 ? m_ui->irbList : m_ui->iacucList;
}

// Serves both directions: UpdateData(true) reads the fields into the members, UpdateData(false)
// shows the members in the fields.
void CViewFormCompliance::DoDataExchange(platform::CDataExchange* pDX) {
    platform::DDX_Text(pDX, m_ui->humanAssuranceEdit, m_humanAssurance);
    platform::DDX_Text(pDX, m_ui->animalAssuranceEdit, m_animalAssurance);
}

void CViewFormCompliance::OnInitialUpdate() {
    // Taken on each call, ahead of the early return below, so that a later call still picks up the
    // view's current document.
    m_pDoc = static_cast<CDoc*>(GetDocument());
    // After File New too; the lists keep the set-up (and the widths the user gave the columns).
    if (m_listsReady)
        return;
    m_listsReady = true;
    SetUpList(m_ui->irbList);
    SetUpList(m_ui->iacucList);
}

void CViewFormCompliance::SetUpList(QTreeWidget* list) {
    list->setIconSize(QSize(16, 16));
    SetUpReportList(
        list,
        {{"Protocol No.", 80}, {"Approval Date", 80}, {"Name (if other than PI)", 120}, {"Review", 120}},
        true);
}

void CViewFormCompliance::OnUpdate(platform::CView*, int hint) {
    if (!m_pDoc)
        return;
    if (hint == HINT_SHOW_PROJECT)
        FillForm();
    else if (hint == HINT_STORE_PROJECT)
        StoreAssurances();
}

// Uses m_pDoc unchecked; its callers test the pointer first.
void CViewFormCompliance::StoreAssurances() {
    UpdateData(true);
    m_pDoc->m_Project.HumanAssurance = m_humanAssurance;
    m_pDoc->m_Project.AnimalAssurance = m_animalAssurance;
}

// The protocol numbers decide how many rows there are. The other lists are read with value(),
// which gives an empty string past the end: with three numbers and two dates, the third row shows
// no date and is judged with an empty one.
void CViewFormCompliance::FillList(int type, const QStringList& idNos, const QStringList& dates,
                                   const QStringList& names, const QStringList& reviews) {
    QTreeWidget* list = List(type);
    // One day for the whole list.
    const QDate today = platform::Today();
    QList<QTreeWidgetItem*> items;
    for (qsizetype i = 0; i < idNos.size(); ++i) {
        const QString date = dates.value(i);
        const QString name = names.value(i);
        const bool current = IsApprovalCurrent(type, date, name, today);
        auto* item = new QTreeWidgetItem(QStringList{idNos[i], date, name, reviews.value(i)});
        item->setIcon(ColProtocolNo, ListIcon(type, current));
        // Has to agree with the icon; both come from the same current flag.
        item->setData(ColProtocolNo, RoleImage, current ? 1 : 0);
        items << item;
    }
    list->addTopLevelItems(items);
    FitColumnsToRows(list);
}

void CViewFormCompliance::FillForm() {
    // Stays raised to the end of the function, because the texts that UpdateData(false) sets fire
    // textChanged as typing does.
    const QScopedValueRollback<bool> showing(m_showing, true);
    m_ui->irbList->clear();
    m_ui->iacucList->clear();
    // Old row numbers mean nothing in the new lists; with -1, Edit and Delete ask for a selection
    // again.
    m_mark[0] = m_mark[1] = -1;
    const CProjectRec& p = m_pDoc->m_Project;
    m_humanAssurance = p.HumanAssurance;
    m_animalAssurance = p.AnimalAssurance;
    FillList(1, p.IACUCIdNos, p.IACUCApprovalDates, p.IACUCNames, p.IACUCReviews);
    FillList(0, p.IRBIdNos, p.IRBApprovalDates, p.IRBNames, p.IRBReviews);
    UpdateData(false);
}

// Adding passes an empty row, which leaves the dialog's own starting values; editing passes four
// texts in Column order. The assurance number comes from the member, so StoreAssurances has to run
// before this for the dialog to get what is typed in the field.
bool CViewFormCompliance::RunApprovalDialog(int type, int isNew, const QStringList& row) {
    CComplianceDlg dlg(this);
    dlg.SetIsNew(isNew);
    dlg.SetType(type);
    dlg.SetAssurance(AssuranceOf(type));
    dlg.SetProjectId(m_pDoc->m_Project.ProjectId);
    if (row.size() == 4) {
        dlg.SetIdNo(row[ColProtocolNo]);
        dlg.SetApprovalDate(row[ColApprovalDate]);
        dlg.SetName(row[ColName]);
        dlg.SetReview(row[ColReview]);
    }
    QStringList names;
    for (const auto& [persId, person] : m_pDoc->m_Persons)
        names << person.FullName;
    dlg.SetPersonNames(names);
    CDoc* doc = m_pDoc;
    dlg.SetWriter([doc](const store::ApprovalWrite& approval, bool isNewApproval) {
        return doc->WriteApproval(approval, isNewApproval);
    });
    // On any other result the callers skip FillForm, so the lists and their selection stay as they
    // were.
    if (platform::RunDialog(dlg) != QDialog::Accepted)
        return false;
    m_pDoc->UpdateTreeItemImage();
    return true;
}

void CViewFormCompliance::OnAdd(int type) {
    if (!m_pDoc)
        return;
    StoreAssurances();
    if (RunApprovalDialog(type, 1, {}))
        FillForm();
}

QTreeWidgetItem* CViewFormCompliance::SelectedRowOrAsk(int type) {
    // A mark of -1 gives null, and so does topLevelItem for a row the list does not have; both end
    // in the message below.
    QTreeWidgetItem* item =
        SelectionMark(type) >= 0 ? List(type)->topLevelItem(SelectionMark(type)) : nullptr;
    if (!item)
        platform::MessageBox(QStringLiteral("Please Make A Selection"), platform::MessageKind::OkStop);
    return item;
}

void CViewFormCompliance::OnEdit(int type) {
    if (!m_pDoc)
        return;
    // Into the project as well: showing the project again afterwards keeps what the user typed.
    StoreAssurances();
    QTreeWidgetItem* item = SelectedRowOrAsk(type);
    if (!item)
        return;
    // Copied out as text, so nothing depends on the item once the dialog runs.
    const QStringList row{item->text(ColProtocolNo), item->text(ColApprovalDate), item->text(ColName),
                          item->text(ColReview)};
    if (RunApprovalDialog(type, 0, row))
        FillForm();
}

void CViewFormCompliance::OnDelete(int type) {
    if (!m_pDoc)
        return;
    StoreAssurances();
    QTreeWidgetItem* item = SelectedRowOrAsk(type);
    if (!item)
        return;
    // No question: the approval and its repeats of the same date go at once.
    m_pDoc->DeleteApproval(type, AssuranceOf(type), item->text(ColProtocolNo), item->text(ColApprovalDate));
    m_pDoc->UpdateTreeItemImage();
    // Comes last, because clearing the list deletes the item whose texts were used above.
    FillForm();
}

void CViewFormCompliance::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        emit FindProjectRequested();
    platform::CFormViewBase::mouseReleaseEvent(event);
}

} // namespace novarel
