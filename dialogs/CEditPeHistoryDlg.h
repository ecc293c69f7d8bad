// Edit PE History: the percent and the two dates of one row of a person's effort history, as
// plain texts. The caller writes them.
#pragma once

#include "platform/DataExchange.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CEditPeHistoryDlg;
}

namespace novarel {

class CEditPeHistoryDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    explicit CEditPeHistoryDlg(QWidget* parent = nullptr);
    ~CEditPeHistoryDlg() override;

    // What the fields show when the dialog opens; after OK, the texts as typed.
    void SetPercent(const QString& percent) { m_percent = percent; }
    void SetStart(const QString& start) { m_start = start; }
    void SetFinish(const QString& finish) { m_finish = finish; }
    const QString& Percent() const { return m_percent; }
    const QString& Start() const { return m_start; }
    const QString& Finish() const { return m_finish; }

    void DoDataExchange(platform::CDataExchange* pDX) override;
    // Reads the fields and closes with OK.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    std::unique_ptr<Ui::CEditPeHistoryDlg> m_ui;
    QString m_percent;
    QString m_start;
    QString m_finish;
};

} // namespace novarel
