// The one document: the database session, the current project with its approvals and personnel,
// the person table, the cost-center table and the two project flags. It announces what changed
// (view hints and signals); it knows nothing of the views, dialogs or the application.
#pragma once

#include "CEffortRec.h"
#include "CPersonRec.h"
#include "CProjectRec.h"
#include "ComplianceStore.h"
#include "ComplianceWatch.h"
#include "EditMerge.h"
#include "EffortCommitment.h"
#include "platform/DocView.h"

#include <QDate>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>
#include <vellumox/MyADO.h>

namespace novarel {

enum ViewHint { HINT_SHOW_PROJECT = 1, HINT_STORE_PROJECT = 2, HINT_REBUILD_TREE = 20 };

// One project line of the tree, as FillStatusNode makes it.
struct TreeProject {
    std::int32_t projectId = -1;
    float costCenter = 0; // exact: the text may show it rounded
    QString text;         // "812 -- Smith, Anna"
    int image = 0;        // compliance image
    int flags = 0;        // what the image stands for (ComplianceFlag bits)
    QString piName;
    QString title;
};

class CDoc : public platform::CDocument {
    Q_OBJECT
public:
    CDoc();
    ~CDoc() override;

    CProjectRec m_Project;
    MyADO m_ADO;
    // Cost center (matched exactly) to project id; filled while the tree is built.
    std::unordered_map<float, std::int32_t> m_CostCenters;
    std::map<std::int32_t, CPersonRec> m_Persons;
    std::vector<std::unique_ptr<CEffortRec>> m_ProjectPersons;
    // The project as it was loaded or last saved: a save compares it with what the forms hold and
    // with what the database holds by then, so that nobody's edit is written over unseen.
    CProjectRec m_ProjectLoaded;
    // Asks the person about the fields that both they and someone else changed since the load
    // ("Project 812", each field with both values). Unset: back to editing, nothing written.
    std::function<ConflictChoice(const QString& what, const std::vector<FieldConflict>& conflicts)>
        m_resolveConflicts;
    // The last SaveProject wrote nothing because the person went back to editing or was told why:
    // the caller has no failure of its own to report.
    bool m_saveAnswered = false;
    std::int32_t m_bFirstOpen = 1;
    std::int32_t m_bModified = 0;
    std::int32_t m_bNewProject = 1;

    // Opens the session on database "Dove"; true when connected.
    bool SignIn(const QString& server, const QString& user, const QString& password);
    // After the sign-in (the first call) or on File New (every later call, which empties the
    // project); both rebuild the person table. False while the session is not connected.
    bool OnNewDocument();

    int LoadProject(float costCenter);
    void LoadProjectByCert(const QString& idNo);
    int LoadProjectPersons(std::int32_t projectId);
    void LoadPersonTable();
    int SaveProject();
    void ClearProjectPersons();

    // One read of the database for a whole tree build: every status node sees the same projects,
    // and the embedded engine takes its file's read lock once instead of once per call. Made
    // before the first FillStatusNode; ended (End or destroyed) before the build is announced
    // finished, so that what follows may write.
    class TreeRead {
    public:
        explicit TreeRead(CDoc& doc);
        ~TreeRead();
        TreeRead(const TreeRead&) = delete;
        TreeRead& operator=(const TreeRead&) = delete;
        void End();

    private:
        std::unique_ptr<vellumox::ReadSnapshot> m_snapshot;
    };

    // The projects of one status, in display order, with their texts and compliance images; fills
    // the cost-center table. Approvals are measured against `today`. Read in one call with their
    // approvals where the database offers it (uspGetTreebyStatus), else one call for the status and one
    // per project; the result is the same.
    std::vector<TreeProject> FillStatusNode(std::int32_t status, QDate today);
    // Reads every status one project at a time even where the database offers the one call per
    // status (benchmarks and tests compare the two ways).
    void ReadTreePerProject(bool perProject) { m_treePerProject = perProject; }
    // How many people's efforts one call reads where the database offers the read of a range of
    // people (uspLoadPEbyPersIdRange); 1 reads one person per call (benchmarks and tests compare).
    static constexpr int kEffortRange = 200;
    void ReadEffortsByRange(int persons) { m_effortRange = persons; }
    // Recomputes the compliance image of the current project from its approvals and announces it
    // to the tree (SelectedProjectImage).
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

    // The project form's part. Copies the grant's data (id, title, number, status, source, year
    // funded) into the current project; an unknown number leaves it unchanged.
    void LoadGrantByNumber(const QString& grantNo);
    // A cost center typed into a project never saved: when a project already has it, that project
    // is loaded instead, without writing the new one (which would duplicate it). True when loaded.
    bool LoadExistingCostCenter(float costCenter);
    // Find Project's part, after the dialog: saves an edited project, then loads by the cost center
    // text (0 or a text that is no number loads nothing) and then by the IRB number, which decides
    // when both are given.
    void FindProject(const QString& costCenterText, const QString& irbIdNo);
    // Ends the status node being filled early (the window closed while the tree was built).
    void StopFill() { m_stopFill = true; }

    // The current project's approvals (CDocCompliance.cpp). A write goes to the database and into
    // the arrays of its type, whether the call ran or not; true when it ran.
    bool WriteApproval(const store::ApprovalWrite& approval, bool isNew);
    // Deletes the current project's approvals of that type, number and date, in the database and in
    // the arrays.
    void DeleteApproval(int type, const QString& assurance, const QString& idNo, const QString& date);
    // The project id the cost-center table gives for the cost center; -1 when it has none.
    std::int32_t ProjectIdOf(float costCenter) const;

    // The staff records' part (CDocStaff.cpp). After a person was saved: the current project's
    // personnel is read again and every view shows the project; what the forms hold unsaved is
    // kept, and so is the modified flag.
    void RefreshProjectPersons();
    // The person table's entries, in the order of their ids.
    std::vector<CPersonRec> PersonList() const;
    // Saves the current project before a person's record opens, as the Save command does but
    // without a message: a project never written and never edited is not saved (it would be an
    // empty one), and a project saved is no longer new nor edited. False when nothing was written.
    bool SaveProjectQuietly();

    // The compliance watch (CDocWatch.cpp), worked out from the projects' approvals as the tree read
    // them, kept in step with the current project's approvals, and the person table.
    WatchList Watch(const WatchOptions& options, QDate today) const;
    // The current project's approvals and title as the watch should know them now. The project
    // stays exempt in the watch as long as the tree shows the image its build chose; once that
    // image is worked out again from the project's approvals, it is not (UpdateTreeItemImage).
    enum class WatchExempt { AsTheTreeHasIt, No };
    void NoteProjectForWatch(WatchExempt exempt = WatchExempt::AsTheTreeHasIt);

    // Percent effort's part (CDocEffort.cpp): loads the project of a cost center that an effort row
    // names, asking the database for one the cost-center table lacks (a project made since the tree
    // was built). 0 when no project has it.
    int LoadProjectOfCostCenter(float costCenter);

    // Effort commitments (CDocCommitment.cpp): every person's current effort rows, read a few
    // people at a time after each tree build so that the window never waits long, and kept in step
    // as efforts are read for the staff record.
    // Starts reading again for every person of the person table (inactive ones aside).
    void StartEffortRead();
    // Reads people's efforts until the budget is spent (at least one call); true while some
    // remain. A failed read ends the pass: what was read stays, EffortReadFailed tells.
    bool ContinueEffortRead(std::chrono::milliseconds budget);
    bool EffortReadDone() const { return m_effortNext >= m_effortQueue.size(); }
    bool EffortReadFailed() const { return m_effortReadFailed; }
    int EffortReadCount() const { return static_cast<int>(m_effortNext); }
    int EffortReadTotal() const { return static_cast<int>(m_effortQueue.size()); }
    // A person's current effort rows as just read (the full column set): the commitment and the
    // watch take them up.
    void NotePersonEfforts(std::int32_t persId, std::vector<store::EffortRow> rows);
    // The person's commitment from the rows last read for them.
    Commitment CommitmentOf(std::int32_t persId) const;
    // Each person's current effort rows as last read.
    const std::map<std::int32_t, std::vector<store::EffortRow>>& PersonEffortRows() const {
        return m_PersonEfforts;
    }
    std::vector<WatchEffort> EffortWatch(const EffortWatchOptions& options) const;

    // The change history and the export log (CDocHistory.cpp), where the database keeps them: an
    // existing SQL Server database has neither. Each is asked of the database once per sign-in.
    struct Offer {
        bool offered = false;
        QString whyNot; // for the disabled command's tooltip
    };
    // Whether the database keeps a history of changes that this login may read.
    Offer HistoryOffer();
    // Whether this login may read the export log: the database keeps one and the login is one of
    // its administrators.
    Offer ExportLogOffer();
    // Whether a subject export must be recorded before its file is put in place: always, unless the
    // database plainly keeps no export log.
    bool ExportsLogged();

signals:
    // While a status node is filled: projects placed so far out of the node's total.
    void FillProgress(int done, int total);
    // The compliance image the selected project's tree item should show now.
    void SelectedProjectImage(int image, int flags);
    // What the compliance watch is worked out from has changed.
    void WatchChanged();
    // People's effort rows have changed (read again, or one person's noted).
    void EffortsChanged();

private:
    // A cost center the table lacks (a project saved or made since the tree was built) is asked of
    // the database and entered; true when the table has it now.
    bool KnowCostCenter(float costCenter);
    // Whether the tree reads a status and its approvals in one call (uspGetTreebyStatus): where the
    // database offers it and ReadTreePerProject did not say otherwise. Asked of the database once per
    // session.
    bool ReadsTreeByStatus();
    // Reads the efforts of the next people of the queue: a range of them in one call where the
    // database offers it, else the next one. False when the read failed.
    bool ReadNextEfforts();
    // Whether the database offers the procedure, asked once per session: a question the server could
    // not answer is asked again next time.
    bool Offers(const char* procedure, vellumox::Offered& known);
    int FailedLoad(float costCenter);

    // Each status's projects and their approvals, as the last tree build read them.
    std::map<std::int32_t, std::vector<WatchProject>> m_WatchProjects;
    CommitmentProjects ProjectsForCommitment() const;
    // Each person's current effort rows, and the people still to read in this pass.
    std::map<std::int32_t, std::vector<store::EffortRow>> m_PersonEfforts;
    std::vector<std::int32_t> m_effortQueue;
    std::size_t m_effortNext = 0;
    bool m_effortReadFailed = false;
    bool m_opened = false;
    bool m_stopFill = false;
    bool m_treePerProject = false;
    vellumox::Offered m_treeByStatus = vellumox::Offered::Unknown;
    int m_effortRange = kEffortRange;
    vellumox::Offered m_effortsByRange = vellumox::Offered::Unknown;
    vellumox::Offered m_history = vellumox::Offered::Unknown;
    vellumox::Offered m_logExport = vellumox::Offered::Unknown;
    vellumox::Offered m_exportLog = vellumox::Offered::Unknown;
};

} // namespace novarel
