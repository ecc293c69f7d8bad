// The staff dialog: one person of the institution, found by user name or preselected by full name,
// edited or entered new, and written to the database at once by OK and Save. Saving a person as
// "Active - No Password" also gives the user name access to the database, so that the person can
// sign in with the initial password.
#pragma once

#include "document/CPersonRec.h"
#include "document/EffortCommitment.h"
#include "platform/DataExchange.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MyADO;
class QAbstractButton;
class QComboBox;
class QTreeWidget;

namespace Ui {
class CStaffDlg;
}

namespace novarel {

class CStaffDlg : public QDialog, public platform::CExchangeForm {
    Q_OBJECT
public:
    // The person status, by its index in the status list.
    enum Status { StatusActive = 0, StatusInactive = 1, StatusNoPassword = 2, StatusAdministrator = 3 };
    // The effort list's columns; the last three carry ids and are hidden.
    enum EffortColumn { ColCostCenter, ColPosition, ColPercent, ColStart, ColProjectId, ColGrantId, ColPeId };

    // Reads the person table again and returns its entries.
    using PersonTableLoader = std::function<std::vector<CPersonRec>()>;
    // Fills the effort list with the current effort rows of the person of that full name.
    using EffortFiller = std::function<void(const QString& fullName, QTreeWidget* list)>;
    // The current project's ids, which a new effort row starts with.
    struct ProjectIds {
        std::int32_t projectId = -1;
        std::int32_t grantId = -1;
    };
    using CurrentProject = std::function<ProjectIds()>;
    // Loads the project of a cost center into the main window.
    using ProjectLoader = std::function<void(float costCenter)>;
    // The commitment of a person from the effort rows just read for them.
    using CommitmentSource = std::function<Commitment(std::int32_t persId)>;

    explicit CStaffDlg(QWidget* parent = nullptr);
    ~CStaffDlg() override;

    // Set by the opener before the dialog is shown. The session runs every read and write.
    void SetSession(MyADO* ado) { m_ado = ado; }
    // The person table as the document holds it, and how to read it again.
    void SetPersons(std::vector<CPersonRec> persons) { m_persons = std::move(persons); }
    void SetPersonTableLoader(PersonTableLoader loader) { m_loadPersons = std::move(loader); }
    // After OK or Save: the current project's personnel and the views.
    void SetRefresher(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    void SetEffortFiller(EffortFiller filler) { m_fillEfforts = std::move(filler); }
    void SetCurrentProject(CurrentProject current) { m_currentProject = std::move(current); }
    void SetProjectLoader(ProjectLoader loader) { m_loadProject = std::move(loader); }
    // Under the effort list: the person's total on current and pending projects, with its picture.
    void SetCommitmentSource(CommitmentSource source) { m_commitment = std::move(source); }
    // Opens the History window of a person (the id and the full name). Set with an empty reason, the
    // History button opens it for the person shown; without, the button stays disabled and its
    // tooltip gives the reason (the database keeps no history).
    using HistoryOpener = std::function<void(std::int32_t persId, const QString& fullName)>;
    void SetHistory(HistoryOpener opener, const QString& whyNot = {}) {
        m_openHistory = std::move(opener);
        m_historyWhyNot = whyNot;
    }
    // A full name ("last, first", letter case ignored) preselects that person; empty opens blank.
    void SetFullName(const QString& fullName) { m_fullName = fullName; }

    // -1: no person loaded; 0: a new person being entered (after NEW); else the PersId.
    std::int32_t PersId() const { return m_persId; }
    const QString& FullName() const { return m_fullName; }
    const QString& UserName() const { return m_userName; }
    const QString& LastName() const { return m_lastName; }
    const QString& FirstName() const { return m_firstName; }
    const QString& CitiTraining() const { return m_citi; }
    const QString& CitiReview() const { return m_review; }
    const QString& NihTraining() const { return m_nih; }
    const QString& OtherTraining() const { return m_others; }
    int StatusIndex() const { return m_status; }
    // True when effort rows were added, changed or ended since the document's personnel was last
    // refreshed (OK and Save refresh it).
    bool EffortsChanged() const { return m_effortsChanged; }
    QTreeWidget* EffortList() const;

    // The effort list's columns, the user names, and the preselected person if any.
    void OnInitDialog();
    // Empties the user-name list and fills it with the user names of the person table, sorted and
    // in upper case, keeping the text the box shows.
    void FillUserNames();
    // Reads the person table again, then the person of that user name into the form; an unknown
    // name blanks the names and the training but keeps the review and the status.
    void LoadPersonByUserName(const QString& userName);
    // A blank form for a new person with the status "Active - No Password".
    void OnNew();
    // Reads the form, asks when the person seems to exist, saves, refreshes; OK then closes.
    void OnOK();
    void OnSave();
    // True when the table pers has a row with the user name, or with the first and last name.
    bool PersonExists();
    // Writes the members to the database; false (with nothing shown) when a name is empty, and
    // false after "Write error on table Pers!" when the write failed.
    bool SavePerson();
    // Before an existing person is written: takes what someone else saved meanwhile, asking about
    // the fields both changed. False: nothing is to be written (the person went back to editing,
    // or was told why).
    bool MergeWithSaved();
    CPersonRec Current() const;
    void ShowPerson(const CPersonRec& person);

    // The effort buttons. Add saves a person not yet saved first (without the duplicate question)
    // and opens Percent Effort for a new row; Edit opens it on the selected row; Delete ends the
    // selected row at once. Each reloads the person and the effort list afterwards.
    void OnAddEffort();
    void OnEditEffort();
    void OnDeleteEffort();
    // The person's effort history.
    void OnPeHistory();
    // The recorded changes of the person shown (the History button).
    void OnHistory();
    // A double-click on the effort list: loads the selected row's project, then does what OK does.
    void OnEffortDoubleClick();

    void DoDataExchange(platform::CDataExchange* pDX) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* ExchangeWidget() override { return this; }

private:
    void OnButton(QAbstractButton* button);
    // Steps 1 to 4 of OK and Save; true when the person was saved.
    bool ReadAndSave();
    // The access of a user name saved as "Active - No Password".
    void GiveAccess();
    void FillEfforts();
    void ClearEfforts();
    void ShowCommitment(const Commitment& commitment);
    // History is there for a saved person where the database keeps a history.
    void UpdateHistoryButton();

    std::unique_ptr<Ui::CStaffDlg> m_ui;
    MyADO* m_ado = nullptr;
    std::vector<CPersonRec> m_persons;
    PersonTableLoader m_loadPersons;
    std::function<void()> m_refresh;
    EffortFiller m_fillEfforts;
    CurrentProject m_currentProject;
    ProjectLoader m_loadProject;
    CommitmentSource m_commitment;
    HistoryOpener m_openHistory;
    QString m_historyWhyNot;
    bool m_effortsChanged = false;

    std::int32_t m_persId = -1;
    // The person as loaded or last saved: a save keeps what someone else changed meanwhile.
    CPersonRec m_loaded;
    QString m_fullName;
    QString m_userName;
    QString m_lastName;
    QString m_firstName;
    QString m_citi;
    QString m_review;
    QString m_nih;
    QString m_others;
    int m_status = -1;
};

} // namespace novarel
