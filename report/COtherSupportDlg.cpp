/*
 * Lets the user pick a researcher, the kinds of project and a layout, then writes the report to a
 * chosen file. OnOK drives the work: it reads the controls into the members, asks for a path,
 * opens the file and either completes the template copy itself or hands the open file to
 * WriteCurrentLayout. Both ways gather through the callbacks, which have to be set before OK for
 * the report to have entries. The path is recorded and the dialog accepted only after the commit
 * succeeds; an unreadable template closes the dialog, while other failures leave it open for
 * another try.
 */
#include "COtherSupportDlg.h"

#include "CurrentSupport.h"
#include "ReportWriter.h"
#include "platform/Clock.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "platform/SaveFile.h"
#include "platform/WaitCursor.h"
#include "ui_COtherSupportDlg.h"

#include <QSaveFile>
#include <QShowEvent>
#include <algorithm>

namespace novarel {
namespace {
constexpr const char* kNoResearcher = "You must select a researcher!";
constexpr const char* kCannotOpen = "Error: Can't open output file.";
constexpr const char* kCannotWrite =
    "Error: Can't write output file. Any earlier file of that name is unchanged.";
constexpr const char* kCannotGather =
    "Error: Can't read the researcher's projects from the database. No report was written; any earlier "
    "file of that name is unchanged.";
// Pairs of a description and a pattern, separated by bars and closed by a double bar. The current
// layout's list starts with PDF, in step with the pdf suffix OnOK passes beside it.
constexpr const char* kFilter = "Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*||";
constexpr const char* kCurrentFilter =
    "PDF Files (*.pdf)|*.pdf|Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*||";
} // namespace

COtherSupportDlg::COtherSupportDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::COtherSupportDlg>()) {
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/novarel.png")));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &COtherSupportDlg::OnOK);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The place of performance belongs to the current layout only.
    connect(m_ui->currentRadio, &QRadioButton::toggled, this, [this](bool on) {
        m_ui->placeLabel->setEnabled(on);
        m_ui->placeEdit->setEnabled(on);
    });
}

// Defaulted here and not in the header, because deleting m_ui needs the complete Ui type, which
// the header only declares.
COtherSupportDlg::~COtherSupportDlg() = default;

void COtherSupportDlg::SetResearchers(const QStringList& names) {
    QStringList sorted = names;
    // Case is ignored, and the stable sort keeps names that differ only in case in the order they
    // came.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_ui->researcherCombo->clear();
    m_ui->researcherCombo->addItems(sorted);
    // Filling an empty combo box makes its first item current; this undoes it, so no researcher is
    // chosen unasked.
    m_ui->researcherCombo->setCurrentIndex(-1);
}

// Reflects the members as of the last exchange, not what the boxes show now. The values are
// positional and must follow the field order of SupportChoice.
SupportChoice COtherSupportDlg::Choice() const {
    return {m_active != 0, m_pending != 0, m_closed != 0, m_closedNotFunded != 0, m_clinical != 0};
}

// Works both ways: with m_bSaveAndValidate set the controls are read into the members, otherwise
// the members are shown in the controls.
void COtherSupportDlg::DoDataExchange(platform::CDataExchange* pDX) {
    if (!pDX->m_bSaveAndValidate && m_researcher.isEmpty()) {
        // No researcher yet: the box starts empty rather than on its first name.
        m_ui->researcherCombo->setCurrentIndex(-1);
        m_ui->researcherCombo->setEditText(QString());
    } else {
        platform::DDX_CBString(pDX, m_ui->researcherCombo, m_researcher);
    }
    platform::DDX_Check(pDX, m_ui->activeCheck, m_active);
    platform::DDX_Check(pDX, m_ui->pendingCheck, m_pending);
    platform::DDX_Check(pDX, m_ui->closedCheck, m_closed);
    platform::DDX_Check(pDX, m_ui->closedNotFundedCheck, m_closedNotFunded);
    platform::DDX_Check(pDX, m_ui->clinicalCheck, m_clinical);
    if (pDX->m_bSaveAndValidate) {
        m_layout = m_ui->currentRadio->isChecked() ? CurrentLayout : ContinuationPage;
        m_place = m_ui->placeEdit->text().trimmed();
    } else {
        (m_layout == CurrentLayout ? m_ui->currentRadio : m_ui->continuationRadio)->setChecked(true);
        m_ui->placeEdit->setText(m_place);
        // Set here as well as in the toggled handler, since that signal is not emitted when the
        // radio button already has the wanted state.
        m_ui->placeLabel->setEnabled(m_layout == CurrentLayout);
        m_ui->placeEdit->setEnabled(m_layout == CurrentLayout);
    }
}

void COtherSupportDlg::OnInitDialog() {
    UpdateData(false);
    m_ui->researcherCombo->setFocus(Qt::OtherFocusReason);
}

void COtherSupportDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window.
    // Filling the controls again then would overwrite edits not yet read into the members.
    if (!event->spontaneous())
        OnInitDialog();
}

void COtherSupportDlg::OnOK() {
    if (!UpdateData(true))
        return;
    if (m_researcher.isEmpty()) {
        platform::MessageBox(QString::fromLatin1(kNoResearcher), platform::MessageKind::OkStop);
        m_ui->researcherCombo->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool current = m_layout == CurrentLayout;
    platform::SaveFileRequest request{QString::fromLatin1(kFilter), QStringLiteral("rtf"), {}, {}};
    if (current)
        request = {QString::fromLatin1(kCurrentFilter), QStringLiteral("pdf"), {}, {}};
    const QString path = platform::GetSaveFileName(request);
    // Cancelling the file dialog closes this one too, as rejected.
    if (path.isEmpty()) {
        reject();
        return;
    }
    // The report goes to a temporary file beside the chosen one and replaces it only when it is
    // complete: a failure on the way leaves an earlier report as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        platform::MessageBox(QString::fromLatin1(kCannotOpen), platform::MessageKind::OkStop);
        return;
    }
    if (current) {
        // From here WriteCurrentLayout does everything left, including the messages, the commit
        // and accept().
        WriteCurrentLayout(file, path);
        return;
    }
    // The template copy goes in first; WriteReport later works on the same open file.
    report::TemplateCopy copied = report::CopyTemplate(file);
    // Out to the disk before the entries are gathered: a full disk shows now, not after the wait.
    if (copied == report::TemplateCopy::Copied && !file.flush())
        copied = report::TemplateCopy::WriteFailed;
    switch (copied) {
    case report::TemplateCopy::Copied:
        break;
    case report::TemplateCopy::Unreadable: // said so already
        file.cancelWriting();
        reject();
        return;
    case report::TemplateCopy::WriteFailed:
        file.cancelWriting();
        platform::MessageBox(QString::fromLatin1(kCannotWrite), platform::MessageKind::OkStop);
        return;
    }
    std::optional<std::vector<SupportEntry>> entries;
    {
        // The inner block restores the cursor before a message box can open. Without a gatherer
        // the list is empty but present, which counts as success and not as a failed read.
        platform::WaitCursor wait;
        entries = m_gather ? m_gather(m_researcher, Choice()) : std::vector<SupportEntry>{};
    }
    // A report missing what could not be read would pass for the whole one.
    if (!entries) {
        file.cancelWriting();
        platform::MessageBox(QString::fromLatin1(kCannotGather), platform::MessageKind::OkStop);
        return;
    }
    m_entries = std::move(*entries);
    // Changed only after gathering, so m_gather gets the name without this conversion.
    m_researcher = m_researcher.toUpper();
    {
        platform::WaitCursor wait;
        report::WriteReport(file, m_researcher, m_entries);
    }
    // A write that failed inside WriteReport also shows here, because QSaveFile remembers the
    // error and then refuses to commit.
    if (!platform::CommitSaveFile(file)) {
        platform::MessageBox(QString::fromLatin1(kCannotWrite), platform::MessageKind::OkStop);
        return;
    }
    m_reportPath = path;
    accept();
}

// Expects the file open for writing. The details are read only when the entries were, and either
// one missing ends the attempt before anything is written.
void COtherSupportDlg::WriteCurrentLayout(QSaveFile& file, const QString& path) {
    std::optional<std::vector<SupportEntry>> entries;
    std::optional<std::map<std::int32_t, report::SupportDetails>> details;
    {
        platform::WaitCursor wait;
        entries = m_gather ? m_gather(m_researcher, Choice()) : std::vector<SupportEntry>{};
        if (entries)
            details = m_details ? m_details(*entries) : std::map<std::int32_t, report::SupportDetails>{};
    }
    // A report missing what could not be read would pass for the whole one.
    if (!entries || !details) {
        file.cancelWriting();
        platform::MessageBox(QString::fromLatin1(kCannotGather), platform::MessageKind::OkStop);
        return;
    }
    m_entries = std::move(*entries);
    const std::vector<report::Block> blocks = report::CurrentSupportBlocks(
        report::BuildCurrentSupport(m_researcher, m_entries, *details, m_place, platform::Today()));
    bool written = false;
    {
        platform::WaitCursor wait;
        // The type chosen in the save dialog: rich text for a name ending in .rtf, else PDF.
        if (path.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) {
            const QByteArray rtf = report::CurrentSupportRtf(blocks);
            // A short write counts as a failure, as does the -1 that write returns on an error.
            written = file.write(rtf) == rtf.size();
        } else {
            written = report::WriteCurrentSupportPdf(
                file, blocks, QStringLiteral("Current and Pending Support: %1").arg(m_researcher));
        }
    }
    if (!written) {
        file.cancelWriting();
        platform::MessageBox(QString::fromLatin1(kCannotWrite), platform::MessageKind::OkStop);
        return;
    }
    if (!platform::CommitSaveFile(file)) {
        platform::MessageBox(QString::fromLatin1(kCannotWrite), platform::MessageKind::OkStop);
        return;
    }
    // Set only after the commit, so a failed attempt does not record its path.
    m_reportPath = path;
    accept();
}

} // namespace novarel
