// The IRB register: IRB approvals of every project, searched by approval date or by assurance,
// with the record dialog for a new, a chosen or a looked-up approval. A click on a row loads that
// row's project while the register stays open.
#pragma once

#include "CIrbDlg.h"
#include "platform/DataExchange.h"

#include <QDialog>
#include <functional>
#include <memory>

class MyADO;
class QTreeWidget;

namespace Ui {
class CIrbListDlg;
}

namespace novarel {

class CIrbListDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    enum Filter { FilterApprovalDate = 0, FilterAssurance = 1 };
    // The list's columns.
    enum Column { ColAssurance, ColCostCenter, ColIdNo, ColApprovalDate, ColPiName, ColReview };
    // Loads the project of a cost center into the main window.
    using ProjectLoader = std::function<void(float costCenter)>;

    explicit CIrbListDlg(QWidget* parent = nullptr);
    ~CIrbListDlg() override;

    // Set by the opener before the dialog is shown.
    void SetSession(MyADO* ado) { m_ado = ado; }
    void SetProjectIdLookup(CIrbDlg::ProjectIdLookup lookup) { m_lookup = std::move(lookup); }
    void SetProjectLoader(ProjectLoader loader) { m_loadProject = std::move(loader); }
    void SetFilter(int index) { m_filter = index; }
    void SetValue(const QString& value) { m_value = value; }
    void SetIrbIdNo(const QString& idNo) { m_irbIdNo = idNo; }

    int Filter() const { return m_filter; }
    const QString& Value() const { return m_value; }
    QTreeWidget* List() const;
    // The row last selected; -1 when none has been since the list was filled.
    int SelectionMark() const { return m_mark; }

    // Columns, full-row selection, and the first search.
    void OnInitDialog();
    // Fills the list from the database with the filter and value as the members hold them.
    void Search();
    void OnSearch();
    void OnAdd();
    void OnEdit();
    void OnLoad();
    // Loads the project of the marked row; the register stays open.
    void OnListClick();
    void DoDataExchange(platform::CDataExchange* pDX) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    // Opens the record dialog with the values given; its result does not matter to the register.
    void OpenRecord(int isEdit, const QString& costCenter, const QString& assurance, const QString& idNo,
                    const QString& date, const QString& piName, const QString& review);

    std::unique_ptr<Ui::CIrbListDlg> m_ui;
    MyADO* m_ado = nullptr;
    CIrbDlg::ProjectIdLookup m_lookup;
    ProjectLoader m_loadProject;
    QString m_irbIdNo;
    int m_filter = -1;
    QString m_value;
    int m_mark = -1;
    bool m_listReady = false;
    bool m_afterDoubleClick = false;
};

} // namespace novarel
