/*
 * Edits a project's own fields through members that stand between the widgets and
 * m_pDoc->m_Project. FillForm copies the project into the members and shows them with
 * UpdateData(false); CollectForm goes the opposite way, and both pass through DoDataExchange.
 * Picking a grant from its list, or leaving the cost center of a new project, loads data through
 * the document, and the event filter tells these moments from typing and passing focus changes.
 * m_exchanging marks a running exchange, so that it does not set off a cost center load.
 */
#include "CViewFormStudy.h"

#include "document/CDoc.h"
#include "document/GrantStore.h"
#include "fields/DateFields.h"
#include "platform/MessageService.h"
#include "ui_CViewFormStudy.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <limits>

namespace novarel {
namespace {
// The Grant Status items; an item's index is the grant status code.
const QStringList& StatusTexts() {
    // The order has to match the items of grantStatusCombo: DDX_CBIndex stores the combo's index
    // in m_status, while OnStatusChanged looks the text up here. "Pending" is 3 either way.
    static const QStringList texts{
        QStringLiteral("Active"),  QStringLiteral("Closed-Funded"), QStringLiteral("Closed-Not Funded"),
        QStringLiteral("Pending"), QStringLiteral("Clinical"),      QStringLiteral("Completed")};
    return texts;
}

// Length limits handed to DDX_Text; the last one serves both the priority score and the
// percentile.
constexpr int kProjectTitleChars = 255;
constexpr int kDescriptionChars = 3999;
constexpr int kOverlapChars = 499;
constexpr int kScoreChars = 10;

// Puts the list's items in place of the old ones and the text back into the edit part, without
// raising the signals a person's choice or typing raises.
void ReplaceItems(QComboBox* combo, const QStringList& items, const QString& text) {
    // Filling an empty combo can make its first item current and put that item's text in the edit
    // part. Index -1 undoes this, and since it also empties the edit part, the text has to go back
    // last.
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}
} // namespace

void FillGrantNoCombo(CDoc& doc, QComboBox* combo, std::int32_t status) {
    // Taken before the refill, which wipes the edit part; a number that is not among the new items
    // stays as well.
    const QString text = combo->currentText();
    ReplaceItems(combo, store::GrantNumbersOfStatus(doc.m_ADO, status).Value(), text);
}

void FillPiNameCombo(CDoc& doc, QComboBox* combo) {
    const QString text = combo->currentText();
    ReplaceItems(combo, store::PiNames(doc.m_ADO).Value(), text);
}

CViewFormStudy::CViewFormStudy(QWidget* parent)
    : platform::CFormViewBase(parent), m_ui(std::make_unique<Ui::CViewFormStudy>()) {
    m_ui->setupUi(this);
    // Typed text stays as typed: no completion from the list.
    m_ui->piNameCombo->setCompleter(nullptr);
    m_ui->grantNoCombo->setCompleter(nullptr);

    // Every edit marks the project modified, also a text the program shows.
    for (QLineEdit* edit :
         {m_ui->costCenterEdit, m_ui->projectTitleEdit, m_ui->sourceEdit, m_ui->projectStartEdit,
          m_ui->projectEndEdit, m_ui->tdrEdit, m_ui->cyStartEdit, m_ui->cyEndEdit, m_ui->cdrEdit,
          m_ui->overlapEdit, m_ui->priorityScoreEdit, m_ui->percentileEdit, m_ui->yrFundedEdit, m_ui->tfaEdit,
          m_ui->drfaEdit, m_ui->dateSubEdit})
        connect(edit, &QLineEdit::textChanged, this, &CViewFormStudy::SetModified);
    connect(m_ui->descriptionEdit, &QPlainTextEdit::textChanged, this, &CViewFormStudy::SetModified);
    // Ticks and choices count when a person makes them.
    connect(m_ui->humanSubjectsCheck, &QCheckBox::clicked, this, &CViewFormStudy::SetModified);
    connect(m_ui->animalsCheck, &QCheckBox::clicked, this, &CViewFormStudy::SetModified);
    // For the combos textEdited is used, not textChanged: a refill sets the edit text again on
    // each visit, and that alone must not mark the project modified.
    connect(m_ui->piNameCombo->lineEdit(), &QLineEdit::textEdited, this, &CViewFormStudy::SetModified);
    connect(m_ui->piNameCombo, &QComboBox::activated, this, &CViewFormStudy::SetModified);
    connect(m_ui->grantNoCombo->lineEdit(), &QLineEdit::textEdited, this, &CViewFormStudy::SetModified);
    connect(m_ui->grantNoCombo, &QComboBox::activated, this, &CViewFormStudy::OnGrantNoSelected);
    connect(m_ui->grantStatusCombo, &QComboBox::activated, this, &CViewFormStudy::OnStatusChanged);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CViewFormStudy::OnAddClicked);
    connect(m_ui->historyButton, &QPushButton::clicked, this, &CViewFormStudy::HistoryRequested);
    // Stays off until UpdateHistoryButton has a document to ask.
    m_ui->historyButton->setEnabled(false);

    // Key presses in the open list reach its view and mouse releases the view's viewport, while
    // wheel, focus and stepping keys reach the closed combo, so the grant combo needs all three
    // filters.
    m_ui->grantNoCombo->installEventFilter(this);
    m_ui->grantNoCombo->view()->installEventFilter(this);
    m_ui->grantNoCombo->view()->viewport()->installEventFilter(this);
    m_ui->piNameCombo->installEventFilter(this);
    m_ui->costCenterEdit->installEventFilter(this);
}

CViewFormStudy::~CViewFormStudy() = default;

void CViewFormStudy::OnInitialUpdate() {
    // Later new documents (File New) have shown their empty project through the broadcast already.
    if (m_pDoc)
        return;
    const QScopedValueRollback<bool> exchanging(m_exchanging, true);
    // Shows the members' starting values while m_pDoc is still null, so the textChanged signals
    // this raises find no project to mark in SetModified.
    UpdateData(false);
    m_pDoc = static_cast<CDoc*>(GetDocument());
    UpdateHistoryButton();
}

void CViewFormStudy::OnUpdate(platform::CView*, int hint) {
    if (!m_pDoc)
        return;
    if (hint == HINT_SHOW_PROJECT) {
        FillForm();
        UpdateHistoryButton();
    } else if (hint == HINT_STORE_PROJECT) {
        CollectForm();
    }
}

// The button needs both an offer from the document and a saved project, which here means an id
// above 0. When both are lacking, the tooltip gives the document's reason.
void CViewFormStudy::UpdateHistoryButton() {
    if (!m_pDoc)
        return;
    const CDoc::Offer offer = m_pDoc->HistoryOffer();
    const bool saved = m_pDoc->m_Project.ProjectId > 0;
    m_ui->historyButton->setEnabled(offer.offered && saved);
    m_ui->historyButton->setToolTip(
        !offer.offered ? offer.whyNot
        : saved        ? QStringLiteral("Who changed this project, when, and what")
                       : QStringLiteral("This project has not been saved yet: it has no history."));
}

void CViewFormStudy::DoDataExchange(platform::CDataExchange* pDX) {
    using fields::DDX_Date;
    using fields::DDX_Money;
    using platform::DDX_CBIndex;
    using platform::DDX_CBString;
    using platform::DDX_Check;
    using platform::DDX_Text;
    // This order decides which fields a failing one leaves read and which unread. The Add button
    // is bound as a control only.
    DDX_Date(pDX, m_ui->cyEndEdit, m_cyEnd);
    DDX_Date(pDX, m_ui->cyStartEdit, m_cyStart);
    DDX_Text(pDX, m_ui->descriptionEdit, m_description, kDescriptionChars);
    DDX_Check(pDX, m_ui->humanSubjectsCheck, m_humanSubjects);
    DDX_Text(pDX, m_ui->overlapEdit, m_overlap, kOverlapChars);
    DDX_Date(pDX, m_ui->projectEndEdit, m_projectEnd);
    DDX_Date(pDX, m_ui->projectStartEdit, m_projectStart);
    DDX_CBIndex(pDX, m_ui->grantStatusCombo, m_status);
    // If this field fails on reading, the dates, description, overlap and status above are already
    // in their members, while the project title and all fields below keep their earlier values.
    DDX_Money(pDX, m_ui->tdrEdit, m_tdr);
    DDX_Text(pDX, m_ui->projectTitleEdit, m_projectTitle, kProjectTitleChars);
    DDX_Money(pDX, m_ui->cdrEdit, m_cdr);
    DDX_Check(pDX, m_ui->animalsCheck, m_animals);
    DDX_Text(pDX, m_ui->costCenterEdit, m_costCenter);
    DDX_CBString(pDX, m_ui->grantNoCombo, m_grantNo);
    DDX_Text(pDX, m_ui->sourceEdit, m_source);
    DDX_Text(pDX, m_ui->yrFundedEdit, m_yrFunded);
    DDX_CBString(pDX, m_ui->piNameCombo, m_piName);
    DDX_Text(pDX, m_ui->percentileEdit, m_percentile, kScoreChars);
    DDX_Text(pDX, m_ui->priorityScoreEdit, m_priorityScore, kScoreChars);
    DDX_Money(pDX, m_ui->drfaEdit, m_drfa);
    DDX_Money(pDX, m_ui->tfaEdit, m_tfa);
    DDX_Date(pDX, m_ui->dateSubEdit, m_dateSub);
}

// Each field in DoDataExchange needs its line here and in CollectForm. One left out here would
// keep the previous project's value in its member, show it, and let CollectForm store it in this
// project.
void CViewFormStudy::FillForm() {
    RefillGrantNumbers(0);
    const CProjectRec& p = m_pDoc->m_Project;
    m_costCenter = p.CostCenter;
    m_status = p.Status;
    m_piName = p.PIName;
    m_grantNo = p.GrantNo;
    m_yrFunded = p.YrFunded;
    m_dateSub = p.DateSub;
    m_source = p.Source;
    m_projectTitle = p.ProjectTitle;
    m_humanSubjects = p.HumanSubjects;
    m_animals = p.Animals;
    m_projectStart = p.ProjectStart;
    m_projectEnd = p.ProjectEnd;
    m_tdr = p.TDR;
    m_tfa = p.TFA;
    m_cyStart = p.CYStart;
    m_cyEnd = p.CYEnd;
    m_cdr = p.CDR;
    m_drfa = p.DRFA;
    m_description = p.Description;
    m_overlap = p.Overlap;
    m_priorityScore = p.PriorityScore;
    m_percentile = p.Percentile;
    // Set for the exchange alone; OnCostCenterLeft does nothing while it is up, so a focus change
    // in the middle cannot load another project over half-shown fields.
    const QScopedValueRollback<bool> exchanging(m_exchanging, true);
    UpdateData(false);
}

void CViewFormStudy::CollectForm() {
    {
        // A field that fails has shown its message; the fields after it keep what was last shown.
        const QScopedValueRollback<bool> exchanging(m_exchanging, true);
        UpdateData(true);
    }
    // Runs whether or not the reading succeeded, so a failed field does not hold back the ones
    // read before it.
    CProjectRec& p = m_pDoc->m_Project;
    p.CostCenter = m_costCenter;
    p.Status = m_status;
    p.PIName = m_piName;
    p.GrantNo = m_grantNo;
    p.YrFunded = m_yrFunded;
    p.DateSub = m_dateSub;
    p.Source = m_source;
    p.ProjectTitle = m_projectTitle;
    p.HumanSubjects = m_humanSubjects;
    p.Animals = m_animals;
    p.ProjectStart = m_projectStart;
    p.ProjectEnd = m_projectEnd;
    p.TDR = m_tdr;
    p.TFA = m_tfa;
    p.CYStart = m_cyStart;
    p.CYEnd = m_cyEnd;
    p.CDR = m_cdr;
    p.DRFA = m_drfa;
    p.Description = m_description;
    p.Overlap = m_overlap;
    p.PriorityScore = m_priorityScore;
    p.Percentile = m_percentile;
    p.GrantTitle.clear(); // the form has no grant title; the grant keeps its own
}

// The null test matters during set-up, when the fields already fire their signals but no project
// is there yet.
void CViewFormStudy::SetModified() {
    if (m_pDoc)
        m_pDoc->m_bModified = 1;
}

void CViewFormStudy::RefillGrantNumbers(int status) {
    if (m_pDoc)
        FillGrantNoCombo(*m_pDoc, m_ui->grantNoCombo, status);
}

void CViewFormStudy::RefillPiNames() {
    if (m_pDoc)
        FillPiNameCombo(*m_pDoc, m_ui->piNameCombo);
}

void CViewFormStudy::OnGrantNoSelected(int index) {
    // The combo can also report a choice when Enter is pressed on a typed number that matches an
    // item. Without the mark from NoteGrantNoListChoice such a number stays plain text and loads
    // nothing.
    if (!m_pDoc || index < 0 || !m_grantNoListChoice)
        return;
    const QString chosen = m_ui->grantNoCombo->itemText(index);
    {
        const QScopedValueRollback<bool> exchanging(m_exchanging, true);
        // UpdateData(false) below rewrites every field from the members, so what the user has
        // typed must be in them first. A title typed just before picking a grant would otherwise
        // fall back to the one last shown.
        UpdateData(true);
    }
    m_pDoc->LoadGrantByNumber(chosen);
    const CProjectRec& p = m_pDoc->m_Project;
    // Just these four members follow the loaded grant; the others keep what was read from the
    // form.
    m_grantNo = p.GrantNo;
    m_yrFunded = p.YrFunded;
    m_status = p.Status;
    m_source = p.Source;
    const QScopedValueRollback<bool> exchanging(m_exchanging, true);
    UpdateData(false);
}

// A text that is not in StatusTexts gives -1, which max turns into 0, the active grants.
// "Completed" gives 5, and the list then offers the grants of status 5.
void CViewFormStudy::OnStatusChanged() {
    SetModified();
    // The grant list offers the grants of the status now chosen.
    const int status =
        std::max(0, static_cast<int>(StatusTexts().indexOf(m_ui->grantStatusCombo->currentText())));
    RefillGrantNumbers(status);
}

// Applies to a new project alone: in one already loaded, a changed cost center is an edit and must
// not bring up another project.
void CViewFormStudy::OnCostCenterLeft() {
    if (!m_pDoc || m_exchanging || m_pDoc->m_bNewProject != 1)
        return;
    const QString text = m_ui->costCenterEdit->text();
    if (text.isEmpty())
        return;
    const double number = fields::LeadingNumber(text);
    // Tested before the cast, because converting a double beyond float's range is undefined: 1e39
    // lies above the limit of about 3.4e38 and ends here.
    if (std::fabs(number) > std::numeric_limits<float>::max())
        return; // no cost center can be that large
    m_pDoc->LoadExistingCostCenter(static_cast<float>(number));
}

void CViewFormStudy::OnAddClicked() {
    if (!m_pDoc)
        return;
    // An id of -1 marks a project not saved yet; adding a person is refused until it has been.
    if (m_pDoc->m_Project.ProjectId == -1) {
        platform::MessageBox(QStringLiteral("Please Save this project first!"),
                             platform::MessageKind::OkStop);
        return;
    }
    emit AddPersonRequested();
}

bool CViewFormStudy::eventFilter(QObject* watched, QEvent* event) {
    // Filters installed later run first: these see the event before the list acts on it.
    QComboBox* grants = m_ui->grantNoCombo;
    // Three ways of choosing count: a mouse release in the open list, Return or Enter there, and
    // stepping through the closed combo by arrow keys, page keys or the wheel. Up and Down inside
    // the open list just move the highlight, so they are left out.
    if (event->type() == QEvent::MouseButtonRelease && watched == grants->view()->viewport()) {
        NoteGrantNoListChoice();
    } else if (event->type() == QEvent::KeyPress && (watched == grants->view() || watched == grants)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool inList = watched == grants->view() && (key == Qt::Key_Return || key == Qt::Key_Enter);
        const bool stepping = watched == grants && (key == Qt::Key_Up || key == Qt::Key_Down ||
                                                    key == Qt::Key_PageUp || key == Qt::Key_PageDown);
        if (inList || stepping)
            NoteGrantNoListChoice();
    } else if (event->type() == QEvent::Wheel && watched == grants) {
        NoteGrantNoListChoice();
    }
    // Both lists are read from the database anew at each visit. A refill as the popup closes would
    // replace the items and drop the current index while a choice may still be under way.
    if (event->type() == QEvent::FocusIn) {
        // Coming back from the combo's own list is not a new visit.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            if (watched == m_ui->grantNoCombo)
                RefillGrantNumbers(0); // the active grants, whatever status the form shows
            else if (watched == m_ui->piNameCombo)
                RefillPiNames();
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_ui->costCenterEdit) {
        // A menu or another window taking the focus for a moment is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            OnCostCenterLeft();
    }
    // The notes and refills above do not consume the event; the base class decides whether it goes
    // on to the widget.
    return platform::CFormViewBase::eventFilter(watched, event);
}

void CViewFormStudy::NoteGrantNoListChoice() {
    // Holds for the current event only. The queued call runs once control is back in the event
    // loop, after the combo has reported its choice directly to OnGrantNoSelected; a mark left
    // standing would let a later typed number pass for a pick. With this view as its context, the
    // call is dropped if the view is destroyed first.
    m_grantNoListChoice = true;
    // The list reports the choice while it handles the event; the mark ends with the event.
    QMetaObject::invokeMethod(
        this, [this] { m_grantNoListChoice = false; }, Qt::QueuedConnection);
}

void CViewFormStudy::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept(); // so that the release comes here
        return;
    }
    platform::CFormViewBase::mousePressEvent(event);
}

void CViewFormStudy::mouseReleaseEvent(QMouseEvent* event) {
    // Without a document there is no project to search from, so the request is not sent.
    if (event->button() == Qt::RightButton && m_pDoc)
        emit FindProjectRequested();
    platform::CFormViewBase::mouseReleaseEvent(event);
}

} // namespace novarel
