// Percent Effort History: a person's ended effort rows, each of which can be corrected (Edit PE
// History) or deleted. Both take effect at once; there is no question before a delete.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

class MyADO;
class QTreeWidget;

namespace Ui {
class CPeHistoryDlg;
}

namespace novarel {

class CPeHistoryDlg : public QDialog {
    Q_OBJECT
public:
    // The list's columns; the id column is hidden.
    enum Column { ColCostCenter, ColPosition, ColPercent, ColStart, ColPeId, ColFinish };

    explicit CPeHistoryDlg(QWidget* parent = nullptr);
    ~CPeHistoryDlg() override;

    // Set by the opener before the dialog is shown. The session reads and changes the history.
    void SetSession(MyADO* ado) { m_ado = ado; }
    // -1: no person, an empty list.
    void SetPersId(std::int32_t persId) { m_persId = persId; }
    // "first last", for the caption.
    void SetPersonName(const QString& name) { m_name = name; }

    QTreeWidget* List() const;

    // The columns, then the history.
    void OnInitDialog();
    // Fills the list with the person's history and names the person in the caption.
    void LoadHistory();
    // Deletes the selected row, then reads the history again; without a selection nothing happens.
    void OnDelete();
    // Opens Edit PE History on the selected row and writes what it gives on OK; reads the history
    // again either way. Without a selection nothing happens.
    void OnEdit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::CPeHistoryDlg> m_ui;
    MyADO* m_ado = nullptr;
    std::int32_t m_persId = -1;
    QString m_name;
};

} // namespace novarel
