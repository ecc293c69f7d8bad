#include "CViewTreeProject.h"

#include "TreeImages.h"
#include "document/CDoc.h"
#include "document/ComplianceWatch.h"
#include "platform/Clock.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <numeric>
#include <optional>

namespace novarel {
namespace {
struct StatusNode {
    const char* text;
    int status;
};
constexpr StatusNode kStatusNodes[] = {{"Active", 0}, {"Clinical", 4},   {"Pending", 3},
                                       {"Closed", 1}, {"Not Funded", 2}, {"Completed", 5}};
} // namespace

CViewTreeProject::CViewTreeProject(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    // Long names scroll sideways instead of being cut short.
    setTextElideMode(Qt::ElideNone);
    // The column fits the rows in view, measured again as the tree scrolls: measuring a thousand
    // rows on every change (Qt's default) made each keystroke in the filter cost tens of
    // milliseconds at thousands of projects, and missed any longer name further down anyway.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setResizeContentsPrecision(0);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, header(),
            [this] { header()->resizeSections(QHeaderView::ResizeToContents); });
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CViewTreeProject::OnSelectionChanged);
    connect(this, &QWidget::customContextMenuRequested, this, &CViewTreeProject::OnContextMenu);
}

CViewTreeProject::~CViewTreeProject() {
    DropTakenItems();
}

void CViewTreeProject::DropTakenItems() {
    for (NodeItems& node : m_nodes)
        for (QTreeWidgetItem* item : node.items)
            if (!item->parent())
                delete item;
    m_nodes.clear();
}

CDoc* CViewTreeProject::Doc() const {
    return static_cast<CDoc*>(GetDocument());
}

void CViewTreeProject::OnInitialUpdate() {
    CDoc* doc = Doc();
    if (!doc || doc->m_bFirstOpen == 0)
        return; // File New leaves the tree as it is
    // The document announces the selected project's new image; the tree shows it.
    connect(doc, &CDoc::SelectedProjectImage, this, &CViewTreeProject::SetSelectedItemImage,
            Qt::UniqueConnection);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setDragEnabled(false);
    BuildTree();
    if (QTreeWidgetItem* root = Root())
        root->setExpanded(true);
}

void CViewTreeProject::OnUpdate(platform::CView*, int hint) {
    if (hint == HINT_REBUILD_TREE)
        BuildTree();
}

void CViewTreeProject::BuildTree() {
    CDoc* doc = Doc();
    // Building is not the user choosing a project; the build's own progress signals still go out.
    const QScopedValueRollback<bool> building(m_building, true);
    m_stopBuild = false;
    DropTakenItems();
    clear();
    auto* root = new QTreeWidgetItem(this, QStringList{QStringLiteral("Halvern Research")});
    SetItemImages(root, IMG_FOLDER, IMG_FOLDER);
    std::vector<QTreeWidgetItem*> nodes;
    for (const StatusNode& node : kStatusNodes) {
        auto* item = new QTreeWidgetItem(root, QStringList{QString::fromLatin1(node.text)});
        SetItemImages(item, IMG_FOLDER, IMG_FOLDER);
        nodes.push_back(item);
        m_nodes.push_back({item, {}, {}, {}, {}});
    }
    // One day for the whole build: every approval is measured against the same today.
    const QDate today = platform::Today();
    // One read of the database for the whole build, ended before the build is announced finished.
    std::optional<CDoc::TreeRead> read;
    if (doc)
        read.emplace(*doc);
    int placed = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        emit BuildProgress(placed, nodes[i]->text(0));
        if (m_stopBuild)
            break;
        if (!doc)
            continue;
        const std::vector<TreeProject> projects = doc->FillStatusNode(kStatusNodes[i].status, today);
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<int>(projects.size()));
        NodeItems& all = m_nodes[i];
        all.items.reserve(projects.size());
        all.titles.reserve(projects.size());
        for (const TreeProject& project : projects) {
            auto* item = new QTreeWidgetItem(QStringList{project.text});
            SetItemImages(item, project.image, IMG_FOLDER_OPEN);
            item->setData(0, RoleCostCenter, project.costCenter);
            item->setData(0, RoleProjectId, project.projectId);
            item->setData(0, RoleCompliance, project.flags);
            items.push_back(item);
            all.items.push_back(item);
            all.titles.push_back(project.title);
        }
        nodes[i]->addChildren(items);
        placed += nodes[i]->childCount();
    }
    read.reset();
    root->setExpanded(false);
    for (NodeItems& node : m_nodes) {
        node.shown.resize(node.items.size());
        std::iota(node.shown.begin(), node.shown.end(), std::size_t{0});
    }
    if (!m_filter.isEmpty())
        ApplyFilter(false);
    emit BuildFinished(placed);
}

void CViewTreeProject::SetFilter(const QString& text) {
    const QString filter = text.trimmed();
    if (filter == m_filter)
        return;
    // Typing on narrows what is shown: only the items the shorter text matched can match.
    const bool narrower = !m_filter.isEmpty() && filter.contains(m_filter, Qt::CaseInsensitive);
    m_filter = filter;
    ApplyFilter(narrower);
}

void CViewTreeProject::ApplyFilter(bool narrower) {
    QTreeWidgetItem* root = Root();
    if (!root)
        return;
    // Filtering is not the user choosing a project: an item taken out while selected loads nothing.
    const QScopedValueRollback<bool> building(m_building, true);
    const QString folded = m_filter.toCaseFolded();
    setUpdatesEnabled(false);
    for (NodeItems& node : m_nodes) {
        if (!folded.isEmpty() && node.folded.size() != node.items.size()) {
            // What the filter searches, made once per build when the first text is typed.
            node.folded.clear();
            node.folded.reserve(node.items.size());
            for (std::size_t i = 0; i < node.items.size(); ++i)
                node.folded.push_back(
                    (node.items[i]->text(0) + QLatin1Char('\n') + node.titles[i]).toCaseFolded());
        }
        // The items stay in their order; those that do not match are taken out of the node in one
        // step and put back in one step, which a status node of thousands needs (hiding them one
        // by one costs the view a bookkeeping entry each).
        std::vector<std::size_t> matched;
        const auto test = [&](std::size_t i) {
            if (folded.isEmpty() || node.folded[i].contains(folded))
                matched.push_back(i);
        };
        if (narrower) {
            for (const std::size_t i : node.shown)
                test(i);
        } else {
            for (std::size_t i = 0; i < node.items.size(); ++i)
                test(i);
        }
        if (matched != node.shown) {
            QList<QTreeWidgetItem*> items;
            items.reserve(static_cast<qsizetype>(matched.size()));
            for (const std::size_t i : matched)
                items.push_back(node.items[i]);
            node.node->takeChildren();
            node.node->addChildren(items);
            node.shown = std::move(matched);
        }
        // A search opens the status nodes that hold what it found.
        if (!folded.isEmpty())
            node.node->setExpanded(!node.shown.empty());
    }
    if (!folded.isEmpty())
        root->setExpanded(true);
    setUpdatesEnabled(true);
}

void CViewTreeProject::StopBuild() {
    m_stopBuild = true;
    if (Doc())
        Doc()->StopFill();
}

void CViewTreeProject::SetSelectedItemImage(int image, int flags) {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    // The image belongs to the document's current project. A project loaded elsewhere (the IRB
    // register, Find Project) is not the selected item: its own item takes the image then.
    const std::int32_t projectId = Doc() ? Doc()->m_Project.ProjectId : -1;
    QTreeWidgetItem* item = selected.first();
    if (item->data(0, RoleProjectId).toInt() != projectId) {
        item = nullptr;
        // Every project item, also one the filter has taken out of the tree.
        for (const NodeItems& node : m_nodes)
            for (QTreeWidgetItem* candidate : node.items)
                if (!item && projectId > 0 && candidate->data(0, RoleProjectId).toInt() == projectId)
                    item = candidate;
    }
    if (item) {
        SetItemImages(item, image, IMG_FOLDER_OPEN);
        item->setData(0, RoleCompliance, flags);
    }
}

QString CViewTreeProject::ItemToolTip(const QTreeWidgetItem* item) {
    if (!item || !item->data(0, RoleProjectId).isValid())
        return {};
    return ComplianceText(item->data(0, RoleCompliance).toInt());
}

// The words are made when a tooltip is asked for, not kept in every item: the tree may hold
// tens of thousands.
bool CViewTreeProject::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ItemToolTip(itemAt(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualItemRect(itemAt(help->pos())));
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void CViewTreeProject::OnContextMenu(const QPoint& pos) {
    const QTreeWidgetItem* item = itemAt(pos);
    if (!item || !item->data(0, RoleProjectId).isValid()) {
        emit FindProjectRequested();
        return;
    }
    const std::int32_t projectId = item->data(0, RoleProjectId).toInt();
    const QString what =
        QStringLiteral("Project %1").arg(TreeCostCenterText(item->data(0, RoleCostCenter).toFloat()));
    if (!m_contextMenu) {
        m_contextMenu = new QMenu(this);
        m_contextMenu->setObjectName(QStringLiteral("treeContextMenu"));
        m_contextMenu->setToolTipsVisible(true); // a disabled History says why
    }
    m_contextMenu->clear();
    m_contextMenu->addAction(QStringLiteral("Find Project..."), this,
                             [this] { emit FindProjectRequested(); });
    QAction* history = m_contextMenu->addAction(
        QStringLiteral("History"), this, [this, projectId, what] { emit HistoryRequested(projectId, what); });
    history->setObjectName(QStringLiteral("treeHistoryAction"));
    const CDoc::Offer offer = Doc() ? Doc()->HistoryOffer() : CDoc::Offer{};
    history->setEnabled(offer.offered);
    history->setToolTip(offer.offered ? QStringLiteral("Who changed %1, when, and what").arg(what)
                                      : offer.whyNot);
    // Not modal: the tree and the window go on while it is open.
    m_contextMenu->popup(viewport()->mapToGlobal(pos));
}

void CViewTreeProject::OnSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (m_building || selected.isEmpty() || !Doc())
        return;
    QTreeWidgetItem* item = selected.first();
    if (!item->text(0).contains(QLatin1String("--")))
        return; // the root or a status node
    // The item keeps the project's exact cost center: its text may show it rounded.
    const QVariant costCenter = item->data(0, RoleCostCenter);
    if (costCenter.isValid())
        Doc()->LoadProject(costCenter.toFloat());
}

} // namespace novarel
