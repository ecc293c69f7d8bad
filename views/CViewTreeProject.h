// The tree of all projects, grouped under their grant status, with compliance icons.
#pragma once

#include "platform/DocView.h"

#include <QTreeWidget>
#include <cstdint>
#include <vector>

class QMenu;

namespace novarel {

class CDoc;

class CViewTreeProject : public QTreeWidget, public platform::CView {
    Q_OBJECT
public:
    explicit CViewTreeProject(QWidget* parent = nullptr);
    ~CViewTreeProject() override;

    void OnInitialUpdate() override;
    void OnUpdate(platform::CView* sender, int hint) override;

    void BuildTree();
    void SetSelectedItemImage(int image, int flags);
    bool IsBuilding() const { return m_building; }
    // Ends the build under way after the status node being filled (the window closed meanwhile).
    void StopBuild();

    // Shows only the projects whose cost center, title or principal investigator contains the
    // text (letter case ignored); the status nodes stay. An empty text shows every project.
    void SetFilter(const QString& text);
    QString Filter() const { return m_filter; }

    // What the item's icon means, in words ("IRB current; IACUC expired"); empty for the root and
    // the status nodes. Shown as the item's tooltip.
    static QString ItemToolTip(const QTreeWidgetItem* item);

    // The menu a right click on a project opens; null before the first.
    QMenu* ContextMenu() const { return m_contextMenu; }

    CDoc* Doc() const;
    QTreeWidgetItem* Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }

signals:
    // While the tree is built: projects placed so far, and the status node being filled.
    void BuildProgress(int projects, const QString& status);
    void BuildFinished(int projects);
    // A right click in the tree, or Find Project in a project's menu: the Find Project dialog's turn.
    void FindProjectRequested();
    // History in a project's right-click menu: the project's id and what names it ("Project 812").
    void HistoryRequested(std::int32_t projectId, const QString& what);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void OnSelectionChanged();
    // On a project: its menu (Find Project, History); anywhere else: Find Project at once.
    void OnContextMenu(const QPoint& pos);

    void ApplyFilter(bool narrower);
    // Deletes the project items the filter has taken out of the tree.
    void DropTakenItems();

    // Every project item of each status node, whether the filter shows it or not, with the titles
    // the filter searches beside the items' own texts ("cost center -- PI").
    struct NodeItems {
        QTreeWidgetItem* node = nullptr;
        std::vector<QTreeWidgetItem*> items;
        std::vector<QString> titles;
        std::vector<QString> folded;    // texts and titles case-folded, made when first needed
        std::vector<std::size_t> shown; // indexes of the items in the tree, in order
    };
    std::vector<NodeItems> m_nodes;
    QString m_filter;
    bool m_building = false;
    bool m_stopBuild = false;
    QMenu* m_contextMenu = nullptr;
};

} // namespace novarel
