// The personnel list in the lower right pane: the people on the current project, with percent
// effort, start, position and training dates, and an icon telling whether their training is
// current. A click opens the person's staff record; a right click asks for the person's projects.
#pragma once

#include "platform/DocView.h"

#include <QTreeWidget>

namespace novarel {

class CDoc;

class CViewListPers : public QTreeWidget, public platform::CView {
    Q_OBJECT
public:
    enum Column { ColName, ColPercent, ColStart, ColPosition, ColReview, ColCiti, ColNih };
    // Where a row keeps its image: 0 (red circle) training not current, 1 (green circle) current.
    static constexpr int RoleImage = Qt::UserRole;

    explicit CViewListPers(QWidget* parent = nullptr);
    ~CViewListPers() override;

    // Keeps the document; the first time only (not after File New), sets up the columns.
    void OnInitialUpdate() override;
    // HINT_SHOW_PROJECT rebuilds the rows; other hints are not the list's.
    void OnUpdate(platform::CView* sender, int hint) override;

    // The rows from the document's project personnel, the document's first person at the bottom.
    void FillList();
    // Saves the current project, then opens the staff dialog for the person of the selection mark.
    void OnClick();
    // Asks for the projects of the person of the selection mark.
    void OnRightClick();

    // The row selected last; -1 when none is selected.
    int SelectionMark() const;
    // The row under the pointer, which shows underlined; -1 when none.
    int HoverRow() const { return m_hoverRow; }

signals:
    // A right click on a person: the list of that person's projects.
    void ShowProjectsRequested(const QString& fullName);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void SetUpList();
    void SetHoverRow(int row);

    CDoc* m_pDoc = nullptr;
    bool m_listReady = false;
    int m_hoverRow = -1;
};

} // namespace novarel
