// The tree of all projects, grouped under their grant status, with compliance icons.
#pragma once

#include "platform/DocView.h"

#include <QTreeWidget>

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
    void SetSelectedItemImage(int image);
    bool IsBuilding() const { return m_building; }
    // Ends the build under way after the status node being filled (the window closed meanwhile).
    void StopBuild();

    // Shows only the projects whose cost center, title or principal investigator contains the
    // text (letter case ignored); the status nodes stay. An empty text shows every project.
    void SetFilter(const QString& text);
    QString Filter() const { return m_filter; }

    CDoc* Doc() const;
    QTreeWidgetItem* Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }

signals:
    // While the tree is built: projects placed so far, and the status node being filled.
    void BuildProgress(int projects, const QString& status);
    void BuildFinished(int projects);
    // A right click anywhere in the tree: the Find Project dialog's turn.
    void FindProjectRequested();

private:
    void OnSelectionChanged();

    void ApplyFilter();

    QString m_filter;
    bool m_building = false;
    bool m_stopBuild = false;
};

} // namespace novarel
