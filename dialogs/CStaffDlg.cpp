/*
 * Drives a form that finds one person by user name, edits the record and its effort rows, and
 * writes both to the database. Values live in the widgets and in members: UpdateData(true) reads
 * the widgets through DoDataExchange, UpdateData(false) shows the members. LoadPersonByUserName
 * and OnInitDialog bring a person in and keep a copy in m_loaded, which SavePerson uses to merge
 * with what others saved meanwhile. m_persId steers the rest: below 1 there is no saved row, so a
 * save creates one and history is off. Effort changes go to the database at once, and the person
 * is then reloaded.
 */
#include "CStaffDlg.h"

#include "CPeHistoryDlg.h"
#include "CPercentEffortDlg.h"
#include "EditConflict.h"
#include "PersonEfforts.h"
#include "ReportList.h"
#include "document/EffortStore.h"
#include "document/PersonStore.h"
#include "fields/DateFields.h"
#include "platform/DialogRunner.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "ui_CStaffDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QValidator>

namespace novarel {
namespace {

constexpr const char* kWriteError = "Write error on table Pers!";
// GiveAccess reads the setting under this name and also prints it in its message, so the user can
// look it up as spelled here.
constexpr const char* kPasswordSetting = "InitialLoginPassword";
constexpr const char* kNoSelection = "Please highlight a selection!";
constexpr const char* kDeleteError = "There was an error in the delete process!";

// The user-name box takes letters in upper case, whatever is typed or pasted.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text through the reference and accepts it, so nothing is refused: typing "jdoe"
    // shows "JDOE".
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

CStaffDlg::CStaffDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CStaffDlg>()) {
    m_ui->setupUi(this);
    // The combo box is the validator's parent and deletes it.
    m_ui->userNameCombo->setValidator(new UpperCaseValidator(m_ui->userNameCombo));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    // An auto-default button takes Enter while it has the focus. With that off for Save and
    // Cancel, Enter there still means OK.
    m_ui->buttonBox->button(QDialogButtonBox::Save)->setAutoDefault(false);
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &CStaffDlg::OnButton);
    connect(m_ui->newButton, &QPushButton::clicked, this, &CStaffDlg::OnNew);
    // A person is loaded when a user name is chosen: from the list, with the arrow keys, or typed in
    // full and confirmed with Enter. Merely leaving the box is no choice (Qt would take a name that
    // matches an entry as chosen), nor is a name the box completed by itself.
    QComboBox* users = m_ui->userNameCombo;
    users->setCompleter(nullptr);
    users->lineEdit()->installEventFilter(this);
    connect(users, &QComboBox::activated, this, [this, users](int index) {
        const QWidget* focus = QApplication::focusWidget();
        // Qt also sends this signal when the box loses the focus with a matching text. The focus
        // is then elsewhere and the list is closed, which tells that case from a real choice.
        if (focus != users && focus != users->lineEdit() && !users->view()->isVisible())
            return;
        // itemText returns a copy, so the name survives FillUserNames clearing the list during the
        // load.
        LoadPersonByUserName(users->itemText(index));
    });

    connect(m_ui->addButton, &QPushButton::clicked, this, &CStaffDlg::OnAddEffort);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CStaffDlg::OnEditEffort);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CStaffDlg::OnDeleteEffort);
    connect(m_ui->peHistoryButton, &QPushButton::clicked, this, &CStaffDlg::OnPeHistory);
    connect(m_ui->historyButton, &QPushButton::clicked, this, &CStaffDlg::OnHistory);
    // A double-click anywhere in the effort list acts on the row selected, as the row's own does.
    m_ui->effortList->viewport()->installEventFilter(this);
}

// The widgets are Qt children of the dialog: the base destructor deletes them, after m_ui and the
// other members are gone.
CStaffDlg::~CStaffDlg() {
    // Hiding the dialog as it goes takes the focus from the box, which must not load anybody then.
    disconnect(m_ui->userNameCombo, nullptr, this, nullptr);
    m_ui->effortList->viewport()->removeEventFilter(this);
}

QTreeWidget* CStaffDlg::EffortList() const {
    return m_ui->effortList;
}

// One list serves both directions, and m_bSaveAndValidate tells them apart: true reads the widgets
// into the members, false shows the members.
void CStaffDlg::DoDataExchange(platform::CDataExchange* pDX) {
    using fields::DDX_DateNA;
    using platform::DDX_CBIndex;
    using platform::DDX_Text;
    // This order decides which fields a failing date leaves read and which unread.
    DDX_DateNA(pDX, m_ui->citiTrainingEdit, m_citi);
    DDX_Text(pDX, m_ui->firstNameEdit, m_firstName);
    // If this date fails on reading, the first name is already taken over, while the user name,
    // last name, status and review keep their old member values.
    DDX_DateNA(pDX, m_ui->nihTrainingEdit, m_nih);
    if (pDX->m_bSaveAndValidate) {
        // The box holds upper case, so m_userName is in upper case after a read until SavePerson
        // lowers it.
        DDX_Text(pDX, m_ui->userNameCombo->lineEdit(), m_userName);
    } else {
        QString shown = m_userName.toUpper(); // kept in lower case, shown in upper case
        DDX_Text(pDX, m_ui->userNameCombo->lineEdit(), shown);
    }
    DDX_Text(pDX, m_ui->otherTrainingEdit, m_others);
    DDX_Text(pDX, m_ui->lastNameEdit, m_lastName);
    // The status is the index in the list, and a negative value means none is chosen, which
    // SavePerson refuses.
    DDX_CBIndex(pDX, m_ui->statusCombo, m_status);
    DDX_DateNA(pDX, m_ui->citiReviewEdit, m_review);
    // Every change of the person shown ends in showing it.
    if (!pDX->m_bSaveAndValidate)
        UpdateHistoryButton();
}

void CStaffDlg::UpdateHistoryButton() {
    // Two separate conditions: whether history is available at all, and whether this person has a
    // saved row. The first decides the tooltip before the second is looked at.
    const bool offered = m_openHistory && m_historyWhyNot.isEmpty();
    m_ui->historyButton->setEnabled(offered && m_persId > 0);
    m_ui->historyButton->setToolTip(!offered ? m_historyWhyNot
                                    : m_persId > 0
                                        ? QStringLiteral("Who changed this person's record, when, and what")
                                        : QStringLiteral("This person has not been saved yet: there is no "
                                                         "history."));
}

void CStaffDlg::OnHistory() {
    // Repeats the button's conditions, so a direct call without an opener or a saved person does
    // nothing.
    if (m_openHistory && m_historyWhyNot.isEmpty() && m_persId > 0)
        m_openHistory(m_persId,
                      m_fullName.isEmpty() ? m_lastName + QStringLiteral(", ") + m_firstName : m_fullName);
}

bool CStaffDlg::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here, so the list itself does not handle the double-click as
    // well.
    if (watched == m_ui->effortList->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        OnEffortDoubleClick();
        return true;
    }
    // Enter on a user name of the list loads that person, and only that: it is not also OK, which
    // would save the person just loaded. Enter on any other text is OK, as anywhere in the dialog.
    if (watched == m_ui->userNameCombo->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // findText compares exactly, with letter case. It finds the name because both the list
            // and the box are kept in upper case.
            const int index = m_ui->userNameCombo->findText(m_ui->userNameCombo->currentText());
            if (index >= 0) {
                LoadPersonByUserName(m_ui->userNameCombo->itemText(index));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CStaffDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Initializing then would overwrite what the user has typed.
    if (!event->spontaneous())
        OnInitDialog();
}

void CStaffDlg::OnInitDialog() {
    QTreeWidget* list = m_ui->effortList;
    // Showing the dialog again runs this again, but the columns are set up only once: ColPeId is
    // 6, so a finished list has 7.
    if (list->columnCount() != ColPeId + 1) {
        SetUpReportList(list, {{"Cost Center", 100},
                               {"Position", 100},
                               {"PE", 100},
                               {"Start", 100},
                               {"", 0},
                               {"", 0},
                               {"", 0}});
        // The ids travel as text in these hidden columns. Edit and delete read them back from the
        // selected row.
        for (int c : {ColProjectId, ColGrantId, ColPeId})
            list->setColumnHidden(c, true);
    }
    FillUserNames();
    if (!m_fullName.isEmpty()) {
        // The preselected person comes from the table handed in by the opener, without a query.
        // The first match wins, and without a match the form opens with no person loaded.
        for (const CPersonRec& p : m_persons) {
            if (p.FullName.compare(m_fullName, Qt::CaseInsensitive) != 0)
                continue;
            m_persId = p.PersId;
            // This copy is the base of the merge on saving. Without it SavePerson would skip the
            // merge and write over changes made by others.
            m_loaded = p;
            m_lastName = p.LastName;
            m_firstName = p.FirstName;
            m_citi = p.CITI;
            m_nih = p.NIH;
            m_userName = p.UserName;
            m_others = p.Others;
            m_status = p.Status;
            m_review = p.Review;
            FillEfforts();
            break;
        }
    }
    UpdateData(false);
}

void CStaffDlg::FillUserNames() {
    QComboBox* combo = m_ui->userNameCombo;
    // Clearing the combo box also empties its text, so the text is kept here and put back at the
    // end.
    const QString typed = combo->currentText();
    QStringList names;
    for (const CPersonRec& p : m_persons)
        names << p.UserName.toUpper();
    names.sort(Qt::CaseInsensitive);
    // Keeps the combo box from sending signals while it is rebuilt, as nobody has chosen a name.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(names);
    // Filling an empty combo box selects its first entry, which would show the first user name as
    // if it had been chosen.
    combo->setCurrentIndex(-1);
    combo->setEditText(typed);
}

// Callers may pass m_userName itself, so the parameter must not be read after m_userName is
// replaced below.
void CStaffDlg::LoadPersonByUserName(const QString& userName) {
    if (m_loadPersons)
        m_persons = m_loadPersons();
    FillUserNames();
    // Emptied before the lookup because FillEfforts leaves the list alone when there is no full
    // name. An unknown user name thus ends with an empty list.
    ClearEfforts();
    m_userName = userName;
    if (m_ado) {
        const Loaded<CPersonRec> person = store::LoadPersonByUserName(*m_ado, userName);
        // Three outcomes: no row blanks the person, a row fills the form, and a failed read
        // changes neither. With m_persId at -1 an unknown user name can be completed and saved as
        // a new person.
        if (person.IsNoRow()) {
            // The review and the status stay as they were: only what belongs to a person goes.
            m_persId = -1;
            m_loaded = CPersonRec();
            m_firstName.clear();
            m_lastName.clear();
            m_citi.clear();
            m_nih.clear();
            m_others.clear();
            m_fullName.clear();
        } else if (person.Ok()) {
            const CPersonRec& p = person.Value();
            m_loaded = p;
            m_persId = p.PersId;
            m_lastName = p.LastName;
            m_firstName = p.FirstName;
            m_fullName = p.FullName;
            m_citi = p.CITI;
            m_nih = p.NIH;
            m_userName = p.UserName;
            m_others = p.Others;
            m_status = p.Status;
            m_review = p.Review;
        }
        // A failed read has been reported by the session; the form keeps what it showed.
    }
    // Also needed after a failed read: the list was emptied above and is filled again for the
    // person still shown.
    FillEfforts();
    UpdateData(false);
}

void CStaffDlg::OnNew() {
    m_firstName.clear();
    m_lastName.clear();
    m_userName.clear();
    m_citi.clear();
    m_review.clear();
    m_nih.clear();
    m_others.clear();
    m_status = StatusNoPassword;
    // Must come before ClearEfforts: with an id above 0 the label would say that the person has no
    // effort, while for a new person it stays empty.
    m_persId = 0;
    m_loaded = CPersonRec();
    ClearEfforts();
    UpdateData(false);
    m_ui->userNameCombo->setFocus(Qt::OtherFocusReason);
}

bool CStaffDlg::PersonExists() {
    if (!m_ado)
        return false;
    // The query gets no id, so it cannot leave out the row of the person being edited. ReadAndSave
    // therefore asks its question for a loaded person too.
    const Loaded<bool> exists = store::PersonExists(*m_ado, m_userName, m_firstName, m_lastName);
    return exists.Ok() && exists.Value(); // a query that failed finds nothing
}

// Works on the members alone, so the caller must have read the form first. The order is check,
// normalize, merge, write, give access, then renew m_loaded.
bool CStaffDlg::SavePerson() {
    if (m_lastName.isEmpty() || m_firstName.isEmpty() || m_userName.isEmpty() || !m_ado)
        return false;
    if (m_status < 0) {
        // The database keeps no person without a status; say so rather than let the write fail.
        platform::MessageBox(QStringLiteral("Please choose a status for the person."),
                             platform::MessageKind::OkStop);
        m_ui->statusCombo->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Lowered before the merge: m_loaded holds the name in lower case, so "JDOE" against "jdoe"
    // would look like a change by the user.
    m_userName = m_userName.toLower();
    m_fullName = QStringLiteral("%1, %2").arg(m_lastName, m_firstName);
    // A merge needs an existing row and a copy that belongs to it. With m_persId 7 and
    // m_loaded.PersId 7 it runs; for a new person with id 0 it is skipped.
    if (m_persId >= 1 && m_loaded.PersId == m_persId && !MergeWithSaved())
        return false;
    // Built after the merge, which may have changed the members.
    const store::PersonWrite person{m_persId, m_lastName, m_firstName, m_fullName, m_userName,
                                    m_citi,   m_nih,      m_status,    m_others,   m_review};
    if (!store::SavePerson(*m_ado, person)) {
        platform::MessageBox(QString::fromLatin1(kWriteError), platform::MessageKind::OkStop);
        return false;
    }
    // Runs on every save with this status, so saving again retries the login. The person is
    // already written, and a failure here does not undo that.
    if (m_status == StatusNoPassword)
        GiveAccess();
    // A new person is read back to learn the id, which OnAddEffort needs at once. For an existing
    // one the members just written become the new base.
    if (m_persId < 1)
        LoadPersonByUserName(m_userName); // the id the database gave, and the row as saved
    else
        m_loaded = Current();
    return true;
}

// The members in the shape that the merge compares with m_loaded. A form field left out here would
// look as if the user had emptied it.
CPersonRec CStaffDlg::Current() const {
    CPersonRec p;
    p.PersId = m_persId;
    p.Status = m_status;
    p.FullName = m_fullName;
    p.FirstName = m_firstName;
    p.LastName = m_lastName;
    p.UserName = m_userName;
    p.CITI = m_citi;
    p.Review = m_review;
    p.NIH = m_nih;
    p.Others = m_others;
    return p;
}

// Replaces the members and shows them, but leaves m_persId and m_loaded alone: the base changes
// only once the write has succeeded.
void CStaffDlg::ShowPerson(const CPersonRec& p) {
    m_status = p.Status;
    m_fullName = p.FullName;
    m_firstName = p.FirstName;
    m_lastName = p.LastName;
    m_userName = p.UserName;
    m_citi = p.CITI;
    m_review = p.Review;
    m_nih = p.NIH;
    m_others = p.Others;
    UpdateData(false);
}

// Compares three versions: the person as loaded, as now in the form and as now in the database. A
// field changed only by someone else is taken over, and one changed by both is put to the user.
bool CStaffDlg::MergeWithSaved() {
    const Loaded<CPersonRec> now = store::LoadPersonById(*m_ado, m_persId);
    if (now.IsFailed())
        return false; // the session has said why
    const QString what = QStringLiteral("the staff record of %1").arg(m_loaded.UserName.toUpper());
    // A failed read has returned above, so this means that the row is gone.
    if (!now.Ok()) {
        platform::MessageBox(
            QStringLiteral("Someone else deleted %1 after you opened it. Your changes were not "
                           "saved; they are still in the form.")
                .arg(what),
            platform::MessageKind::OkStop);
        return false;
    }
    MergeResult<CPersonRec> merge = MergePerson(m_loaded, Current(), now.Value());
    bool reshow = !merge.taken.isEmpty();
    if (!merge.conflicts.empty()) {
        switch (AskAboutConflicts(this, what, merge.conflicts)) {
        case ConflictChoice::BackToEditing:
            // Stops SavePerson before its write, with the user's entries still in the form.
            return false;
        case ConflictChoice::TakeTheirs:
            TakeTheirs(merge, now.Value());
            reshow = true;
            break;
        case ConflictChoice::KeepMine:
            break;
        }
    }
    // SavePerson writes the members, so merged values reach the database only through ShowPerson.
    // If nothing was taken over, the members already hold the result.
    if (reshow)
        ShowPerson(merge.merged);
    return true;
}

void CStaffDlg::GiveAccess() {
    // The initial password is the office's to choose: none is built in, and without one no login
    // is made, rather than one that anybody could guess.
    const QString password = platform::Setting({}, QString::fromLatin1(kPasswordSetting)).toString();
    if (password.isEmpty()) {
        platform::MessageBox(QStringLiteral("The person was saved without database access: no initial login "
                                            "password is set.\nSet the setting %1, then save the person "
                                            "again to create the login.")
                                 .arg(QLatin1String(kPasswordSetting)),
                             platform::MessageKind::OkStop);
        return;
    }
    // Two kinds of trouble are told apart: a database on which no login can be made, and one where
    // part of the work failed.
    const store::AccessOutcome out = store::GiveAccess(*m_ado, m_userName, password);
    if (!out.engineKnown)
        platform::MessageBox(QStringLiteral("The person was saved without database access: Novarel cannot "
                                            "create logins on this kind of database."),
                             platform::MessageKind::OkStop);
    else if (out.failed > 0)
        platform::MessageBox(QStringLiteral("The person was saved, but database access could not be given "
                                            "in full."),
                             platform::MessageKind::OkStop);
}

bool CStaffDlg::ReadAndSave() {
    if (!UpdateData(true))
        return false; // the date's message was shown; the dialog stays open
    // Needs the names just read from the form, so it cannot move above UpdateData.
    if (PersonExists()) {
        const QString question =
            QStringLiteral("Entry for %1 %2 with username %3 already exists. Continue saving anyway?")
                .arg(m_firstName, m_lastName, m_userName);
        if (platform::MessageBox(question, platform::MessageKind::YesNoInfo) != platform::IDYES)
            return false;
    }
    if (!SavePerson())
        return false;
    if (m_refresh)
        m_refresh();
    // Reached only after a successful save; a refusal on the way leaves the flag set, so the
    // opener still learns of changed efforts.
    m_effortsChanged = false; // the refresh has read them
    return true;
}

void CStaffDlg::OnOK() {
    if (ReadAndSave())
        accept();
}

void CStaffDlg::OnSave() {
    ReadAndSave();
}

void CStaffDlg::OnButton(QAbstractButton* button) {
    // Ok and Save both have the accept role, so the box's accepted signal could not tell them
    // apart. The button itself does.
    switch (m_ui->buttonBox->standardButton(button)) {
    case QDialogButtonBox::Ok:
        OnOK();
        break;
    case QDialogButtonBox::Save:
        OnSave();
        break;
    case QDialogButtonBox::Cancel:
        // Drops only what was not saved. Effort rows already written stay, and EffortsChanged
        // tells the opener about them.
        reject();
        break;
    default:
        break;
    }
}

// Needs m_fullName for the rows and m_persId for the total, so both must be set before. The list
// is filled first because the commitment is worked out from the rows just read.
void CStaffDlg::FillEfforts() {
    if (m_fillEfforts && !m_fullName.isEmpty())
        m_fillEfforts(m_fullName, m_ui->effortList);
    ShowCommitment(m_commitment && m_persId > 0 ? m_commitment(m_persId) : Commitment());
}

void CStaffDlg::ClearEfforts() {
    m_ui->effortList->clear();
    ShowCommitment(Commitment());
}

void CStaffDlg::ShowCommitment(const Commitment& c) {
    m_ui->commitmentBar->SetCommitment(c);
    if (c.shares.empty()) {
        m_ui->commitmentLabel->setText(
            m_persId > 0 ? QStringLiteral("No effort on current or pending projects.") : QString());
        return;
    }
    QString text =
        QStringLiteral("Current: %1 (%2 person-months)").arg(PercentText(c.current), MonthsText(c.current));
    // The bold tags enclose only the current total, because the pending line is appended
    // afterwards.
    if (OverCommitted(c.current, kEffortThresholdDefault))
        text = QStringLiteral("<b>%1 — over 100 %</b>").arg(text);
    text += QStringLiteral("<br>Pending: %1 (%2 person-months)")
                .arg(PercentText(c.pending), MonthsText(c.pending));
    // Tells the user that the totals leave something out: 1 gives "1 effort", 3 gives "3 efforts".
    if (c.unreadable > 0)
        text += QStringLiteral("<br><b>%1 unreadable: not counted</b>")
                    .arg(c.unreadable == 1 ? QStringLiteral("1 effort")
                                           : QStringLiteral("%1 efforts").arg(c.unreadable));
    m_ui->commitmentLabel->setText(text);
}

} // namespace novarel

namespace novarel {

void CStaffDlg::OnAddEffort() {
    // The result counts only for an unsaved person. For a saved one, a date that does not read
    // does not stop the new effort.
    const bool read = UpdateData(true);
    if (m_persId < 1) {
        // The row needs the person's id: a person not yet in the database is saved first. The
        // duplicate question is not asked: the form is what the user wants to give the effort to.
        if (!read || !SavePerson())
            return;
    }
    // Without a source for the current project both ids stay at -1.
    CStaffDlg::ProjectIds project;
    if (m_currentProject)
        project = m_currentProject();
    CPercentEffortDlg dlg(this);
    dlg.SetSession(m_ado);
    dlg.SetMode(CPercentEffortDlg::ModeAdd);
    dlg.SetPersId(m_persId);
    dlg.SetLastName(m_lastName);
    dlg.SetProjectId(project.projectId);
    dlg.SetGrantId(project.grantId);
    dlg.SetEffortId(-1);
    if (platform::RunDialog(dlg) == QDialog::Accepted)
        m_effortsChanged = true;
    // Runs after a cancel too, and shows the person as saved in the database in place of unsaved
    // entries in the form.
    LoadPersonByUserName(m_userName);
}

void CStaffDlg::OnEditEffort() {
    QTreeWidget* list = m_ui->effortList;
    const int mark = SelectionMark(list);
    if (mark < 0) {
        platform::MessageBox(QString::fromLatin1(kNoSelection), platform::MessageKind::OkStop);
        return;
    }
    // The row is what is edited: a date of the person's that does not read stops nothing here.
    UpdateData(true);
    // The row belongs to the list and is deleted by the reload at the end, so everything needed
    // from it is read before.
    const QTreeWidgetItem* row = list->topLevelItem(mark);
    CPercentEffortDlg dlg(this);
    dlg.SetSession(m_ado);
    dlg.SetMode(CPercentEffortDlg::ModeEdit);
    dlg.SetPersId(m_persId);
    dlg.SetLastName(m_lastName);
    dlg.SetCostCenter(row->text(EffortColCostCenter));
    dlg.SetPosition(row->text(EffortColPosition));
    dlg.SetTime(row->text(EffortColPercent));
    dlg.SetStart(row->text(EffortColStart));
    dlg.SetProjectId(row->text(EffortColProjectId).toInt());
    dlg.SetGrantId(row->text(EffortColGrantId).toInt());
    dlg.SetEffortId(row->text(EffortColPeId).toInt());
    if (platform::RunDialog(dlg) == QDialog::Accepted)
        m_effortsChanged = true;
    LoadPersonByUserName(m_userName);
}

void CStaffDlg::OnDeleteEffort() {
    QTreeWidget* list = m_ui->effortList;
    const int mark = SelectionMark(list);
    if (mark < 0) {
        platform::MessageBox(QString::fromLatin1(kNoSelection), platform::MessageKind::OkStop);
        return;
    }
    const std::int32_t peId = list->topLevelItem(mark)->text(EffortColPeId).toInt();
    // Deletes without asking. A missing session is reported like a failed delete, and the reload
    // follows either way.
    if (!m_ado || !store::DeleteEffort(*m_ado, peId))
        platform::MessageBox(QString::fromLatin1(kDeleteError), platform::MessageKind::OkStop);
    else
        m_effortsChanged = true;
    LoadPersonByUserName(m_userName);
}

void CStaffDlg::OnPeHistory() {
    CPeHistoryDlg dlg(this);
    dlg.SetSession(m_ado);
    dlg.SetPersId(m_persId);
    // The form is not read here, so the name is the one last loaded or read, not what is being
    // typed.
    dlg.SetPersonName(QStringLiteral("%1 %2").arg(m_firstName, m_lastName));
    platform::RunDialog(dlg);
}

void CStaffDlg::OnEffortDoubleClick() {
    QTreeWidget* list = m_ui->effortList;
    const int mark = SelectionMark(list);
    // Unlike the Edit and Delete buttons, a double-click without a selected row passes without a
    // message.
    if (mark < 0)
        return;
    // The project is loaded before OnOK, so the refresh after the save already works on it. If the
    // save is refused, the dialog stays open with that project loaded.
    if (m_loadProject)
        m_loadProject(RowCostCenter(list->topLevelItem(mark)));
    OnOK();
}

} // namespace novarel
