/*
 * Builds the main window around one CDoc and routes commands, build progress and database waits
 * through it. Commands are actions kept in a map by id; the constructor creates them first because
 * the menus, toolbar, status bar and watch look them up there. The tree, the tabbed forms and the
 * personnel list are views of the document, and their signals open dialogs or load projects. A
 * tree build reports to the status bar, and its end fits the tree pane, refreshes the export
 * command and releases the watch. Closing lets the document save, then stores the layout that
 * RestoreLayout reads.
 */
#include "CMainFrame.h"

#include "CIconLegendDlg.h"
#include "CViewComplianceWatch.h"
#include "CViewFormCompliance.h"
#include "CViewFormStudy.h"
#include "CViewTreeProject.h"
#include "dialogs/EditConflict.h"
#include "dialogs/FindProject.h"
#include "dialogs/History.h"
#include "dialogs/IrbRegister.h"
#include "dialogs/LoadProject.h"
#include "dialogs/ReleaseSubjects.h"
#include "dialogs/Staff.h"
#include "document/CDoc.h"
#include "document/ComplianceWatch.h"
#include "platform/DialogRunner.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "report/OtherSupport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <chrono>

namespace novarel {
namespace {
// Takes the bare file name of a compiled-in resource: "tb_save" becomes ":/icons/tb_save.png".
QIcon Icon(const char* name) {
    return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
}

// X11 modifier state bits carried by key events.
constexpr quint32 kLockMask = 0x02;
// X11 fixes the bit for Caps Lock alone. Num Lock and Scroll Lock sit on whichever modifier the
// keyboard map gives them; these values expect Mod2 and Mod5.
constexpr quint32 kNumLockMask = 0x10;
constexpr quint32 kScrollLockMask = 0x80;

// Where the window keeps its layout between runs.
constexpr const char* kLayoutSection = "Window";
// Renaming this key or the tree splitter's makes a stored layout count as none, since
// RestoreLayout needs both values.
constexpr const char* kGeometryKey = "Geometry";
constexpr const char* kTreeSplitterKey = "TreeSplitter";
constexpr const char* kFormSplitterKey = "FormSplitter";
} // namespace

// The order of the Create calls matters. Actions come before everything that shows them, and
// CreateWatch comes last because it connects the tree from CreateClientArea with the summary
// button from CreateStatusBar.
CMainFrame::CMainFrame(CDoc* doc, QWidget* parent) : QMainWindow(parent), m_doc(doc) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowIcon(Icon("novarel"));
    // A steady clock in milliseconds, so a change of the system time cannot stall the progress
    // display or end a wait early. It is held as a function and read through m_progressClock
    // wherever this class measures time.
    m_progressClock = [] {
        using namespace std::chrono;
        return static_cast<qint64>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    AskDocumentConflicts(*m_doc, this);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateClientArea();
    CreateWatch();
    connect(m_doc, &platform::CDocument::TitleChanged, this, &CMainFrame::UpdateCaption);
    // Within a status node: the projects placed before it plus those of the node so far.
    connect(m_doc, &CDoc::FillProgress, this,
            [this](int done, int) { ShowBuildProgress(m_projectsPlaced + done); });
    // Installed on the application, not on this window, so that keys pressed in dialogs and child
    // widgets update the lock indicators too.
    qApp->installEventFilter(this);
    UpdateCaption();
    UpdateDatabaseCommands();
}

CMainFrame::~CMainFrame() {
    // Done before the members and child widgets are destroyed, so that events sent during the
    // teardown do not reach the filter.
    qApp->removeEventFilter(this);
}

// Gives null for an id that has no entry in CreateActions. The callers in this class use the
// result unchecked, so a new command needs its entry there before it is bound or placed in a menu.
QAction* CMainFrame::Action(Command id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateActions() {
    struct Def {
        Command id;
        const char* text;
        const char* prompt;
        const char* tip; // toolbar tooltip; nullptr: none
        const char* icon;
        QKeySequence keys;
    };
    const Def defs[] = {
        {ID_FILE_NEW, "&New Project", "Create a new projcet", "New Project", "tb_new_project",
         QKeySequence(Qt::CTRL | Qt::Key_N)},
        // The menu shows Ctrl+G, but no key is bound to it.
        {ID_NEW_GRANT, "&New Grant\tCtrl+G", "Create a new grant", " New Grant", "tb_new_grant", {}},
        {ID_NEW_PERSON, "New Person", "Enter a new person into the database.", nullptr, "tb_new_person", {}},
        {ID_FILE_SAVE, "&Save", "Save the active document", "Save", "tb_save",
         QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ID_FILE_PRINT, "&Print...", "Print the active document", "Print", "tb_print",
         QKeySequence(Qt::CTRL | Qt::Key_P)},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Display full pages", nullptr, nullptr, {}},
        {ID_FILE_PRINT_SETUP,
         "P&rint Setup...",
         "Change the printer and printing options",
         nullptr,
         nullptr,
         {}},
        {ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents", nullptr, nullptr, {}},
        {ID_IRB, "IRB", "Add or Edit IRB", "Add or Edit IRB", "tb_irb", {}},
        {ID_DELETE_PROJECT, "Delete Project", "Delete Project", nullptr, nullptr, {}},
        {ID_RELEASE_SUBJECTS, "Release Subject Data", "Release Subject Data", nullptr, nullptr, {}},
        {ID_OTHER_SUPPORT, "Other Support", "", nullptr, nullptr, {}},
        {ID_ACCESS_REPORTS, "Access Reports", "Generate Access Table", nullptr, nullptr, {}},
        {ID_REFRESH, "Refresh", "Refresh the Menu Tree", nullptr, "tb_refresh", {}},
        {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar", nullptr, nullptr, {}},
        {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", nullptr, nullptr, {}},
        {ID_APP_ABOUT,
         "&About Novarel...",
         "Display program information, version number and copyright",
         "About",
         "tb_about",
         {}},
        {ID_NEXT_PANE, "Next Pane", "Switch to the next window pane", nullptr, nullptr,
         QKeySequence(Qt::Key_F6)},
        {ID_PREV_PANE, "Previous Pane", "Switch back to the previous window pane", nullptr, nullptr,
         QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {ID_VIEW_COMPLIANCE_WATCH, "Compliance &Watch",
         "Show the approvals and trainings that have lapsed or lapse soon", "Compliance Watch", "tb_watch",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)},
        {ID_HELP_ICON_LEGEND,
         "Icon &Legend...",
         "Show what the icons of the project tree mean",
         nullptr,
         nullptr,
         {}},
        {ID_EXPORT_LOG, "Export Log", "Show who exported which subjects, and when", nullptr, nullptr, {}},
    };
    for (const Def& d : defs) {
        auto* action = new QAction(QString::fromLatin1(d.text), this);
        action->setObjectName(QStringLiteral("action%1").arg(d.id));
        action->setStatusTip(QString::fromLatin1(d.prompt));
        action->setToolTip(d.tip ? QString::fromLatin1(d.tip) : QString());
        // QAction answers an empty tooltip with its own text, so the missing tip has to be
        // remembered separately. CreateToolBar reads this property to collect the buttons whose
        // tooltips eventFilter swallows.
        action->setProperty("noToolTip", d.tip == nullptr);
        if (d.icon)
            action->setIcon(Icon(d.icon));
        if (!d.keys.isEmpty())
            action->setShortcut(d.keys);
        action->setData(d.id);
        // Nobody handles a command until it is bound; until then it shows disabled.
        action->setEnabled(false);
        m_actions[d.id] = action;
    }
    // Pane switching works from anywhere in the window.
    addAction(Action(ID_NEXT_PANE));
    // Neither action sits in a menu or toolbar, and a shortcut works only while some widget holds
    // its action, so the window holds both.
    addAction(Action(ID_PREV_PANE));

    // Print and Print Preview stay unbound: the document has no printable form.
    Bind(ID_NEW_GRANT, [this] { m_doc->OnNewGrant(); });
    Bind(ID_FILE_SAVE, [this] { m_doc->OnFileSave(); });
    Bind(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    Bind(ID_APP_EXIT, [this] { close(); });
    Bind(ID_DELETE_PROJECT, [this] { m_doc->OnDeleteProject(); });
    Bind(ID_ACCESS_REPORTS, [this] { m_doc->OnAccessReports(); });
    Bind(ID_REFRESH, [this] { m_doc->OnRefresh(); });
    Bind(ID_NEXT_PANE, [this] { OnNextPane(1); });
    Bind(ID_PREV_PANE, [this] { OnNextPane(-1); });
    Bind(ID_OTHER_SUPPORT, [this] { OtherSupport(*m_doc, this); });
    Bind(ID_RELEASE_SUBJECTS, [this] { ReleaseSubjects(*m_doc, this); });
    Bind(ID_IRB, [this] { IrbRegister(*m_doc, this); });
    Bind(ID_NEW_PERSON, [this] { NewPerson(*m_doc, this); });
    // Bind enables this action like the others, but UpdateDatabaseCommands at the end of the
    // constructor decides whether it stays enabled.
    Bind(ID_EXPORT_LOG, [this] { ShowExportLog(m_doc->m_ADO, this); });
    Bind(ID_HELP_ICON_LEGEND, [this] {
        CIconLegendDlg legend(this);
        platform::RunDialog(legend);
    });
}

void CMainFrame::Bind(Command id, std::function<void()> handler) {
    QAction* action = Action(id);
    // Drops whatever was connected to the signal before, so binding an id again replaces its
    // handler instead of running both. For the same reason, binding a command that CreateWatch,
    // CreateToolBar or CreateStatusBar connects directly would cut that connection if it listens
    // to triggered.
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    // The window is the context object, so the connection ends with it and a handler that captured
    // the window cannot outlive it. The checked flag of the signal is dropped; a command that
    // needs it has to connect by itself, as the watch toggle does.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    action->setEnabled(true);
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(Action(ID_FILE_NEW));
    file->addAction(Action(ID_NEW_GRANT));
    file->addAction(Action(ID_NEW_PERSON));
    file->addAction(Action(ID_FILE_SAVE));
    file->addSeparator();
    file->addAction(Action(ID_FILE_PRINT));
    file->addAction(Action(ID_FILE_PRINT_PREVIEW));
    file->addAction(Action(ID_FILE_PRINT_SETUP));
    file->addSeparator();
    file->addAction(Action(ID_APP_EXIT));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addAction(Action(ID_IRB));
    tools->addAction(Action(ID_DELETE_PROJECT));
    tools->addSeparator();
    tools->addAction(Action(ID_RELEASE_SUBJECTS));
    tools->addAction(Action(ID_EXPORT_LOG));
    tools->setToolTipsVisible(true); // a disabled Export Log says why

    QMenu* reports = menuBar()->addMenu(QStringLiteral("&Reports"));
    reports->addAction(Action(ID_OTHER_SUPPORT));
    reports->addAction(Action(ID_ACCESS_REPORTS));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(Action(ID_VIEW_TOOLBAR));
    view->addAction(Action(ID_VIEW_STATUS_BAR));
    view->addSeparator();
    view->addAction(Action(ID_VIEW_COMPLIANCE_WATCH));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(Action(ID_HELP_ICON_LEGEND));
    help->addSeparator();
    help->addAction(Action(ID_APP_ABOUT));
}

void CMainFrame::CreateToolBar() {
    m_toolBar = addToolBar(QStringLiteral("Standard"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (Command id : {ID_FILE_NEW, ID_NEW_GRANT, ID_NEW_PERSON, ID_IRB, ID_REFRESH, ID_FILE_SAVE})
        m_toolBar->addAction(Action(id));
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(ID_VIEW_COMPLIANCE_WATCH));
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(ID_FILE_PRINT));
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(ID_APP_ABOUT));
    // A button without a tooltip of its own shows none (Qt would show the action's text).
    for (QAction* action : m_toolBar->actions())
        if (QWidget* button = m_toolBar->widgetForAction(action);
            button && action->property("noToolTip").toBool())
            m_noTipButtons.insert(button);

    // The two connections keep the check mark and the bar in step both ways: the bar can also be
    // hidden from the main window's context menu. The echo stops by itself, because setChecked
    // emits nothing when the state is already the same.
    QAction* toggle = Action(ID_VIEW_TOOLBAR);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    toggle->setEnabled(true);
    connect(toggle, &QAction::toggled, m_toolBar, &QToolBar::setVisible);
    connect(m_toolBar, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    // Shown whenever no command prompt is.
    bar->addWidget(new QLabel(QStringLiteral("Ready")), 1);
    m_progress = new QProgressBar;
    m_progress->setMaximumWidth(200);
    // A range of 0 to 0 makes Qt show a busy bar instead of a percentage. The count of projects is
    // given in the status message instead.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    // Permanent widgets stay visible while a temporary message covers the Ready label, so the bar
    // and the "Loading projects" text can show side by side.
    bar->addPermanentWidget(m_progress);
    // What has lapsed or lapses soon, across the institution; a click opens the watch.
    m_watchSummary = new QPushButton;
    m_watchSummary->setObjectName(QStringLiteral("watchSummary"));
    m_watchSummary->setFlat(true);
    m_watchSummary->setCursor(Qt::PointingHandCursor);
    m_watchSummary->setToolTip(QStringLiteral("Open the Compliance Watch"));
    // A click leaves the keyboard focus in the field where the person was working.
    m_watchSummary->setFocusPolicy(Qt::NoFocus);
    bar->addPermanentWidget(m_watchSummary);
    // UpdateIndicators addresses these labels by position, so the order here and there must agree.
    // A greyed label means that the lock is off.
    const char* names[] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        m_indicators[i] = new QLabel(QString::fromLatin1(names[i]));
        m_indicators[i]->setFrameShape(QFrame::Panel);
        m_indicators[i]->setFrameShadow(QFrame::Sunken);
        m_indicators[i]->setEnabled(false);
        bar->addPermanentWidget(m_indicators[i]);
    }
    QAction* toggle = Action(ID_VIEW_STATUS_BAR);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    toggle->setEnabled(true);
    // One direction is enough here: QStatusBar has no signal of its own for a change of
    // visibility.
    connect(toggle, &QAction::toggled, bar, &QStatusBar::setVisible);
}

// Needs m_tree to exist already, since the filter is connected to it and the tree is placed in the
// pane. CreateClientArea therefore creates the tree first and calls this near its end.
QWidget* CMainFrame::CreateTreePane() {
    // Typing above the tree narrows it to the projects whose cost center, title or principal
    // investigator holds the text; Escape clears it.
    m_treeFilter = new QLineEdit;
    m_treeFilter->setObjectName(QStringLiteral("treeFilter"));
    m_treeFilter->setPlaceholderText(QStringLiteral("Find: cost center, title or PI"));
    m_treeFilter->setClearButtonEnabled(true);
    auto* clear = new QAction(m_treeFilter);
    clear->setShortcut(QKeySequence(Qt::Key_Escape));
    // Limits Escape to the moment when the filter itself has the focus. The default window-wide
    // context would clear the filter from any other field of the window.
    clear->setShortcutContext(Qt::WidgetShortcut);
    connect(clear, &QAction::triggered, m_treeFilter, &QLineEdit::clear);
    m_treeFilter->addAction(clear);
    connect(m_treeFilter, &QLineEdit::textChanged, m_tree, &CViewTreeProject::SetFilter);
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("treePane"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_treeFilter);
    layout->addWidget(m_tree, 1);
    return pane;
}

void CMainFrame::CreateWatch() {
    m_watch = new CViewComplianceWatch(m_doc);
    m_watchDock = new QDockWidget(QStringLiteral("Compliance Watch"), this);
    m_watchDock->setObjectName(QStringLiteral("complianceWatchDock"));
    m_watchDock->setWidget(m_watch);
    addDockWidget(Qt::BottomDockWidgetArea, m_watchDock);
    m_watchDock->hide();
    QAction* toggle = Action(ID_VIEW_COMPLIANCE_WATCH);
    toggle->setCheckable(true);
    toggle->setEnabled(true);
    // Listens to triggered, not toggled, because triggered comes only from the person's own
    // choice. When the dock is closed with its own button, visibilityChanged clears the check mark
    // through setChecked, and that does not call back into showing or hiding the dock.
    connect(toggle, &QAction::triggered, this, [this](bool on) { on ? ShowWatch() : m_watchDock->hide(); });
    connect(m_watchDock, &QDockWidget::visibilityChanged, toggle, &QAction::setChecked);
    connect(m_watchSummary, &QPushButton::clicked, this, &CMainFrame::ShowWatch);
    connect(m_watch, &CViewComplianceWatch::SummaryChanged, m_watchSummary, [this](const QString& text) {
        m_watchSummary->setText(text);
        // The status bar gives a permanent widget the width it asked for first: ask again.
        m_watchSummary->setMinimumWidth(m_watchSummary->sizeHint().width());
    });
    connect(m_watch, &CViewComplianceWatch::ProjectActivated, this, &CMainFrame::OnWatchProject);
    connect(m_watch, &CViewComplianceWatch::PersonActivated, this,
            [this](const QString& fullName) { OpenStaff(*m_doc, this, fullName); });
    // The tree build reads every project's approvals: the watch follows each build.
    // The tree comes first: the watch is worked out once the build is done and shown, not during
    // it (the build's progress lets queued work run), and not as part of it.
    connect(m_tree, &CViewTreeProject::BuildProgress, m_watch, [this] { m_watch->Hold(true); });
    // Slots run in the order they were connected, and CreateClientArea connected OnBuildFinished
    // earlier. The progress is cleared and the tree pane fitted before the hold is lifted and the
    // recompute scheduled.
    connect(m_tree, &CViewTreeProject::BuildFinished, m_watch, [this] {
        m_watch->Hold(false);
        m_watch->ScheduleRecompute();
        m_watch->StartEffortRead();
    });
    // Comes after the SummaryChanged connection above, so that a summary sent by this first pass
    // reaches the button.
    m_watch->Recompute();
}

// Raising matters when the dock shares its area with others as tabs: showing alone could leave it
// behind another tab.
void CMainFrame::ShowWatch() {
    m_watchDock->show();
    m_watchDock->raise();
}

void CMainFrame::OnWatchProject(float costCenter) {
    // If the project is not loaded, the current tab stays as it is, so the person is not moved to
    // a form that still shows another project.
    if (m_doc->LoadProject(costCenter))
        m_tabs->setCurrentWidget(m_compliance);
}

// Creates the views, registers each with the document through AddView, and nests them: tabs over
// the personnel list on the right, the filter and tree on the left. The splitters come last
// because they take the finished widgets.
void CMainFrame::CreateClientArea() {
    m_tree = new CViewTreeProject;
    m_tree->setObjectName(QStringLiteral("projectTree"));
    m_doc->AddView(m_tree);
    connect(m_tree, &CViewTreeProject::BuildProgress, this, &CMainFrame::OnBuildProgress);
    connect(m_tree, &CViewTreeProject::BuildFinished, this, &CMainFrame::OnBuildFinished);
    connect(m_tree, &CViewTreeProject::FindProjectRequested, this, [this] { FindProject(*m_doc, this); });
    connect(m_tree, &CViewTreeProject::HistoryRequested, this,
            [this](std::int32_t projectId, const QString& what) {
                ShowProjectHistory(m_doc->m_ADO, this, projectId, what);
            });
    connect(m_tree, &CViewTreeProject::BuildFinished, this, &CMainFrame::UpdateDatabaseCommands);

    m_tabs = new platform::CTabWindow;
    m_tabs->setObjectName(QStringLiteral("tabWindow"));
    // The project form scrolls when the pane is smaller than the form.
    m_projectForm = new CViewFormStudy;
    m_doc->AddView(m_projectForm);
    auto* projectPage = new QScrollArea;
    projectPage->setObjectName(QStringLiteral("projectPage"));
    projectPage->setFrameShape(QFrame::NoFrame);
    // The form grows with the pane and gets scroll bars only when the pane falls below the form's
    // minimum size.
    projectPage->setWidgetResizable(true);
    projectPage->setWidget(m_projectForm);
    m_compliance = new CViewFormCompliance;
    m_compliance->setObjectName(QStringLiteral("complianceForm"));
    m_doc->AddView(m_compliance);
    m_tabs->AddTab(projectPage, QStringLiteral("Project"), Icon("novarel"));
    m_tabs->AddTab(m_compliance, QStringLiteral("Compliance"), Icon("novarel"));
    m_tabs->setCurrentIndex(0);
    connect(m_projectForm, &CViewFormStudy::FindProjectRequested, this,
            [this] { FindProject(*m_doc, this); });
    connect(m_compliance, &CViewFormCompliance::FindProjectRequested, this,
            [this] { FindProject(*m_doc, this); });
    // Add on the project form enters a new person.
    connect(m_projectForm, &CViewFormStudy::AddPersonRequested, this, [this] { NewPerson(*m_doc, this); });
    connect(m_projectForm, &CViewFormStudy::HistoryRequested, this, &CMainFrame::OnProjectHistory);

    m_personnel = new CViewListPers;
    m_personnel->setObjectName(QStringLiteral("personnelPane"));
    m_doc->AddView(m_personnel);
    connect(m_personnel, &CViewListPers::ShowProjectsRequested, this,
            [this](const QString& fullName) { ShowProjectsOfPerson(*m_doc, this, fullName); });

    m_right = platform::MakeSplitter(Qt::Vertical, nullptr, {{m_tabs, 400}, {m_personnel, 150}});
    // Extra height goes to the tabs when the window grows; the personnel list keeps its own
    // height.
    m_right->setStretchFactor(0, 1);
    m_right->setStretchFactor(1, 0);
    m_treePane = CreateTreePane();
    m_root = platform::MakeSplitter(Qt::Horizontal, this, {{m_treePane, 200}, {m_right, 300}});
    m_root->setObjectName(QStringLiteral("Studies"));
    setCentralWidget(m_root);
}

// Runs at the end of construction and again after each tree build, so the command follows the
// document's current answer. A refusal puts its reason in the tooltip, which the Tools menu is set
// up to show.
void CMainFrame::UpdateDatabaseCommands() {
    const CDoc::Offer log = m_doc->ExportLogOffer();
    QAction* action = Action(ID_EXPORT_LOG);
    action->setEnabled(log.offered);
    action->setToolTip(log.offered ? QString() : log.whyNot);
}

void CMainFrame::OnProjectHistory() {
    const CProjectRec& project = m_doc->m_Project;
    // Without a positive id there is no stored project to look up, so the request is dropped
    // silently.
    if (project.ProjectId <= 0)
        return;
    // The history is what the database holds: an edit not saved yet is not in it.
    const QString note =
        m_doc->m_bModified ? QStringLiteral("Your changes not yet saved are not in it.") : QString();
    ShowProjectHistory(
        m_doc->m_ADO, this, project.ProjectId,
        QStringLiteral("Project %1").arg(TreeCostCenterText(m_doc->m_ProjectLoaded.CostCenter)), note);
}

void CMainFrame::UpdateCaption() {
    const QString title = m_doc->GetTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Novarel") : QStringLiteral("Novarel - %1").arg(title));
}

void CMainFrame::OnNextPane(int step) {
    QWidget* const panes[] = {m_tree, m_tabs, m_personnel};
    // Stays -1 when the focus is outside all three panes. The filter above the tree is such a
    // place, because it is a sibling of m_tree and not its child.
    int current = -1;
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < 3; ++i)
        if (focus && (focus == panes[i] || panes[i]->isAncestorOf(focus)))
            current = i;
    // From no pane, a step forward enters the tree and a step back enters the personnel list.
    // Otherwise the index wraps: from 2 forward, (2 + 1 + 3) % 3 = 0; from 0 back, (0 - 1 + 3) % 3
    // = 2. Adding 3 keeps the value from going negative, which % would pass on.
    const int next = current < 0 ? (step > 0 ? 0 : 2) : (current + step + 3) % 3;
    panes[next]->setFocus(Qt::TabFocusReason);
}

void CMainFrame::OnFilePrintSetup() {
    QPrinter printer;
    QPageSetupDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("pageSetupDlg"));
    platform::RunDialog(dialog);
}

void CMainFrame::OnBuildProgress(int projects, const QString& status) {
    // The base to which FillProgress adds its own count: with 40 placed and a report of 15 from
    // the next node, the status bar shows 55. It is stored even when the display below skips this
    // report.
    m_projectsPlaced = projects;
    m_progressStatus = status;
    ShowBuildProgress(projects);
}

void CMainFrame::ShowBuildProgress(int projects) {
    // Repainted on a clock rather than per report: a short build is not slowed by painting it, and a
    // long one still shows it going on. The first report of a build shows at once.
    const qint64 now = m_progressClock();
    if (m_progressShownAt && now - *m_progressShownAt < m_progressInterval)
        return;
    // Stamped before events are processed, so a report that arrives from within processEvents is
    // held to the same interval.
    m_progressShownAt = now;
    m_progress->show();
    statusBar()->showMessage(QStringLiteral("Loading projects: %1 (%2)").arg(m_progressStatus).arg(projects));
    // Keep the window painted during a long build; the user's input waits until it is done.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Expects to be called repeatedly during one database call, with the time waited so far. Waits
// under 300 ms show nothing; after that the cursor and message appear, and a timer removes them
// once the calls stop, since no call reports the end.
void CMainFrame::ShowWaiting(std::chrono::milliseconds waited) {
    constexpr std::chrono::milliseconds kMoment{300};
    // Noted before the short-wait return, so a new call that has waited only 50 ms still keeps an
    // indicator from the previous wait on screen.
    m_lastWait = m_progressClock();
    if (waited < kMoment)
        return;
    if (!m_waitShown) {
        // Override cursors form a stack. This flag allows one push per wait, matched by the single
        // restore in the timer; a push on every report would leave the wait cursor stuck.
        m_waitShown = true;
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // The timer and its connection are made once and reused; making them for each wait would
        // pile up handlers, each restoring the cursor.
        if (!m_waitEnd) {
            m_waitEnd = new QTimer(this);
            m_waitEnd->setInterval(200);
            connect(m_waitEnd, &QTimer::timeout, this, [this] {
                // The waiting calls report every 50 ms: quiet for longer, they are over.
                if (m_progressClock() - m_lastWait < 150)
                    return;
                // With the last report at 1000, a tick at 1120 finds 120 ms and waits on, and the
                // next at 1320 finds 320 ms and ends the display.
                m_waitEnd->stop();
                m_waitShown = false;
                QGuiApplication::restoreOverrideCursor();
                statusBar()->clearMessage();
            });
        }
        m_waitEnd->start();
    }
    // Whole seconds, cut off and not rounded: 1900 ms reads as 1 s, and anything from 300 to 999
    // ms as 0 s.
    statusBar()->showMessage(QStringLiteral("Waiting for the database server... %1 s")
                                 .arg(std::chrono::duration_cast<std::chrono::seconds>(waited).count()));
}

void CMainFrame::OnBuildFinished(int) {
    m_projectsPlaced = 0;
    // An empty time lets the first report of the next build show at once, however soon it follows.
    m_progressShownAt.reset();
    m_progress->hide();
    statusBar()->clearMessage();
    // Waits for the end of the build because the width is measured from the project items, which
    // exist only now.
    FitTreePane();
}

// Returns false when there is no usable layout, as on a first start. The result is also kept in
// m_layoutRestored, which stops FitTreePane from replacing a restored width, so this has to run
// before the first build finishes.
bool CMainFrame::RestoreLayout() {
    auto settings = platform::OpenSettings();
    settings->beginGroup(QString::fromLatin1(kLayoutSection));
    const QByteArray geometry = settings->value(QString::fromLatin1(kGeometryKey)).toByteArray();
    const QByteArray tree = settings->value(QString::fromLatin1(kTreeSplitterKey)).toByteArray();
    const QByteArray form = settings->value(QString::fromLatin1(kFormSplitterKey)).toByteArray();
    // A layout saved by a damaged or foreign file restores nothing rather than half of it.
    m_layoutRestored = !geometry.isEmpty() && restoreGeometry(geometry) && m_root->restoreState(tree);
    // The inner splitter is optional: if its state is missing or refused, the layout still counts
    // as restored and the default heights remain.
    if (m_layoutRestored)
        m_right->restoreState(form);
    return m_layoutRestored;
}

// Stores the window geometry and the two splitters under the keys that RestoreLayout reads. The
// places of the toolbar and the watch dock are not included.
void CMainFrame::SaveLayout() const {
    auto settings = platform::OpenSettings();
    settings->beginGroup(QString::fromLatin1(kLayoutSection));
    settings->setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
    settings->setValue(QString::fromLatin1(kTreeSplitterKey), m_root->saveState());
    settings->setValue(QString::fromLatin1(kFormSplitterKey), m_right->saveState());
}

// Measures the text of the project items alone, not that of the status nodes, and counts 0 for the
// text when there is no root. With an indentation of 20, an icon of 16, a text of 180, margins of
// 20, a scroll bar of 16 and a frame of 1, the result is 60 + 16 + 180 + 20 + 16 + 2 = 294.
int CMainFrame::TreePaneWidthNeeded() const {
    // A project item sits three indentations in (the root's decoration, the root, the status
    // node), then its icon and its text.
    const QFontMetrics metrics = m_tree->fontMetrics();
    int widest = 0;
    if (QTreeWidgetItem* root = m_tree->Root())
        for (int s = 0; s < root->childCount(); ++s)
            for (int i = 0; i < root->child(s)->childCount(); ++i)
                widest = std::max(widest, metrics.horizontalAdvance(root->child(s)->child(i)->text(0)));
    const int margins = 2 * m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) +
                        metrics.averageCharWidth() * 2;
    return 3 * m_tree->indentation() + m_tree->iconSize().width() + widest + margins +
           m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tree) +
           2 * m_tree->frameWidth();
}

void CMainFrame::FitTreePane() {
    // Once, at first start: afterwards the pane keeps the width the person gave it.
    if (m_layoutRestored || m_treePaneFitted || !m_tree->Root())
        return;
    m_treePaneFitted = true;
    const QList<int> sizes = m_root->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        return;
    // The form keeps at least half of the window.
    const int tree = std::min(std::max(TreePaneWidthNeeded(), sizes.value(0)), total / 2);
    m_root->setSizes({tree, total - tree});
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A false answer means that the document may not be left yet, so the window stays open and
    // neither the layout nor a running build is touched. The Exit command also comes through here,
    // because it calls close().
    if (!m_doc->SaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
    SaveLayout();
    // Closed while the tree is still being built: the build stops, and the program ends when it
    // returns (CNovarelApp::Run).
    if (m_tree->IsBuilding())
        m_tree->StopBuild();
}

// Tests one bit per label, in the order CAP, NUM, SCRL. A state of 0x12 holds 0x02 and 0x10, so
// the first two light up and the third is greyed.
void CMainFrame::UpdateIndicators(quint32 nativeModifiers) {
    m_indicators[0]->setEnabled(nativeModifiers & kLockMask);
    m_indicators[1]->setEnabled(nativeModifiers & kNumLockMask);
    m_indicators[2]->setEnabled(nativeModifiers & kScrollLockMask);
}

// Sees the events of the whole application and must pass on everything except the tooltips it
// suppresses; returning true for a key would make it vanish for every widget.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_noTipButtons.contains(watched))
        return true; // the toolbar buttons that have no tooltip
    // Releases are read as well as presses: an X11 key event carries the modifier state from just
    // before it, so the press of a lock key does not yet show its own effect.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key event made by the program carries neither native value and would wrongly grey all
        // three labels. A real key with no modifier active still has a scan code, so it does get
        // through and clears them.
        if (key->nativeModifiers() != 0 || key->nativeScanCode() != 0)
            UpdateIndicators(key->nativeModifiers());
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace novarel
