/*
 * Fills three tables, one to a tab: approvals and training that lapse within a chosen number of
 * days, and people whose committed effort passes a threshold. CDoc supplies the rows; they are
 * kept in the widget's own lists, and the models hold pointers into those lists, so replacing a
 * list has to be followed by a model reset. Document signals are gathered through zero-delay
 * timers, while a changed filter recomputes at once. Effort data is read in short timer-driven
 * slices so that the window stays usable meanwhile. A full recompute ends with the effort part,
 * which announces the new summary once everything is in place.
 */
#include "CViewComplianceWatch.h"

#include "TreeImages.h"
#include "document/CDoc.h"
#include "document/Connection.h"
#include "platform/Clock.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "platform/SaveFile.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace novarel {
namespace {

// Keys under which the pane's choices are kept in the settings. The status and type filters have
// no key, so they start at their first entry in each new pane.
constexpr const char* kDaysSetting = "ComplianceWatchDays";
constexpr const char* kThresholdSetting = "EffortThreshold";
constexpr const char* kPendingSetting = "EffortCountPending";
// How long one slice of the effort read may hold the window.
constexpr std::chrono::milliseconds kEffortSlice{20};

// One entry of the status box. The number travels as the item's data and Options reads it back
// from there, so entries can be reordered or reworded without changing what they filter.
struct StatusChoice {
    const char* text;
    int status; // -1: every status
};
constexpr StatusChoice kStatusChoices[] = {{"All statuses", -1}, {"Active", 0}, {"Clinical", 4},
                                           {"Pending", 3},       {"Closed", 1}, {"Not Funded", 2},
                                           {"Completed", 5}};

// Picks between two pairs of tree icons. Training rows pass irbLike as true and so share the IRB
// pair; approvals pass it for type 0, the value the type box gives to IRB.
QIcon LapseIcon(bool current, bool irbLike) {
    if (irbLike)
        return TreeIcon(current ? IMG_ALL_CURRENT : IMG_IRB_EXPIRED);
    return TreeIcon(current ? IMG_IACUC_CURRENT : IMG_IACUC_EXPIRED);
}

// An invalid QVariant leaves a cell to the view's default alignment, so the days column alone is
// set to the right.
QVariant DaysAlignment(int column, int daysColumn) {
    return column == daysColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
}

} // namespace

// The rows of one table, shown as they are; the watch has sorted them.
template <typename Row> class WatchModel : public QAbstractTableModel {
public:
    // The number of headers is also the column count, so a subclass must pass one header for each
    // value of its Column enum, in the same order.
    WatchModel(QStringList headers, QObject* parent)
        : QAbstractTableModel(parent), m_headers(std::move(headers)) {}

    // Takes a pointer, not a copy: the vector belongs to the watch and must live as long as the
    // model shows it. The reset makes attached views drop their indexes, selection and cached row
    // count, so it is needed even when the same vector is passed again with new contents.
    void SetRows(const std::vector<Row>* rows, QDate today) {
        beginResetModel();
        m_rows = rows;
        m_today = today;
        endResetModel();
    }
    // Gives null before the first SetRows, for an invalid index and for a row past the end, so
    // callers test the result instead of the index. The model's row number is directly the
    // position in the vector; a sorting proxy put between view and model would break the
    // activation handlers, which pass the view's index straight in.
    const Row* At(const QModelIndex& index) const {
        return m_rows && index.isValid() && index.row() < static_cast<int>(m_rows->size())
                   ? &(*m_rows)[static_cast<std::size_t>(index.row())]
                   : nullptr;
    }
    // A valid parent means the children of a cell, and a flat table has none; without that test a
    // view that asks for children would see the rows repeated under each cell.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_rows ? 0 : static_cast<int>(m_rows->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
    }
    // Other roles and the vertical header get an invalid value, which leaves them to Qt's
    // defaults.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
            return m_headers[section];
        return {};
    }

protected:
    QStringList m_headers;
    // Not owned; null until the first SetRows.
    const std::vector<Row>* m_rows = nullptr;
    // The day the rows were computed for. Icons and days left are measured against it, so a pane
    // left open past midnight keeps showing the earlier day's figures until the next SetRows.
    QDate m_today;
};

class WatchApprovalModel : public WatchModel<WatchApproval> {
public:
    // The order ties three places together: the header list below, the widths given to MakeTable,
    // and the cases in data. A new column has to be added to all of them at the same position.
    enum Column { ColCostCenter, ColTitle, ColType, ColApproved, ColUntil, ColDays };
    explicit WatchApprovalModel(QObject* parent)
        : WatchModel({QStringLiteral("Cost Center"), QStringLiteral("Title"), QStringLiteral("Type"),
                      QStringLiteral("Approved"), QStringLiteral("Current Until"),
                      QStringLiteral("Days Left")},
                     parent) {}

    // Cell texts are made on request from the row and m_today, so nothing has to be stored per
    // cell. The icon sits on the first column and depends on whether the approval is current on
    // m_today.
    QVariant data(const QModelIndex& index, int role) const override {
        const WatchApproval* a = At(index);
        if (!a)
            return {};
        if (role == Qt::DecorationRole && index.column() == ColCostCenter)
            return LapseIcon(a->lapse.IsCurrent(m_today), a->type == 0);
        if (role == Qt::TextAlignmentRole)
            return DaysAlignment(index.column(), ColDays);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case ColCostCenter:
            return TreeCostCenterText(a->costCenter);
        case ColTitle:
            return a->title;
        case ColType:
            return ApprovalTypeText(a->type);
        case ColApproved:
            // An approval without a date still gets a row, and says so instead of leaving the cell
            // blank.
            return a->date.isEmpty() ? QStringLiteral("no date") : a->date;
        case ColUntil:
            return LastDayText(a->lapse);
        case ColDays:
            return DaysLeftText(a->lapse, m_today);
        default:
            return {};
        }
    }
};

class WatchTrainingModel : public WatchModel<WatchTraining> {
public:
    enum Column { ColPerson, ColTraining, ColDate, ColUntil, ColDays, ColProjects };
    explicit WatchTrainingModel(QObject* parent)
        : WatchModel({QStringLiteral("Person"), QStringLiteral("Training"), QStringLiteral("Date"),
                      QStringLiteral("Current Until"), QStringLiteral("Days Left"),
                      QStringLiteral("Projects")},
                     parent) {}

    // Works as in the approval table, except that the date and lapse come from the nested training
    // record while the name and projects belong to the row itself.
    QVariant data(const QModelIndex& index, int role) const override {
        const WatchTraining* t = At(index);
        if (!t)
            return {};
        if (role == Qt::DecorationRole && index.column() == ColPerson)
            return LapseIcon(t->training.lapse.IsCurrent(m_today), true);
        if (role == Qt::TextAlignmentRole)
            return DaysAlignment(index.column(), ColDays);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case ColPerson:
            return t->fullName;
        case ColTraining:
            return TrainingText(t->training);
        case ColDate:
            return t->training.date.isEmpty() ? QStringLiteral("no date") : t->training.date;
        case ColUntil:
            return LastDayText(t->training.lapse);
        case ColDays:
            return DaysLeftText(t->training.lapse, m_today);
        case ColProjects:
            return t->projects;
        default:
            return {};
        }
    }
};

class WatchEffortModel : public WatchModel<WatchEffort> {
public:
    // Same order as the headers and the widths in the constructor.
    enum Column { ColPerson, ColTotal, ColMonths, ColProjects, ColUnreadable };
    explicit WatchEffortModel(QObject* parent)
        : WatchModel({QStringLiteral("Person"), QStringLiteral("Total"), QStringLiteral("Person-Months"),
                      QStringLiteral("Projects"), QStringLiteral("Unreadable")},
                     parent) {}
    // Sends no change signal, so it must be called before SetRows, whose reset makes the view ask
    // for the project texts again.
    void SetWithPending(bool withPending) { m_withPending = withPending; }

    QVariant data(const QModelIndex& index, int role) const override {
        const WatchEffort* e = At(index);
        if (!e)
            return {};
        // The three number columns are set to the right; an invalid value leaves the texts at the
        // default.
        if (role == Qt::TextAlignmentRole)
            return index.column() == ColTotal || index.column() == ColMonths ||
                           index.column() == ColUnreadable
                       ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant();
        // The tooltip is the cell's own text with each "; " turned into a line break, so a list
        // too long for the column can be read one share to a line. It relies on SharesText
        // separating with exactly those two characters.
        if (role == Qt::ToolTipRole && index.column() == ColProjects)
            return SharesText(e->commitment, m_withPending)
                .replace(QStringLiteral("; "), QStringLiteral("\n"));
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case ColPerson:
            return e->fullName;
        case ColTotal:
            // Total and person-months are two renderings of the same e->total, so they can't
            // disagree.
            return PercentText(e->total);
        case ColMonths:
            return MonthsText(e->total);
        case ColProjects:
            return SharesText(e->commitment, m_withPending);
        case ColUnreadable:
            // Zero is shown as an empty cell, which makes the rows with unreadable entries stand
            // out.
            return e->commitment.unreadable > 0 ? QString::number(e->commitment.unreadable) : QString();
        default:
            return {};
        }
    }

private:
    // Has to match the option the rows were computed with, or the listed shares would not fit the
    // total beside them.
    bool m_withPending = false;
};

namespace {
// The column `stretch` takes what the pane gains; the others keep their widths.
QTableView* MakeTable(QAbstractItemModel* model, const QString& name, std::initializer_list<int> widths,
                      int stretch) {
    // Created without a parent; the tab widget or layout it is added to takes ownership.
    auto* view = new QTableView;
    view->setObjectName(name);
    // Must come before the column widths and the stretch mode, since the header has no sections to
    // size until a model is set.
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    int column = 0;
    // Widths are taken from column 0 on, and the list should not be longer than the model has
    // columns. In the approvals table, {110, 300, 60, ...} gives the title 300, but as the stretch
    // column it then takes whatever the other five leave.
    for (int w : widths)
        view->setColumnWidth(column++, w);
    view->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    return view;
}
} // namespace

// Builds the controls, restores the saved choices and only then connects the signals, so that
// restoring a value neither writes it back nor starts a recompute. Nothing is computed here: the
// tables are empty until the first Recompute. Widgets are made without a parent and adopted by the
// layouts and tabs; the models are children of the watch.
CViewComplianceWatch::CViewComplianceWatch(CDoc* doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("complianceWatch"));

    m_days = new QSpinBox;
    m_days->setObjectName(QStringLiteral("watchDays"));
    // The range is set before the value because a spin box starts at 0 to 99 and clamps: a saved
    // 365 would otherwise become 99. With this range a saved 5000 comes back as 3650.
    m_days->setRange(0, 3650);
    m_days->setSuffix(QStringLiteral(" days"));
    m_days->setValue(platform::Setting({}, QString::fromLatin1(kDaysSetting), kWatchDaysDefault).toInt());
    m_status = new QComboBox;
    m_status->setObjectName(QStringLiteral("watchStatus"));
    for (const StatusChoice& c : kStatusChoices)
        m_status->addItem(QString::fromLatin1(c.text), c.status);
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("watchType"));
    // The item data -1 means no filter, as in the status box.
    m_type->addItem(QStringLiteral("IRB and IACUC"), -1);
    m_type->addItem(QStringLiteral("IRB"), 0);
    m_type->addItem(QStringLiteral("IACUC"), 1);
    m_export = new QPushButton(QStringLiteral("&Export..."));
    m_export->setObjectName(QStringLiteral("watchExport"));

    auto* daysLabel = new QLabel(QStringLiteral("&Lapsing within:"));
    daysLabel->setBuddy(m_days);
    auto* statusLabel = new QLabel(QStringLiteral("S&tatus:"));
    statusLabel->setBuddy(m_status);
    auto* typeLabel = new QLabel(QStringLiteral("T&ype:"));
    typeLabel->setBuddy(m_type);
    auto* bar = new QHBoxLayout;
    bar->addWidget(daysLabel);
    bar->addWidget(m_days);
    bar->addSpacing(12);
    bar->addWidget(statusLabel);
    bar->addWidget(m_status);
    bar->addSpacing(12);
    bar->addWidget(typeLabel);
    bar->addWidget(m_type);
    bar->addStretch(1);
    bar->addWidget(m_export);

    m_approvals = new WatchApprovalModel(this);
    m_training = new WatchTrainingModel(this);
    m_approvalView = MakeTable(m_approvals, QStringLiteral("watchApprovals"), {110, 300, 60, 90, 95, 70},
                               WatchApprovalModel::ColTitle);
    m_trainingView = MakeTable(m_training, QStringLiteral("watchTraining"), {180, 90, 90, 95, 70, 150},
                               WatchTrainingModel::ColProjects);
    m_effortModel = new WatchEffortModel(this);
    m_effortView = MakeTable(m_effortModel, QStringLiteral("watchEfforts"), {180, 70, 100, 300, 80},
                             WatchEffortModel::ColProjects);
    m_threshold = new QSpinBox;
    m_threshold->setObjectName(QStringLiteral("effortThreshold"));
    // At least 1, and set before the value so that a saved threshold of 100 or more isn't cut to
    // 99.
    m_threshold->setRange(1, 1000);
    m_threshold->setSuffix(QStringLiteral(" %"));
    m_threshold->setValue(platform::Setting({}, QString::fromLatin1(kThresholdSetting),
                                            static_cast<int>(kEffortThresholdDefault))
                              .toInt());
    m_withPending = new QCheckBox(QStringLiteral("Count &pending projects"));
    m_withPending->setObjectName(QStringLiteral("effortWithPending"));
    m_withPending->setChecked(platform::Setting({}, QString::fromLatin1(kPendingSetting), false).toBool());
    m_effortState = new QLabel;
    m_effortState->setObjectName(QStringLiteral("effortState"));
    auto* thresholdLabel = new QLabel(QStringLiteral("Committed &over:"));
    thresholdLabel->setBuddy(m_threshold);
    auto* effortBar = new QHBoxLayout;
    effortBar->setContentsMargins(0, 0, 0, 0);
    effortBar->addWidget(thresholdLabel);
    effortBar->addWidget(m_threshold);
    effortBar->addSpacing(12);
    effortBar->addWidget(m_withPending);
    effortBar->addStretch(1);
    effortBar->addWidget(m_effortState);
    auto* effortPage = new QWidget;
    auto* effortLayout = new QVBoxLayout(effortPage);
    effortLayout->setContentsMargins(4, 4, 4, 4);
    effortLayout->addLayout(effortBar);
    effortLayout->addWidget(m_effortView, 1);

    // The order of the tabs is fixed by index elsewhere: the recomputes write the titles of tabs
    // 0, 1 and 2, and ExportShown picks the file's name and contents by the same numbers.
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("watchTabs"));
    m_tabs->addTab(m_approvalView, QStringLiteral("Approvals"));
    m_tabs->addTab(m_trainingView, QStringLiteral("Training"));
    m_tabs->addTab(effortPage, QStringLiteral("Effort"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_tabs, 1);

    // A single-shot timer of 0 ms fires once control is back in the event loop, and starting it
    // again only restarts it. A burst of document changes therefore costs one Recompute.
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &CViewComplianceWatch::Recompute);
    connect(m_doc, &CDoc::WatchChanged, this, &CViewComplianceWatch::ScheduleRecompute);
    // Efforts have their own timer, so a change in them alone doesn't rebuild the approval and
    // training lists.
    m_pendingEfforts.setSingleShot(true);
    m_pendingEfforts.setInterval(0);
    connect(&m_pendingEfforts, &QTimer::timeout, this, &CViewComplianceWatch::RecomputeEfforts);
    connect(m_doc, &CDoc::EffortsChanged, this, &CViewComplianceWatch::ScheduleEffortRecompute);
    // Runs for SetDays too, but not when the value stays the same, as the spin box then emits
    // nothing.
    connect(m_days, &QSpinBox::valueChanged, this, [this](int days) {
        platform::OpenSettings()->setValue(QString::fromLatin1(kDaysSetting), days);
        Recompute();
    });
    connect(m_status, &QComboBox::currentIndexChanged, this, &CViewComplianceWatch::Recompute);
    connect(m_type, &QComboBox::currentIndexChanged, this, &CViewComplianceWatch::Recompute);
    connect(m_export, &QPushButton::clicked, this, &CViewComplianceWatch::ExportShown);
    connect(m_approvalView, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (const WatchApproval* a = m_approvals->At(index))
            emit ProjectActivated(a->costCenter);
    });
    connect(m_trainingView, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (const WatchTraining* t = m_training->At(index))
            emit PersonActivated(t->fullName);
    });
    connect(m_effortView, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (const WatchEffort* e = m_effortModel->At(index))
            emit PersonActivated(e->fullName);
    });
    connect(m_threshold, &QSpinBox::valueChanged, this, [this](int percent) {
        platform::OpenSettings()->setValue(QString::fromLatin1(kThresholdSetting), percent);
        RecomputeEfforts();
    });
    connect(m_withPending, &QCheckBox::toggled, this, [this](bool on) {
        platform::OpenSettings()->setValue(QString::fromLatin1(kPendingSetting), on);
        RecomputeEfforts();
    });
    // No interval is set here, since each start gives its own: 0 to go on at once, 50 ms to wait.
    m_effortRead.setSingleShot(true);
    connect(&m_effortRead, &QTimer::timeout, this, &CViewComplianceWatch::ContinueEffortRead);
}

CViewComplianceWatch::~CViewComplianceWatch() = default;

int CViewComplianceWatch::Days() const {
    return m_days->value();
}

// Goes through the spin box, so the value is clamped to 0..3650 and a real change is saved and
// recomputed like one made by hand.
void CViewComplianceWatch::SetDays(int days) {
    m_days->setValue(days);
}

int CViewComplianceWatch::EffortThreshold() const {
    return m_threshold->value();
}

// Clamped to 1..1000 by the spin box: 0 becomes 1. A changed value is saved and recomputes the
// effort rows.
void CViewComplianceWatch::SetEffortThreshold(int percent) {
    m_threshold->setValue(percent);
}

bool CViewComplianceWatch::EffortWithPending() const {
    return m_withPending->isChecked();
}

void CViewComplianceWatch::SetEffortWithPending(bool withPending) {
    m_withPending->setChecked(withPending);
}

EffortWatchOptions CViewComplianceWatch::EffortOptions() const {
    return {static_cast<double>(m_threshold->value()), m_withPending->isChecked()};
}

// Returns without reading a slice; the first one runs from the event loop. Calling it during a
// running read restarts the one timer, so two chains of slices can't run side by side.
void CViewComplianceWatch::StartEffortRead() {
    m_doc->StartEffortRead();
    ShowEffortTabText();
    m_effortRead.start(0);
}

// Reads for about kEffortSlice, then rearms the timer as long as the document reports more to
// read; between slices the window handles input and painting. It refreshes the progress text but
// not the rows, which change through EffortsChanged and RecomputeEfforts.
void CViewComplianceWatch::ContinueEffortRead() {
    // Never while the tree is built or another call waits for the server: the session runs one
    // call at a time, and this one would start inside the other.
    if (m_held || connection::Waiting()) {
        // Looks again after 50 ms rather than 0, which would keep the event loop spinning for as
        // long as the other call waits.
        m_effortRead.start(50);
        return;
    }
    if (m_doc->ContinueEffortRead(kEffortSlice))
        m_effortRead.start(0);
    ShowEffortTabText();
}

// While reading, the tab shows no count, because the list is still partial; the label gives the
// progress instead, such as "Reading efforts: 40 of 120 people". A failure is reported once the
// read has ended, and a complete read clears the label.
void CViewComplianceWatch::ShowEffortTabText() {
    const bool reading = !m_doc->EffortReadDone();
    m_tabs->setTabText(2, reading ? QStringLiteral("Effort (reading...)")
                                  : QStringLiteral("Effort (%1)").arg(m_efforts.size()));
    if (reading)
        m_effortState->setText(QStringLiteral("Reading efforts: %1 of %2 people")
                                   .arg(m_doc->EffortReadCount())
                                   .arg(m_doc->EffortReadTotal()));
    else if (m_doc->EffortReadFailed())
        m_effortState->setText(
            QStringLiteral("Not every person's efforts could be read; Refresh tries again."));
    else
        m_effortState->clear();
}

WatchOptions CViewComplianceWatch::Options() const {
    WatchOptions options;
    options.days = m_days->value();
    // Compared with 0 and not tested for truth, because 0 is a real choice (Active); -1 leaves the
    // field unset, which means no filter. The type below works alike, with 0 for IRB.
    if (const int status = m_status->currentData().toInt(); status >= 0)
        options.status = status;
    if (const int type = m_type->currentData().toInt(); type >= 0)
        options.type = type;
    return options;
}

// Joins the counts of the last recompute with the spin box's present value. The two fit because a
// change of days recomputes at once.
QString CViewComplianceWatch::SummaryText() const {
    return WatchSummaryText(m_counts, m_days->value());
}

// Also called directly by the filters, so it first stops the timer: a scheduled run would only
// repeat the work. The date is taken once, so the lists, the counts and both models speak of the
// same day.
void CViewComplianceWatch::Recompute() {
    m_pending.stop();
    const QDate today = platform::Today();
    const WatchOptions options = Options();
    // The status bar counts the whole institution, whatever the pane's filters.
    WatchOptions everything;
    // The days still apply to the counts; the status and type filters are left out.
    everything.days = options.days;
    const bool filtered = options.status || options.type;
    WatchList all = m_doc->Watch(everything, today);
    // Has to come before the next statement, which may move the list away. It replaces m_counts as
    // a whole, so the over-committed count is filled in again by RecomputeEfforts at the end.
    m_counts = CountWatch(all, today);
    // Without a filter the list just counted is the one to show, so the document is asked a second
    // time only when a status or type is chosen.
    m_list = filtered ? m_doc->Watch(options, today) : std::move(all);
    // Both models point into m_list, whose contents have just been replaced, so they must be reset
    // before control returns to the event loop and the views paint.
    m_approvals->SetRows(&m_list.approvals, today);
    m_training->SetRows(&m_list.training, today);
    m_tabs->setTabText(0, QStringLiteral("Approvals (%1)").arg(m_list.approvals.size()));
    m_tabs->setTabText(1, QStringLiteral("Training (%1)").arg(m_list.training.size()));
    RecomputeEfforts();
}

// Can run alone after an effort change or as the last step of Recompute; in both cases it emits
// SummaryChanged after all counts are set, so listeners never read a half-updated summary. The
// status and type filters have no part in the effort rows.
void CViewComplianceWatch::RecomputeEfforts() {
    m_pendingEfforts.stop();
    const EffortWatchOptions effortOptions = EffortOptions();
    m_efforts = m_doc->EffortWatch(effortOptions);
    // Counts the rows shown, so unlike the lapse counts it follows the pane's own threshold and
    // pending choice.
    m_counts.overCommitted = static_cast<int>(m_efforts.size());
    m_effortModel->SetWithPending(effortOptions.withPending);
    m_effortModel->SetRows(&m_efforts, platform::Today());
    ShowEffortTabText();
    emit SummaryChanged(SummaryText());
}

// Writes the table of the tab in front as CSV, from the computed lists rather than from the cells.
// The effort timer needs checking only if the other is idle, since Recompute redoes the efforts as
// well.
void CViewComplianceWatch::ExportShown() {
    // A change not yet taken up: the file holds what is true now.
    if (m_pending.isActive())
        Recompute();
    else if (m_pendingEfforts.isActive())
        RecomputeEfforts();
    const int tab = m_tabs->currentIndex();
    platform::SaveFileRequest request;
    request.filter = QStringLiteral("Comma Delimited Files (*.csv)|*.csv|All Files (*.*)|*.*||");
    request.defaultExt = QStringLiteral("csv");
    const QString names[] = {QStringLiteral("Approvals lapsing.csv"), QStringLiteral("Training lapsing.csv"),
                             QStringLiteral("Effort over %1 percent.csv").arg(m_threshold->value())};
    request.proposedName = names[std::clamp(tab, 0, 2)];
    const QString path = platform::GetSaveFileName(request);
    // An empty path means no file was chosen, so nothing is written and no message appears.
    if (path.isEmpty())
        return;
    // Taken after the dialog, which may have stayed open for a long time.
    const QDate today = platform::Today();
    const QString text = tab == 0   ? WatchApprovalsCsv(m_list.approvals, today)
                         : tab == 1 ? WatchTrainingCsv(m_list.training, today)
                                    : WatchEffortCsv(m_efforts, m_withPending->isChecked());
    // QSaveFile writes to a temporary file and replaces the target on commit. If opening or
    // writing fails, the commit is skipped and a file already at that path keeps its old contents;
    // each of the three failures leads to the same message.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !platform::CommitSaveFile(file))
        platform::MessageBox(QStringLiteral("Error: Can't write output file."));
}

} // namespace novarel
