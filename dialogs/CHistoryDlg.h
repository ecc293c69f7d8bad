// The History window, and the Export Log shown in it: the recorded changes of a project or a
// person, newest first, each with who made it and when, the field and its old and new value; or
// the subject exports, each with who made it, when, the project, the release, the number of
// subjects and the file. Read-only; a click on a column's header sorts by it; Export writes the
// rows as shown to a comma-separated file.
#pragma once

#include "document/HistoryStore.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace Ui {
class CHistoryDlg;
}

namespace novarel {

class RecordTableModel;

class CHistoryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CHistoryDlg(QWidget* parent = nullptr);
    ~CHistoryDlg() override;

    // The changes of `subject` ("Project 812", "Smith, Anna"), newest first as read. `note`, when
    // given, is a line under the count (that edits not yet saved are not in it).
    void SetChanges(const QString& subject, std::vector<store::ChangeRow> rows, const QString& note = {});
    // The export log, newest first as read.
    void SetExports(std::vector<store::ExportLogRow> rows);

    QTableView* Table() const;
    RecordTableModel* Model() const { return m_model; }
    QLabel* Caption() const;
    QPushButton* ExportButton() const;
    // The rows as shown, as comma-separated text.
    QString Csv() const;
    // Asks for a file and writes Csv() into it.
    void OnExport();

private:
    std::unique_ptr<Ui::CHistoryDlg> m_ui;
    RecordTableModel* m_model = nullptr;
    std::vector<store::ChangeRow> m_changes;
    std::vector<store::ExportLogRow> m_exports;
    QString m_fileName; // proposed for Export
    std::function<QString(const std::vector<int>& order)> m_csv;
};

} // namespace novarel
