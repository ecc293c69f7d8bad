// The Release Subjects dialog: a project's release requests and releases; writes a release's
// subjects again as a comma-separated file (ReWrite) and deletes a release.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MyADO;
class QTreeWidget;

namespace Ui {
class CReleaseSubjectsDlg;
}

namespace novarel {

class CReleaseSubjectsDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog reads and deletes through the session it is given.
    explicit CReleaseSubjectsDlg(MyADO& ado, QWidget* parent = nullptr);
    ~CReleaseSubjectsDlg() override;

    void SetProjectId(std::int32_t projectId) { m_projectId = projectId; }
    // Records an export in the database's export log: the release's name and date as the list shows
    // them, the number of subjects written and the file; true when recorded. Set, every export is
    // recorded before its file takes its place, and one that cannot be recorded writes no file.
    using ExportLogger =
        std::function<bool(const QString& release, const QString& date, int subjects, const QString& file)>;
    void SetExportLogger(ExportLogger logger) { m_logExport = std::move(logger); }
    std::int32_t ProjectId() const { return m_projectId; }
    // The ids read by the last ReWrite, in order.
    const std::vector<std::int32_t>& SubjectIds() const { return m_subjectIds; }

    QTreeWidget* RequestsList() const;
    QTreeWidget* ReleasedList() const;

    // Fills both lists; runs when the dialog is shown.
    void OnInitDialog();
    // Empties both lists and reads them again.
    void LoadLists();
    // Reads the selected release's subject ids and exports them.
    void OnReWrite();
    // Deletes the selected release, without a question, and reloads the lists.
    void OnDelete();
    // Asks for the file (proposing `name`) and writes the subjects of SubjectIds() into it; the
    // release is named by `name` and `date` in the export log.
    void Export(const QString& name, const QString& date = {});

    static constexpr const char* kFilter = "Comma Delimited Files (*.csv)|*.csv|All Files (*.*)|*.*||";
    // From this many subjects on, the export shows its progress at once; a smaller one shows it
    // when it has taken a second.
    static constexpr int kProgressAtOnce = 1000;

signals:
    // A running export has shown its progress (the progress window's value is set) and is about
    // to let the windows repaint and its Cancel button answer.
    void ExportProgressed(int done, int total);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The Name and Release Date of the selected Released row; false when no row is selected.
    bool SelectedRelease(QString& name, QString& date) const;

    std::unique_ptr<Ui::CReleaseSubjectsDlg> m_ui;
    MyADO& m_ado;
    std::int32_t m_projectId = -1;
    std::vector<std::int32_t> m_subjectIds;
    ExportLogger m_logExport;
};

} // namespace novarel
