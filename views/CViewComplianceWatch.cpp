#include "CViewComplianceWatch.h"

#include "TreeImages.h"
#include "document/CDoc.h"
#include "platform/Clock.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "platform/SaveFile.h"
#include "platform/Settings.h"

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

constexpr const char* kDaysSetting = "ComplianceWatchDays";

struct StatusChoice {
    const char* text;
    int status; // -1: every status
};
constexpr StatusChoice kStatusChoices[] = {{"All statuses", -1}, {"Active", 0}, {"Clinical", 4},
                                           {"Pending", 3},       {"Closed", 1}, {"Not Funded", 2},
                                           {"Completed", 5}};

QIcon LapseIcon(bool current, bool irbLike) {
    if (irbLike)
        return TreeIcon(current ? IMG_ALL_CURRENT : IMG_IRB_EXPIRED);
    return TreeIcon(current ? IMG_IACUC_CURRENT : IMG_IACUC_EXPIRED);
}

QVariant DaysAlignment(int column, int daysColumn) {
    return column == daysColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
}

} // namespace

// The rows of one table, shown as they are; the watch has sorted them.
template <typename Row> class WatchModel : public QAbstractTableModel {
public:
    WatchModel(QStringList headers, QObject* parent)
        : QAbstractTableModel(parent), m_headers(std::move(headers)) {}

    void SetRows(const std::vector<Row>* rows, QDate today) {
        beginResetModel();
        m_rows = rows;
        m_today = today;
        endResetModel();
    }
    const Row* At(const QModelIndex& index) const {
        return m_rows && index.isValid() && index.row() < static_cast<int>(m_rows->size())
                   ? &(*m_rows)[static_cast<std::size_t>(index.row())]
                   : nullptr;
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_rows ? 0 : static_cast<int>(m_rows->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
            return m_headers[section];
        return {};
    }

protected:
    QStringList m_headers;
    const std::vector<Row>* m_rows = nullptr;
    QDate m_today;
};

class WatchApprovalModel : public WatchModel<WatchApproval> {
public:
    enum Column { ColCostCenter, ColTitle, ColType, ColApproved, ColUntil, ColDays };
    explicit WatchApprovalModel(QObject* parent)
        : WatchModel({QStringLiteral("Cost Center"), QStringLiteral("Title"), QStringLiteral("Type"),
                      QStringLiteral("Approved"), QStringLiteral("Current Until"),
                      QStringLiteral("Days Left")},
                     parent) {}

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

namespace {
// The column `stretch` takes what the pane gains; the others keep their widths.
QTableView* MakeTable(QAbstractItemModel* model, const QString& name, std::initializer_list<int> widths,
                      int stretch) {
    auto* view = new QTableView;
    view->setObjectName(name);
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
    for (int w : widths)
        view->setColumnWidth(column++, w);
    view->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    return view;
}
} // namespace

CViewComplianceWatch::CViewComplianceWatch(CDoc* doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("complianceWatch"));

    m_days = new QSpinBox;
    m_days->setObjectName(QStringLiteral("watchDays"));
    m_days->setRange(0, 3650);
    m_days->setSuffix(QStringLiteral(" days"));
    m_days->setValue(platform::Setting({}, QString::fromLatin1(kDaysSetting), kWatchDaysDefault).toInt());
    m_status = new QComboBox;
    m_status->setObjectName(QStringLiteral("watchStatus"));
    for (const StatusChoice& c : kStatusChoices)
        m_status->addItem(QString::fromLatin1(c.text), c.status);
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("watchType"));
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
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("watchTabs"));
    m_tabs->addTab(m_approvalView, QStringLiteral("Approvals"));
    m_tabs->addTab(m_trainingView, QStringLiteral("Training"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_tabs, 1);

    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &CViewComplianceWatch::Recompute);
    connect(m_doc, &CDoc::WatchChanged, this, &CViewComplianceWatch::ScheduleRecompute);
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
}

CViewComplianceWatch::~CViewComplianceWatch() = default;

int CViewComplianceWatch::Days() const {
    return m_days->value();
}

void CViewComplianceWatch::SetDays(int days) {
    m_days->setValue(days);
}

WatchOptions CViewComplianceWatch::Options() const {
    WatchOptions options;
    options.days = m_days->value();
    if (const int status = m_status->currentData().toInt(); status >= 0)
        options.status = status;
    if (const int type = m_type->currentData().toInt(); type >= 0)
        options.type = type;
    return options;
}

QString CViewComplianceWatch::SummaryText() const {
    return WatchSummaryText(m_counts, m_days->value());
}

void CViewComplianceWatch::Recompute() {
    m_pending.stop();
    const QDate today = platform::Today();
    const WatchOptions options = Options();
    // The status bar counts the whole institution, whatever the pane's filters.
    WatchOptions everything;
    everything.days = options.days;
    const bool filtered = options.status || options.type;
    WatchList all = m_doc->Watch(everything, today);
    m_counts = CountWatch(all, today);
    m_list = filtered ? m_doc->Watch(options, today) : std::move(all);
    m_approvals->SetRows(&m_list.approvals, today);
    m_training->SetRows(&m_list.training, today);
    m_tabs->setTabText(0, QStringLiteral("Approvals (%1)").arg(m_list.approvals.size()));
    m_tabs->setTabText(1, QStringLiteral("Training (%1)").arg(m_list.training.size()));
    emit SummaryChanged(SummaryText());
}

void CViewComplianceWatch::ExportShown() {
    if (m_pending.isActive())
        Recompute(); // a change not yet taken up: the file holds what is true now
    const bool approvals = m_tabs->currentIndex() == 0;
    platform::SaveFileRequest request;
    request.filter = QStringLiteral("Comma Delimited Files (*.csv)|*.csv|All Files (*.*)|*.*||");
    request.defaultExt = QStringLiteral("csv");
    request.proposedName =
        approvals ? QStringLiteral("Approvals lapsing.csv") : QStringLiteral("Training lapsing.csv");
    const QString path = platform::GetSaveFileName(request);
    if (path.isEmpty())
        return;
    const QDate today = platform::Today();
    const QString text =
        approvals ? WatchApprovalsCsv(m_list.approvals, today) : WatchTrainingCsv(m_list.training, today);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !platform::CommitSaveFile(file))
        platform::MessageBox(QStringLiteral("Error: Can't write output file."));
}

} // namespace novarel
