// The read-only, sortable table of the History and Export Log windows: rows whose cells are made
// when they are shown (a history may hold tens of thousands of rows, of which a window shows a few
// dozen), sorted by any column on a click of its header, and written as comma-separated text in
// the order shown.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QTableView;

namespace novarel {

class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The text of a cell of row `row` (an index into the caller's rows), and the number a column
    // sorts by where it is no text (a time, a count); nullopt: by the text.
    using Cell = std::function<QString(int row, int column)>;
    using Number = std::function<std::optional<double>(int row, int column)>;

    RecordTableModel(int columns, std::function<QString(int column)> header, QObject* parent = nullptr);

    // `count` rows, shown in their own order until a column is sorted.
    void SetRows(int count, Cell cell, Number number = {});
    // The caller's row shown on line `line`; the lines in the order shown.
    int RowAt(int line) const { return m_order[static_cast<std::size_t>(line)]; }
    const std::vector<int>& Order() const { return m_order; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Stable: rows that sort alike keep the order they had.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    int m_columns;
    std::function<QString(int)> m_header;
    Cell m_cell;
    Number m_number;
    std::vector<int> m_order;
};

// Sets the table up for the model: whole rows selected, one line per row of fixed height, each
// column as wide as its first rows need but at most `widths` characters (the last one stretches),
// sorting on, shown as `column` sorted `order` (the order the rows come in).
void SetUpRecordTable(QTableView* table, RecordTableModel* model, const std::vector<int>& widths, int column,
                      Qt::SortOrder order);

// Asks for a file (proposing `name`) and writes `text` into it, readable by this account only;
// says so when it cannot. False when nothing was written (also when the person cancelled).
bool SaveRecordCsv(const QString& name, const QString& text);

} // namespace novarel
