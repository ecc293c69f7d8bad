// Percent Effort: one current effort row of a person, added (a cost center chosen from the active
// projects or typed) or edited (its project fixed). OK writes the row and closes only when the
// write succeeded.
#pragma once

#include "platform/DataExchange.h"

#include <QDialog>
#include <cstdint>
#include <memory>

class MyADO;

namespace Ui {
class CPercentEffortDlg;
}

namespace novarel {

class CPercentEffortDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    enum Mode { ModeEdit = 0, ModeAdd = 1 };

    explicit CPercentEffortDlg(QWidget* parent = nullptr);
    ~CPercentEffortDlg() override;

    // Set by the opener before the dialog is shown. The session reads the cost centers and writes.
    void SetSession(MyADO* ado) { m_ado = ado; }
    void SetMode(int mode) { m_mode = mode; }
    void SetEffortId(std::int32_t peId) { m_peId = peId; }
    void SetPersId(std::int32_t persId) { m_persId = persId; }
    void SetLastName(const QString& lastName) { m_lastName = lastName; }
    void SetProjectId(std::int32_t projectId) { m_projectId = projectId; }
    void SetGrantId(std::int32_t grantId) { m_grantId = grantId; }
    void SetCostCenter(const QString& costCenter) { m_costCenter = costCenter; }
    void SetPosition(const QString& position) { m_position = position; }
    void SetStart(const QString& start) { m_start = start; }
    void SetTime(const QString& time) { m_time = time; }

    int Mode() const { return m_mode; }
    std::int32_t EffortId() const { return m_peId; }
    std::int32_t PersId() const { return m_persId; }
    std::int32_t ProjectId() const { return m_projectId; }
    std::int32_t GrantId() const { return m_grantId; }
    const QString& CostCenter() const { return m_costCenter; }
    const QString& Position() const { return m_position; }
    const QString& Start() const { return m_start; }
    const QString& Time() const { return m_time; }
    // Set while the cost center typed in the box has not been looked up.
    bool Edited() const { return m_edited; }

    // The mode's cost-center control, the active projects' cost centers, the members shown.
    void OnInitDialog();
    // Looks the cost center up: found, its project and grant become the row's; not found, "Project
    // Not Found!" and the ids stay. The text is read as a number; a chosen entry gives its exact
    // cost center.
    void LookUpCostCenter(const QString& text);
    void LookUpCostCenter(float costCenter);
    // Checks, writes, and closes after a successful write.
    void OnOK();
    void accept() override { OnOK(); }

    void DoDataExchange(platform::CDataExchange* pDX) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    std::unique_ptr<Ui::CPercentEffortDlg> m_ui;
    MyADO* m_ado = nullptr;
    int m_mode = ModeAdd;
    std::int32_t m_peId = -1;
    std::int32_t m_persId = -1;
    QString m_lastName;
    std::int32_t m_projectId = -1;
    std::int32_t m_grantId = -1;
    bool m_edited = false;
    // Whether the ids are those of the project the cost center names: an edited row's are; a new
    // row's once a look-up found its cost center.
    bool m_costCenterFound = false;

    QString m_costCenter;
    QString m_position;
    QString m_start;
    QString m_time;
    QString m_costCenterShown;
};

} // namespace novarel
