// The "Compliance" tab: the current project's two assurance numbers and its IRB and IACUC
// approvals, each row with an icon that tells whether the approval is still current. Approvals are
// added and edited through the approval dialog and deleted here, straight in the database.
#pragma once

#include "platform/Layout.h"

#include <QString>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class CViewFormCompliance;
}

namespace novarel {

class CDoc;

class CViewFormCompliance : public platform::CFormViewBase {
    Q_OBJECT
public:
    // The lists' columns.
    enum Column { ColProtocolNo, ColApprovalDate, ColName, ColReview };
    // Where a row keeps its image: 0 not current, 1 current.
    static constexpr int RoleImage = Qt::UserRole;

    explicit CViewFormCompliance(QWidget* parent = nullptr);
    ~CViewFormCompliance() override;

    // Keeps the document; the first time only, sets up both lists.
    void OnInitialUpdate() override;
    // Shows the current project, or copies the assurance numbers into it.
    void OnUpdate(platform::CView* sender, int hint) override;
    void DoDataExchange(platform::CDataExchange* pDX) override;

    // Both lists and the assurance fields from the current project.
    void FillForm();
    // Type 0: the IRB list; any other: the IACUC list.
    void OnAdd(int type);
    // The list's selected row; without one, asks for a selection and gives none.
    QTreeWidgetItem* SelectedRowOrAsk(int type);
    void OnEdit(int type);
    void OnDelete(int type);

    QTreeWidget* List(int type) const;
    // The row last selected in the list; -1 when none has been since the list was filled.
    int SelectionMark(int type) const { return m_mark[type == 0 ? 0 : 1]; }

signals:
    // A right click on the form's background: the Find Project dialog's turn.
    void FindProjectRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetUpList(QTreeWidget* list);
    void FillList(int type, const QStringList& idNos, const QStringList& dates, const QStringList& names,
                  const QStringList& reviews);
    // Reads the two assurance fields into the members and the current project.
    void StoreAssurances();
    QString AssuranceOf(int type) const { return type == 0 ? m_humanAssurance : m_animalAssurance; }
    // Runs the approval dialog; true when it closed with OK.
    bool RunApprovalDialog(int type, int isNew, const QStringList& row);

    std::unique_ptr<Ui::CViewFormCompliance> m_ui;
    CDoc* m_pDoc = nullptr;
    bool m_listsReady = false;
    bool m_showing = false;
    QString m_humanAssurance;
    QString m_animalAssurance;
    int m_mark[2] = {-1, -1};
};

} // namespace novarel
