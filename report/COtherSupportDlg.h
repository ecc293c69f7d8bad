// Generate Other Support Report: the researcher and the kinds of project to report; OK asks for
// the report file, gathers the entries and writes the report.
#pragma once

#include "SupportEntry.h"
#include "platform/DataExchange.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSaveFile;

namespace Ui {
class COtherSupportDlg;
}

namespace novarel {

class COtherSupportDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    // Gathers the entries of the researcher as typed or chosen; the caller finds the person. None
    // when a database call failed on the way.
    using Gatherer = std::function<std::optional<std::vector<SupportEntry>>(const QString& researcher,
                                                                            const SupportChoice&)>;

    // Reads each current and pending project's own record for the current layout; none when a call
    // failed.
    using DetailsReader = std::function<std::optional<std::map<std::int32_t, report::SupportDetails>>(
        const std::vector<SupportEntry>&)>;
    // The continuation page of the PHS 398/2590 forms (rich text from the template), or the layout
    // sponsors ask for today (PDF or rich text, by the file type chosen).
    enum Layout { ContinuationPage = 0, CurrentLayout = 1 };

    explicit COtherSupportDlg(QWidget* parent = nullptr);
    ~COtherSupportDlg() override;

    // The full names the researcher box offers; the box sorts them.
    void SetResearchers(const QStringList& names);
    void SetGatherer(Gatherer gatherer) { m_gather = std::move(gatherer); }
    void SetDetailsReader(DetailsReader reader) { m_details = std::move(reader); }
    void SetLayout(Layout layout) { m_layout = layout; }
    Layout ChosenLayout() const { return m_layout; }
    // The current layout's place of performance.
    void SetPlace(const QString& place) { m_place = place; }
    const QString& Place() const { return m_place; }

    // After OK: the researcher (in upper case once the report is written), the kinds chosen, the
    // entries written and the report file.
    const QString& Researcher() const { return m_researcher; }
    SupportChoice Choice() const;
    const std::vector<SupportEntry>& Entries() const { return m_entries; }
    const QString& ReportPath() const { return m_reportPath; }

    // Shows the members in the controls. Runs each time the dialog is shown.
    void OnInitDialog();
    // Checks the researcher, asks for the file, writes the report and closes.
    void OnOK();

    void DoDataExchange(platform::CDataExchange* pDX) override;

protected:
    void showEvent(QShowEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    // The current layout, once the file is open: gathers, builds, writes and closes.
    void WriteCurrentLayout(QSaveFile& file, const QString& path);

    std::unique_ptr<Ui::COtherSupportDlg> m_ui;
    QString m_researcher;
    int m_active = 1;
    int m_pending = 1;
    int m_closed = 0;
    int m_closedNotFunded = 0;
    int m_clinical = 0;
    std::vector<SupportEntry> m_entries;
    Gatherer m_gather;
    DetailsReader m_details;
    Layout m_layout = ContinuationPage;
    QString m_place;
    QString m_reportPath;
};

} // namespace novarel
