/*
 * Shows one of two record lists in the same table: changes through SetChanges or exports through
 * SetExports. Each call stores its rows, swaps in a new RecordTableModel and points m_csv at the
 * matching text builder. The model reads the rows by index through lambdas, so m_changes or
 * m_exports must stay unaltered while its model is shown. Export passes the model's row order to
 * m_csv.
 */
#include "CHistoryDlg.h"

#include "RecordTable.h"
#include "document/ChangeHistory.h"
#include "ui_CHistoryDlg.h"

#include <QIcon>

namespace novarel {
namespace {

// A time as the number it sorts by.
std::optional<double> TimeKey(const QDateTime& at) {
    // A double holds the milliseconds of ordinary dates exactly, so times one millisecond apart
    // still sort correctly.
    return static_cast<double>(at.toMSecsSinceEpoch());
}

QString Count(std::size_t count, const char* one, const char* many) {
    // A count of 1 gives "1 change"; 0 and 2 give "0 changes" and "2 changes".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

CHistoryDlg::CHistoryDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CHistoryDlg>()) {
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/novarel.png")));
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->exportButton, &QPushButton::clicked, this, &CHistoryDlg::OnExport);
}

CHistoryDlg::~CHistoryDlg() = default;

QTableView* CHistoryDlg::Table() const {
    return m_ui->recordTable;
}

QLabel* CHistoryDlg::Caption() const {
    return m_ui->captionLabel;
}

QPushButton* CHistoryDlg::ExportButton() const {
    return m_ui->exportButton;
}

void CHistoryDlg::SetChanges(const QString& subject, std::vector<store::ChangeRow> rows,
                             const QString& note) {
    m_changes = std::move(rows);
    m_exports.clear();
    setWindowTitle(QStringLiteral("History - %1").arg(subject));
    m_fileName = QStringLiteral("History of %1.csv").arg(subject);
    // The order is passed in when the text is built, so it follows whatever column the user has
    // sorted by since.
    m_csv = [this](const std::vector<int>& order) { return HistoryCsv(m_changes, order); };
    QString caption =
        QStringLiteral("%1: %2, newest first.").arg(subject, Count(m_changes.size(), "change", "changes"));
    if (!note.isEmpty())
        caption += QLatin1Char(' ') + note;
    m_ui->captionLabel->setText(caption);
    // The model is a child of the dialog, so without this delete each further call would leave one
    // more behind until the dialog is destroyed.
    delete m_model;
    m_model = new RecordTableModel(HistColumnCount, HistoryHeader, this);
    m_model->SetRows(
        static_cast<int>(m_changes.size()),
        [this](int row, int column) { return HistoryCell(m_changes[static_cast<std::size_t>(row)], column); },
        [this](int row, int column) -> std::optional<double> {
            // Only the time has a sort number; the other columns return nullopt.
            if (column != HistWhen)
                return std::nullopt;
            return TimeKey(m_changes[static_cast<std::size_t>(row)].at);
        });
    SetUpRecordTable(m_ui->recordTable, m_model, {24, 20, 30, 22, 40}, HistWhen, Qt::DescendingOrder);
}

void CHistoryDlg::SetExports(std::vector<store::ExportLogRow> rows) {
    m_exports = std::move(rows);
    m_changes.clear();
    setWindowTitle(QStringLiteral("Export Log"));
    m_fileName = QStringLiteral("Export Log.csv");
    m_csv = [this](const std::vector<int>& order) { return ExportLogCsv(m_exports, order); };
    m_ui->captionLabel->setText(QStringLiteral("%1, newest first.")
                                    .arg(Count(m_exports.size(), "subject export", "subject exports")));
    delete m_model;
    m_model = new RecordTableModel(LogColumnCount, ExportLogHeader, this);
    m_model->SetRows(
        static_cast<int>(m_exports.size()),
        [this](int row, int column) {
            return ExportLogCell(m_exports[static_cast<std::size_t>(row)], column);
        },
        [this](int row, int column) -> std::optional<double> {
            const store::ExportLogRow& e = m_exports[static_cast<std::size_t>(row)];
            // These three columns sort by value: compared as text, "1000" would come before "812".
            switch (column) {
            case LogWhen:
                return TimeKey(e.at);
            case LogCostCenter:
                return static_cast<double>(e.costCenter);
            case LogSubjects:
                return e.subjects;
            default:
                return std::nullopt;
            }
        });
    SetUpRecordTable(m_ui->recordTable, m_model, {24, 20, 12, 30, 14, 10}, LogWhen, Qt::DescendingOrder);
}

QString CHistoryDlg::Csv() const {
    // Before SetChanges or SetExports has run there is no model, and the text is empty.
    return m_model && m_csv ? m_csv(m_model->Order()) : QString();
}

void CHistoryDlg::OnExport() {
    SaveRecordCsv(m_fileName, Csv());
}

} // namespace novarel
