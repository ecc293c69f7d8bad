// The project form: the current project's grant, dates, amounts and descriptions, on the "Project"
// tab. It shows the document's project and collects its fields back when the document asks, marks
// the document modified on every edit, and fills its two drop-down lists from the database.
#pragma once

#include "platform/Layout.h"

#include <QString>
#include <cstdint>
#include <memory>

class QComboBox;

namespace Ui {
class CViewFormStudy;
}

namespace novarel {

class CDoc;

class CViewFormStudy : public platform::CFormViewBase {
    Q_OBJECT
public:
    explicit CViewFormStudy(QWidget* parent = nullptr);
    ~CViewFormStudy() override;

    void OnInitialUpdate() override;
    void OnUpdate(platform::CView* sender, int hint) override;
    void DoDataExchange(platform::CDataExchange* pDX) override;

signals:
    // A right click on the form's background: the Find Project dialog's turn.
    void FindProjectRequested();
    // Add on a project that exists: the staff dialog's turn.
    void AddPersonRequested();
    // History on a saved project, where the database keeps one: the History window's turn.
    void HistoryRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FillForm();
    void CollectForm();
    void SetModified();
    void OnGrantNoSelected(int index);
    void OnStatusChanged();
    void OnCostCenterLeft();
    void OnAddClicked();
    // History is there for a saved project where the database keeps a history; the tooltip of a
    // disabled one says why not.
    void UpdateHistoryButton();
    // Refills a list from the database, keeping the text its edit part shows.
    void RefillGrantNumbers(int status);
    void RefillPiNames();

    std::unique_ptr<Ui::CViewFormStudy> m_ui;
    CDoc* m_pDoc = nullptr;
    bool m_exchanging = false;
    // Set while the event that chooses from the Grant No list is handled (a click or Return in its
    // open list, a stepping key or the wheel on the closed box). Qt also reports a typed text
    // that equals an item as activated when it is confirmed (Return, or leaving the box); that
    // is no choice from the list and copies no grant.
    bool m_grantNoListChoice = false;
    void NoteGrantNoListChoice();

    // The members behind the controls, with their values before any project is shown.
    float m_costCenter = 0;
    int m_status = -1;
    QString m_piName;
    QString m_grantNo;
    QString m_yrFunded;
    QString m_dateSub;
    QString m_source;
    QString m_projectTitle;
    int m_humanSubjects = 0;
    int m_animals = 0;
    QString m_projectStart;
    QString m_projectEnd;
    float m_tdr = -999.0f;
    float m_tfa = -999.0f;
    QString m_cyStart;
    QString m_cyEnd;
    float m_cdr = -999.0f;
    float m_drfa = -999.0f;
    QString m_description;
    QString m_overlap;
    QString m_priorityScore;
    QString m_percentile;
};

// The document's list operations on the form's drop-downs: each empties the list, fills it with
// what the database returns, in order, and puts back the text the edit part showed.
void FillGrantNoCombo(CDoc& doc, QComboBox* combo, std::int32_t status);
void FillPiNameCombo(CDoc& doc, QComboBox* combo);

} // namespace novarel
