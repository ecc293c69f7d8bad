// The one document: the database session, the current project with its approvals and personnel,
// the person table, the cost-center table and the two project flags.
#pragma once

#include "CEffortRec.h"
#include "CPersonRec.h"
#include "CProjectRec.h"
#include "platform/DocView.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>
#include <vellumox/MyADO.h>

class CLoginDlg;
class CViewTreeProject;
class QTreeWidget;
class QTreeWidgetItem;

enum ViewHint { HINT_SHOW_PROJECT = 1, HINT_STORE_PROJECT = 2, HINT_REBUILD_TREE = 20 };

class CDoc : public platform::CDocument {
    Q_OBJECT
public:
    CDoc();
    ~CDoc() override;

    CViewTreeProject* m_pTreeView = nullptr;
    CProjectRec m_Project;
    MyADO m_ADO;
    // Cost center (matched exactly) to project id; filled while the tree is built.
    std::unordered_map<float, std::int32_t> m_CostCenters;
    std::map<std::int32_t, CPersonRec> m_Persons;
    std::vector<std::unique_ptr<CEffortRec>> m_ProjectPersons;
    std::int32_t m_bFirstOpen = 1;
    std::int32_t m_bModified = 0;
    std::int32_t m_bNewProject = 1;

    // Signs in on the first call; empties the project on every later one (File New).
    bool OnNewDocument();

    int LoadProject(float costCenter);
    void LoadProjectByCert(const QString& idNo);
    int LoadProjectPersons(std::int32_t projectId);
    void LoadPersonTable();
    int SaveProject();
    void ClearProjectPersons();

    // Replaces the children of one status item by the projects of that status.
    void FillStatusNode(QTreeWidget* tree, std::int32_t status, QTreeWidgetItem* statusItem);
    // Recomputes the compliance image of the tree's selected item from the current project.
    void UpdateTreeItemImage();

    static int IsDateCurrent(const QString& date, int years);

    // The commands the document handles.
    void OnFileSave();
    void OnRefresh();
    void OnDeleteProject();
    void OnAccessReports();
    void OnNewGrant() {}

    // Asks whether to save an edited project before it is discarded (closing, File New).
    // Returns false when the user chose Cancel or the save failed: the edits stay.
    bool SaveModified();

    // How the login dialog is run; tests replace it to fill and press the dialog's buttons.
    // Returns the dialog's result (QDialog::Accepted or Rejected).
    std::function<int(CLoginDlg&)> m_runLoginDialog;
    // How the process ends when sign-in is cancelled.
    std::function<void(int)> m_exitProcess;

signals:
    // While a status node is filled: projects placed so far out of the node's total.
    void FillProgress(int done, int total);

private:
    bool SignIn();
};
