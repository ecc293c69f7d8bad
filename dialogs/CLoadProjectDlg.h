// Load Project: the projects on which one person has percent effort. A double-click on a row loads
// that project and closes the list; Enter and Escape close it without loading anything.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QTreeWidget;

namespace Ui {
class CLoadProjectDlg;
}

namespace novarel {

class CLoadProjectDlg : public QDialog {
    Q_OBJECT
public:
    // Appends the person's effort rows (cost center and position) to the list.
    using EffortFiller = std::function<void(const QString& fullName, QTreeWidget* list)>;
    // Loads the project of a cost center into the main window.
    using ProjectLoader = std::function<void(float costCenter)>;

    explicit CLoadProjectDlg(QWidget* parent = nullptr);
    ~CLoadProjectDlg() override;

    // Set by the opener before the dialog is shown.
    void SetFullName(const QString& fullName) { m_fullName = fullName; }
    void SetEffortFiller(EffortFiller filler) { m_fillEfforts = std::move(filler); }
    void SetProjectLoader(ProjectLoader loader) { m_loadProject = std::move(loader); }

    const QString& FullName() const { return m_fullName; }
    QTreeWidget* List() const;

    // The caption with the name, the two columns, the rows.
    void OnInitDialog();
    // Loads the project of the selected row and closes; without a selection nothing happens.
    void OnDoubleClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::CLoadProjectDlg> m_ui;
    QString m_fullName;
    EffortFiller m_fillEfforts;
    ProjectLoader m_loadProject;
};

} // namespace novarel
