#include "RecordTable.h"

#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "platform/SaveFile.h"

#include <QHeaderView>
#include <QSaveFile>
#include <QTableView>
#include <algorithm>
#include <numeric>

namespace novarel {

RecordTableModel::RecordTableModel(int columns, std::function<QString(int)> header, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns), m_header(std::move(header)) {}

void RecordTableModel::SetRows(int count, Cell cell, Number number) {
    beginResetModel();
    m_cell = std::move(cell);
    m_number = std::move(number);
    m_order.resize(static_cast<std::size_t>(std::max(count, 0)));
    std::iota(m_order.begin(), m_order.end(), 0);
    endResetModel();
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_cell || index.row() >= rowCount())
        return {};
    const int row = RowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // a long value shows whole when the pointer rests on it
        return m_cell(row, index.column());
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return m_header(section);
}

void RecordTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= m_columns || !m_cell)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    for (const QModelIndex& index : before)
        rowsBefore.push_back(RowAt(index.row()));
    // Each row's key once, not once per comparison.
    const std::size_t count = m_order.size();
    std::vector<double> numbers;
    std::vector<QString> texts;
    bool numeric = count > 0 && m_number && m_number(m_order.front(), column).has_value();
    if (numeric) {
        numbers.resize(count);
        for (std::size_t i = 0; i < count && numeric; ++i) {
            const std::optional<double> number = m_number(static_cast<int>(i), column);
            numeric = number.has_value();
            numbers[i] = number.value_or(0);
        }
    }
    if (!numeric) {
        texts.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            texts[i] = m_cell(static_cast<int>(i), column);
    }
    const auto less = [&](int a, int b) {
        if (numeric)
            return numbers[static_cast<std::size_t>(a)] < numbers[static_cast<std::size_t>(b)];
        return texts[static_cast<std::size_t>(a)].compare(texts[static_cast<std::size_t>(b)],
                                                          Qt::CaseInsensitive) < 0;
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), less);
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return less(b, a); });
    // The selection stays on the rows it was on.
    std::vector<int> lineOf(count);
    for (std::size_t line = 0; line < count; ++line)
        lineOf[static_cast<std::size_t>(m_order[line])] = static_cast<int>(line);
    QModelIndexList after;
    for (std::size_t i = 0; i < static_cast<std::size_t>(before.size()); ++i)
        after << index(lineOf[static_cast<std::size_t>(rowsBefore[i])], before[static_cast<int>(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SetUpRecordTable(QTableView* table, RecordTableModel* model, const std::vector<int>& widths, int column,
                      Qt::SortOrder order) {
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setAlternatingRowColors(true);
    // One line per row at a fixed height: tens of thousands of rows are laid out without measuring
    // any of them.
    QHeaderView* rows = table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(table->fontMetrics().height() + 6);
    QHeaderView* columns = table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    // Each column as wide as its header and the first rows need (measured on a few hundred rows, not
    // all of them), up to its most; the last one takes the rest.
    columns->setResizeContentsPrecision(200);
    const int character = table->fontMetrics().averageCharWidth();
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int column = static_cast<int>(i);
        table->resizeColumnToContents(column);
        table->setColumnWidth(column, std::min(table->columnWidth(column), widths[i] * character + 12));
    }
    // The rows come sorted so: the indicator says it, and sorting by it again changes nothing.
    columns->setSortIndicator(column, order);
    table->setSortingEnabled(true);
}

bool SaveRecordCsv(const QString& name, const QString& text) {
    platform::SaveFileRequest request;
    request.filter = QStringLiteral("Comma Delimited Files (*.csv)|*.csv|All Files (*.*)|*.*||");
    request.defaultExt = QStringLiteral("csv");
    request.proposedName = name;
    const QString path = platform::GetSaveFileName(request);
    if (path.isEmpty())
        return false;
    // The rows name people and what they did: the file is this account's only, as the subject export.
    QSaveFile file(path);
    if (!platform::OpenPrivate(file) || file.write(text.toUtf8()) < 0 || !platform::CommitSaveFile(file)) {
        platform::MessageBox(QStringLiteral("Error: Can't write output file."));
        return false;
    }
    return true;
}

} // namespace novarel
