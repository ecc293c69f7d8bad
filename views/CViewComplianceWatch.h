// The compliance watch pane: the approvals and trainings of the whole institution that have lapsed
// or lapse within a number of days, most urgent first.
#pragma once

#include "document/ComplianceWatch.h"
#include "document/EffortCommitment.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTableView;
class QPushButton;

namespace novarel {

class CDoc;
class WatchApprovalModel;
class WatchTrainingModel;
class WatchEffortModel;

class CViewComplianceWatch : public QWidget {
    Q_OBJECT
public:
    explicit CViewComplianceWatch(CDoc* doc, QWidget* parent = nullptr);
    ~CViewComplianceWatch() override;

    // Works the watch out again now (normally a change is taken up once control returns to the
    // event loop, so that a burst of changes costs one pass).
    void Recompute();
    void ScheduleRecompute() {
        if (!m_held)
            m_pending.start();
    }
    // The Effort tab alone, after a change of people's efforts or of its own options.
    void RecomputeEfforts();
    void ScheduleEffortRecompute() {
        if (!m_held)
            m_pendingEfforts.start();
    }
    // A change waits to be taken up.
    bool RecomputePending() const { return m_pending.isActive() || m_pendingEfforts.isActive(); }
    // While held (the tree being built), changes wait; the release does not recompute by itself.
    void Hold(bool held) {
        m_held = held;
        if (held) {
            m_pending.stop();
            m_pendingEfforts.stop();
        }
    }

    // Reads every person's efforts again, a slice at a time between other events (after each
    // tree build); the Effort tab follows once all are read.
    void StartEffortRead();
    bool EffortReadPending() const { return m_effortRead.isActive(); }

    int Days() const;
    void SetDays(int days);
    // The Effort tab: people over this percent, counting pending projects or not.
    int EffortThreshold() const;
    void SetEffortThreshold(int percent);
    bool EffortWithPending() const;
    void SetEffortWithPending(bool withPending);
    const std::vector<WatchEffort>& Efforts() const { return m_efforts; }
    const WatchList& List() const { return m_list; }
    const WatchCounts& Counts() const { return m_counts; }
    QString SummaryText() const;

    // Asks for a file and writes the table shown (approvals or training) to it.
    void ExportShown();

signals:
    // Counts over every status and both kinds of approval, for the status bar.
    void SummaryChanged(const QString& text);
    void ProjectActivated(float costCenter);
    void PersonActivated(const QString& fullName);

private:
    WatchOptions Options() const;
    EffortWatchOptions EffortOptions() const;
    void ContinueEffortRead();
    void ShowEffortTabText();

    CDoc* m_doc;
    QSpinBox* m_days = nullptr;
    QComboBox* m_status = nullptr;
    QComboBox* m_type = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableView* m_approvalView = nullptr;
    QTableView* m_trainingView = nullptr;
    QPushButton* m_export = nullptr;
    QTableView* m_effortView = nullptr;
    QSpinBox* m_threshold = nullptr;
    QCheckBox* m_withPending = nullptr;
    QLabel* m_effortState = nullptr;
    WatchApprovalModel* m_approvals = nullptr;
    WatchTrainingModel* m_training = nullptr;
    WatchEffortModel* m_effortModel = nullptr;
    WatchList m_list;
    std::vector<WatchEffort> m_efforts;
    QTimer m_effortRead;
    WatchCounts m_counts;
    QTimer m_pending;
    QTimer m_pendingEfforts;
    bool m_held = false;
};

} // namespace novarel
