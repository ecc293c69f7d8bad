// The main window: menus, toolbar, status bar, and the three regions (project tree; the tab window
// with the project and compliance forms above the personnel pane).
#pragma once

#include "CViewListPers.h"

#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QSplitter;
class QToolBar;

namespace novarel {

class CDoc;
class CViewFormStudy;
class CViewTreeProject;
class CViewFormCompliance;
class CViewComplianceWatch;

namespace platform {
class CTabWindow;
}

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Command ids, as the menus, toolbar and keys name them.
    enum Command {
        ID_FILE_NEW = 57600,
        ID_NEW_GRANT = 32771,
        ID_NEW_PERSON = 32772,
        ID_FILE_SAVE = 57603,
        ID_FILE_PRINT = 57607,
        ID_FILE_PRINT_PREVIEW = 57609,
        ID_FILE_PRINT_SETUP = 57606,
        ID_APP_EXIT = 57665,
        ID_IRB = 32777,
        ID_DELETE_PROJECT = 32779,
        ID_OTHER_SUPPORT = 32778,
        ID_ACCESS_REPORTS = 32780,
        ID_REFRESH = 32774,
        ID_RELEASE_SUBJECTS = 32775,
        ID_VIEW_TOOLBAR = 59392,
        ID_VIEW_STATUS_BAR = 59393,
        ID_APP_ABOUT = 57664,
        ID_NEXT_PANE = 57680,
        ID_PREV_PANE = 57681,
        ID_VIEW_COMPLIANCE_WATCH = 32790,
        ID_HELP_ICON_LEGEND = 32791,
        ID_EXPORT_LOG = 32792,
    };

    CMainFrame(CDoc* doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QAction* Action(Command id) const;
    // Gives a command its handler and enables it; a command without one stays disabled.
    void Bind(Command id, std::function<void()> handler);
    QToolBar* ToolBar() const { return m_toolBar; }
    CViewTreeProject* Tree() const { return m_tree; }
    CViewFormStudy* ProjectForm() const { return m_projectForm; }
    platform::CTabWindow* TabWindow() const { return m_tabs; }
    CViewListPers* PersonnelPane() const { return m_personnel; }
    CViewFormCompliance* ComplianceForm() const { return m_compliance; }
    QSplitter* RootSplitter() const { return m_root; }
    QSplitter* RightSplitter() const { return m_right; }
    QLabel* IndicatorLabel(int index) const { return m_indicators[index]; }
    CViewComplianceWatch* Watch() const { return m_watch; }
    QDockWidget* WatchDock() const { return m_watchDock; }
    QPushButton* WatchSummary() const { return m_watchSummary; }
    QLineEdit* TreeFilter() const { return m_treeFilter; }
    // Shows the compliance watch pane and brings it to the front.
    void ShowWatch();

    // The window's size and its panes' sizes as the person left them (kept in the settings when
    // the window closes). False at first start: the window then takes the screen, and the tree
    // pane is sized to its projects once the first build is done.
    bool RestoreLayout();
    void SaveLayout() const;
    // The width the tree pane needs to show every project's text whole.
    int TreePaneWidthNeeded() const;

    // How often the tree build's progress is repainted at most, in milliseconds (0: at every report).
    void SetProgressInterval(int milliseconds) { m_progressInterval = milliseconds; }
    // The clock that interval is measured on, in milliseconds (steady; tests give their own).
    void SetProgressClock(std::function<qint64()> clock) { m_progressClock = std::move(clock); }

    // A call has waited that long for the database server: past a moment the status bar says so and
    // the cursor shows it, until the calls stop waiting.
    void ShowWaiting(std::chrono::milliseconds waited);

    // The commands that depend on what the database keeps (the Export Log): enabled where it keeps
    // it for this login, else disabled with a tooltip that says why. Asked after each tree build.
    void UpdateDatabaseCommands();
    // The History window of the current project.
    void OnProjectHistory();

    // Moves the focus to the next (or previous) of the three panes.
    void OnNextPane(int step);
    void OnFilePrintSetup();
    void UpdateCaption();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateClientArea();
    void OnBuildProgress(int projects, const QString& status);
    void ShowBuildProgress(int projects);
    void OnBuildFinished(int projects);
    void UpdateIndicators(quint32 nativeModifiers);
    void CreateWatch();
    QWidget* CreateTreePane();
    void OnWatchProject(float costCenter);
    void FitTreePane();

    CDoc* m_doc;
    std::map<int, QAction*> m_actions;
    QToolBar* m_toolBar = nullptr;
    QSplitter* m_root = nullptr;
    QWidget* m_treePane = nullptr;
    bool m_layoutRestored = false;
    bool m_treePaneFitted = false;
    QSplitter* m_right = nullptr;
    CViewTreeProject* m_tree = nullptr;
    platform::CTabWindow* m_tabs = nullptr;
    CViewListPers* m_personnel = nullptr;
    CViewFormCompliance* m_compliance = nullptr;
    QLabel* m_indicators[3] = {};
    CViewFormStudy* m_projectForm = nullptr;
    QProgressBar* m_progress = nullptr;
    int m_projectsPlaced = 0;
    QString m_progressStatus;
    std::function<qint64()> m_progressClock;
    bool m_waitShown = false;
    qint64 m_lastWait = 0;                   // on the progress clock
    QTimer* m_waitEnd = nullptr;             // looks whether the calls still wait
    std::optional<qint64> m_progressShownAt; // when the progress was last repainted, in this build
    int m_progressInterval = 100;
    QSet<QObject*> m_noTipButtons;
    CViewComplianceWatch* m_watch = nullptr;
    QDockWidget* m_watchDock = nullptr;
    QPushButton* m_watchSummary = nullptr;
    QLineEdit* m_treeFilter = nullptr;
};

} // namespace novarel
