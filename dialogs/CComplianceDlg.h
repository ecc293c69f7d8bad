// The approval dialog of the compliance form: one IRB or IACUC approval, new or edited. Its OK
// writes the approval through the writer its caller hands it.
#pragma once

#include "document/ComplianceStore.h"
#include "platform/DataExchange.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;

namespace Ui {
class CComplianceDlg;
}

namespace novarel {

class CComplianceDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    // Writes the approval (new when the flag is set); true when the write ran.
    using Writer = std::function<bool(const store::ApprovalWrite& approval, bool isNew)>;

    explicit CComplianceDlg(QWidget* parent = nullptr);
    ~CComplianceDlg() override;

    // Set before the dialog is shown.
    void SetIsNew(int isNew) { m_isNew = isNew; }
    void SetType(int type) { m_type = type; }
    void SetProjectId(std::int32_t projectId) { m_projectId = projectId; }
    void SetAssurance(const QString& assurance) { m_assurance = assurance; }
    void SetIdNo(const QString& idNo) { m_idNo = idNo; }
    void SetApprovalDate(const QString& date) { m_approvalDate = date; }
    void SetName(const QString& name) { m_name = name; }
    void SetReview(const QString& review) { m_review = review; }
    // The full names the Name list offers (the document's person table).
    void SetPersonNames(const QStringList& names) { m_personNames = names; }
    void SetWriter(Writer writer) { m_writer = std::move(writer); }

    // After OK: the values written.
    const QString& IdNo() const { return m_idNo; }
    const QString& ApprovalDate() const { return m_approvalDate; }
    const QString& Name() const { return m_name; }
    const QString& Review() const { return m_review; }

    // Shows the members; an edited approval keeps its protocol number.
    void OnInitDialog();
    // Reads the fields (an invalid date keeps the dialog open and writes nothing), closes, writes.
    void OnOK();
    void DoDataExchange(platform::CDataExchange* pDX) override;

    // Refills the Name list from the person table, keeping the text the user typed.
    static void FillPersonCombo(QComboBox* combo, const QStringList& names);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    std::unique_ptr<Ui::CComplianceDlg> m_ui;
    int m_isNew = 1;
    int m_type = 0;
    std::int32_t m_projectId = -1;
    QString m_assurance;
    QString m_idNo;
    QString m_approvalDate;
    QString m_name;
    QString m_review;
    QStringList m_personNames;
    Writer m_writer;
};

} // namespace novarel
