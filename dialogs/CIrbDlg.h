// One approval of the IRB register, new or existing, linked to a project by its cost center. OK
// checks the three fields an approval needs and writes it through the session it was handed.
#pragma once

#include "platform/DataExchange.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

class MyADO;

namespace Ui {
class CIrbDlg;
}

namespace novarel {

class CIrbDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    // The project id the document's cost-center table gives for a cost center; -1 when none.
    using ProjectIdLookup = std::function<std::int32_t(float costCenter)>;

    explicit CIrbDlg(QWidget* parent = nullptr);
    ~CIrbDlg() override;

    // Set by the opener before the dialog is shown.
    void SetIsEdit(int isEdit) { m_isEdit = isEdit; }
    void SetSession(MyADO* ado) { m_ado = ado; }
    void SetProjectIdLookup(ProjectIdLookup lookup) { m_lookup = std::move(lookup); }
    void SetCostCenter(const QString& text) { m_costCenter = text; }
    void SetAssurance(const QString& assurance) { m_assurance = assurance; }
    void SetIrbIdNo(const QString& idNo) { m_irbIdNo = idNo; }
    void SetApprovalDate(const QString& date) { m_approvalDate = date; }
    void SetPiName(const QString& name) { m_piName = name; }
    void SetReview(const QString& review) { m_review = review; }

    const QString& CostCenter() const { return m_costCenter; }
    const QString& Assurance() const { return m_assurance; }
    const QString& IrbIdNo() const { return m_irbIdNo; }
    const QString& ApprovalDate() const { return m_approvalDate; }
    const QString& PiName() const { return m_piName; }
    const QString& Review() const { return m_review; }
    // The project id of the last write: from the cost center, -1 when it names no project.
    std::int32_t ProjectId() const { return m_projectId; }

    void OnInitDialog();
    // Validates, writes (a new approval or the changed one), tidies the protocol's repeats, closes.
    // A write the database refused leaves the dialog open with what the user typed.
    void OnOK();
    void DoDataExchange(platform::CDataExchange* pDX) override;

protected:
    void showEvent(QShowEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    std::unique_ptr<Ui::CIrbDlg> m_ui;
    int m_isEdit = 0;
    MyADO* m_ado = nullptr;
    ProjectIdLookup m_lookup;
    QString m_costCenter;
    QString m_assurance = QStringLiteral("FWA 2958");
    QString m_irbIdNo;
    QString m_approvalDate;
    QString m_piName;
    QString m_review;
    std::int32_t m_projectId = -1;
};

} // namespace novarel
