/*
 * Shows a project's release requests and past releases in two lists, and writes the subjects of a
 * chosen release to a file again or deletes that release. A release is identified by its title and
 * date, as read back from the selected row. For a re-write the subject ids are first read into
 * m_subjectIds; Export then asks for a path and passes the ids to ExportSubjects, with a callback
 * that keeps the windows alive and carries a Cancel back. The export-log callback, when one is
 * set, is handed over in the same call. The outcome's status picks the message shown.
 */
#include "CReleaseSubjectsDlg.h"

#include "document/ReleaseStore.h"
#include "document/SubjectExport.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "ui_CReleaseSubjectsDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QShowEvent>
#include <optional>

namespace novarel {
namespace {

// Column widths are given in dialog units: a quarter of the font's average character width.
int DialogUnits(const QWidget* widget, int units) {
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The alphabet has 52 letters, and adding 26, half of that, rounds the average width to the
    // nearest pixel: an advance of 400 gives 426 / 52 = 8, where 400 / 52 would give 7.
    const int baseX = (widget->fontMetrics().horizontalAdvance(alphabet) + 26) / 52;
    // Multiplying before the integer division keeps the fraction: 80 units at a base of 7 give 560
    // / 4 = 140, while 7 / 4 first would leave only 80.
    return units * baseX / 4;
}

void SetUpList(QTreeWidget* list) {
    const int widths[] = {100, 80, 100};
    int total = 0;
    for (int column = 0; column < 3; ++column) {
        const int width = DialogUnits(list, widths[column]);
        list->setColumnWidth(column, width);
        total += width;
    }
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    // Room for the three columns, both frame edges and a vertical scroll bar, so the columns are
    // in view without scrolling sideways.
    list->setMinimumWidth(total + 2 * list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void Fill(QTreeWidget* list, const Loaded<std::vector<store::ReleaseRow>>& rows) {
    // Each item is created with the list as its parent, which appends it and makes the list its
    // owner. The order of the texts puts the title in column 0 and the date in column 2, where
    // SelectedRelease reads them.
    for (const store::ReleaseRow& row : rows.Value())
        new QTreeWidgetItem(list, {row.title, QString::number(row.subjects), row.date});
}

// The release's name as a file name: a separator in it would name another folder.
QString ProposedFileName(QString name) {
    // Both kinds of separator are replaced: "A/B\C" becomes "A-B-C".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return name.trimmed();
}

// How often a running export lets the windows repaint and the Cancel button answer: after this
// many subjects, and sooner when they come slowly.
constexpr int kPumpEverySubjects = 256;
constexpr qint64 kPumpEveryMs = 40;
// A smaller export that takes this long shows its progress too.
constexpr qint64 kProgressAfterMs = 1000;

constexpr const char* kCannotReadRelease =
    "Error: Can't read the subjects of this release. No file was written.";
constexpr const char* kCannotRecord =
    "Error: The export could not be recorded in the export log, so no file was written.";
constexpr const char* kCannotReadSubject =
    "Error: Can't read a subject of this release. No file was written; any earlier file of that name is "
    "unchanged.";

} // namespace

CReleaseSubjectsDlg::CReleaseSubjectsDlg(MyADO& ado, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CReleaseSubjectsDlg>()), m_ado(ado) {
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/novarel.png")));
    SetUpList(m_ui->requestsList);
    SetUpList(m_ui->releasedList);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->rewriteButton, &QPushButton::clicked, this, &CReleaseSubjectsDlg::OnReWrite);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CReleaseSubjectsDlg::OnDelete);
}

CReleaseSubjectsDlg::~CReleaseSubjectsDlg() = default;

QTreeWidget* CReleaseSubjectsDlg::RequestsList() const {
    return m_ui->requestsList;
}

QTreeWidget* CReleaseSubjectsDlg::ReleasedList() const {
    return m_ui->releasedList;
}

void CReleaseSubjectsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window system showing it again (after minimizing) reads nothing.
    if (!event->spontaneous())
        OnInitDialog();
}

void CReleaseSubjectsDlg::OnInitDialog() {
    LoadLists();
}

void CReleaseSubjectsDlg::LoadLists() {
    m_ui->requestsList->clear();
    m_ui->releasedList->clear();
    Fill(m_ui->requestsList, store::LoadRequests(m_ado, m_projectId));
    Fill(m_ui->releasedList, store::LoadReleases(m_ado, m_projectId));
}

// Gives the first selected row's title and date; without a selection it returns false and leaves
// both arguments as they were.
bool CReleaseSubjectsDlg::SelectedRelease(QString& name, QString& date) const {
    const QList<QTreeWidgetItem*> selected = m_ui->releasedList->selectedItems();
    if (selected.isEmpty())
        return false;
    name = selected.front()->text(0);
    date = selected.front()->text(2);
    return true;
}

void CReleaseSubjectsDlg::OnReWrite() {
    QString name, date;
    if (!SelectedRelease(name, date)) {
        platform::MessageBox(QStringLiteral("Please Make a Selection!"), platform::MessageKind::OkStop);
        return;
    }
    bool read = false;
    {
        // The inner block ends the wait cursor before a message box or the file dialog appears.
        platform::WaitCursor wait;
        // Emptied before the read, so a failed one does not leave the ids of an earlier release
        // behind.
        m_subjectIds.clear();
        auto ids = store::SubjectIdsReleased(m_ado, m_projectId, name, date);
        read = ids.Ok();
        if (read)
            m_subjectIds = std::move(ids.Value());
    }
    // A file of the header alone would pass for an empty release.
    if (!read) {
        platform::MessageBox(QString::fromLatin1(kCannotReadRelease), platform::MessageKind::OkStop);
        return;
    }
    Export(name, date);
}

void CReleaseSubjectsDlg::Export(const QString& name, const QString& date) {
    const QString path = platform::GetSaveFileName(
        {QString::fromLatin1(kFilter), QStringLiteral("csv"), ProposedFileName(name), {}});
    if (path.isEmpty())
        return;

    // Held in an optional so that showProgress can end the wait cursor early; the later reset then
    // finds it empty and does nothing.
    std::optional<platform::WaitCursor> wait;
    wait.emplace();
    std::unique_ptr<QProgressDialog> progress;
    auto showProgress = [&](int total) {
        progress = std::make_unique<QProgressDialog>(
            QStringLiteral("Writing %1 subjects to %2...").arg(total).arg(QFileInfo(path).fileName()),
            QStringLiteral("Cancel"), 0, total, this);
        progress->setObjectName(QStringLiteral("exportProgress"));
        progress->setWindowTitle(QString::fromLatin1(platform::kAppTitle));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        // Without auto close and auto reset the dialog stays up at the last subject, until
        // progress.reset() below destroys it.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        wait.reset(); // the Cancel button wants the ordinary pointer
        progress->show();
        QApplication::processEvents();
    };
    const int total = static_cast<int>(m_subjectIds.size());
    if (total >= kProgressAtOnce)
        showProgress(total);

    QElapsedTimer running, sincePump;
    running.start();
    sincePump.start();
    const ExportOutcome outcome = ExportSubjects(
        m_ado, m_subjectIds, path,
        [&](int done, int count) {
            // Events are handled at multiples of 256 or once 40 ms have passed: subject 300 after
            // 10 ms just goes on, subject 512 does not.
            if (done % kPumpEverySubjects != 0 && sincePump.elapsed() < kPumpEveryMs)
                return true;
            sincePump.restart();
            if (!progress && running.elapsed() >= kProgressAfterMs)
                showProgress(count);
            if (!progress) {
                emit ExportProgressed(done, count);
                // With no modal progress dialog up, clicks and keys are held back; handled here,
                // they could start another re-write or a delete inside the running export.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                return true;
            }
            progress->setValue(done);
            emit ExportProgressed(done, count);
            QApplication::processEvents();
            return !progress->wasCanceled();
        },
        m_logExport ? ExportRecord([&](int lines) { return m_logExport(name, date, lines, path); })
                    : ExportRecord());
    // Both are gone before the switch, so a message box appears without the progress dialog or the
    // wait cursor.
    progress.reset();
    wait.reset();

    switch (outcome.status) {
    case ExportStatus::OpenFailed:
        platform::MessageBox(QStringLiteral("Error: Can't open output file."), platform::MessageKind::OkStop);
        break;
    case ExportStatus::WriteFailed:
        platform::MessageBox(QStringLiteral("Error: Can't write output file."),
                             platform::MessageKind::OkStop);
        break;
    case ExportStatus::ReadFailed:
        platform::MessageBox(QString::fromLatin1(kCannotReadSubject), platform::MessageKind::OkStop);
        break;
    case ExportStatus::NotRecorded:
        platform::MessageBox(QString::fromLatin1(kCannotRecord), platform::MessageKind::OkStop);
        break;
    case ExportStatus::Written:   // no message reports success
    case ExportStatus::Cancelled: // the user knows
        break;
    }
}

void CReleaseSubjectsDlg::OnDelete() {
    QString name, date;
    if (!SelectedRelease(name, date)) {
        platform::MessageBox(QStringLiteral("Please Make a Selection!"), platform::MessageKind::OkStop);
        return;
    }
    {
        platform::WaitCursor wait;
        store::DeleteRelease(m_ado, m_projectId, name, date);
    }
    // Both lists are read again, so the rows follow the database and not the click.
    LoadLists();
}

} // namespace novarel
