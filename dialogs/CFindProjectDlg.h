// Find Project: a cost center or an IRB identification number. OK closes it; Escape and the close
// box cancel it.
#pragma once

#include "platform/DataExchange.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CFindProjectDlg;
}

namespace novarel {

class CFindProjectDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    explicit CFindProjectDlg(QWidget* parent = nullptr);
    ~CFindProjectDlg() override;

    // What the fields show when the dialog opens; after OK, the texts as typed.
    void SetCostCenter(const QString& text) { m_costCenter = text; }
    void SetIrbIdNo(const QString& text) { m_irbIdNo = text; }
    const QString& CostCenter() const { return m_costCenter; }
    const QString& IrbIdNo() const { return m_irbIdNo; }

    void DoDataExchange(platform::CDataExchange* pDX) override;
    // Reads the fields and closes with OK.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    std::unique_ptr<Ui::CFindProjectDlg> m_ui;
    QString m_costCenter;
    QString m_irbIdNo;
};

} // namespace novarel
