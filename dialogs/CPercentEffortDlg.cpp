#include "CPercentEffortDlg.h"

#include "PersonEfforts.h"
#include "document/EffortStore.h"
#include "fields/DateFields.h"
#include "fields/FieldRules.h"
#include "platform/MessageService.h"
#include "ui_CPercentEffortDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace novarel {
namespace {
constexpr const char* kProjectNotFound = "Project Not Found!";
constexpr const char* kNoCostCenter = "You must select a Cost Center!";
constexpr const char* kDataError = "Data Error!";
constexpr const char* kWriteError = "Error in write to table PE!";
// The cost centers offered are those of the active projects.
constexpr std::int32_t kActiveStatus = 0;
} // namespace

CPercentEffortDlg::CPercentEffortDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CPercentEffortDlg>()) {
    m_ui->setupUi(this);
    m_ui->positionCombo->setCurrentIndex(-1);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CPercentEffortDlg::OnOK);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CPercentEffortDlg::reject);

    QComboBox* box = m_ui->costCenterCombo;
    // Typed cost centers are looked up when the box is left; the list's own completion would make a
    // choice the user did not make.
    box->setCompleter(nullptr);
    // The box, not its line edit, has the focus (the edit hands it on) and hears it go.
    box->installEventFilter(this);
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        m_costCenterFound = false;
    });
    connect(box, &QComboBox::activated, this, [this, box](int index) {
        // Qt also "activates" an entry matching the text when the box is merely left; leaving the
        // box has its own look-up (eventFilter).
        const QWidget* focus = QApplication::focusWidget();
        if (focus != box && focus != box->lineEdit() && !box->view()->isVisible())
            return;
        LookUpCostCenter(box->itemData(index).toFloat());
    });
}

CPercentEffortDlg::~CPercentEffortDlg() {
    // The box loses the focus as the dialog goes, which must look nothing up then.
    m_ui->costCenterCombo->removeEventFilter(this);
    disconnect(m_ui->costCenterCombo, nullptr, this, nullptr);
}

void CPercentEffortDlg::DoDataExchange(platform::CDataExchange* pDX) {
    using platform::DDX_Text;
    if (m_mode == ModeEdit)
        m_costCenterShown = m_costCenter;
    DDX_Text(pDX, m_ui->costCenterCombo->lineEdit(), m_costCenter);
    DDX_Text(pDX, m_ui->positionCombo->lineEdit(), m_position);
    fields::DDX_Date(pDX, m_ui->startEdit, m_start);
    DDX_Text(pDX, m_ui->percentEdit, m_time);
    DDX_Text(pDX, m_ui->costCenterShownEdit, m_costCenterShown);
}

void CPercentEffortDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        OnInitDialog();
}

void CPercentEffortDlg::OnInitDialog() {
    const bool add = m_mode == ModeAdd;
    m_ui->costCenterCombo->setVisible(add);
    m_ui->costCenterShownEdit->setVisible(!add);
    m_ui->costCenterLabel->setBuddy(add ? static_cast<QWidget*>(m_ui->costCenterCombo)
                                        : static_cast<QWidget*>(m_ui->costCenterShownEdit));
    // An edited row keeps the project it has; a new one gets its project by a look-up.
    m_costCenterFound = !add;
    m_edited = false;

    QComboBox* box = m_ui->costCenterCombo;
    const QSignalBlocker quiet(box);
    box->clear();
    if (m_ado) {
        const auto costCenters = store::CostCentersOfStatus(*m_ado, kActiveStatus);
        for (float costCenter : costCenters.Value())
            box->addItem(CostCenterText(costCenter), costCenter);
    }
    box->setCurrentIndex(-1);
    UpdateData(false);
    if (add)
        box->setFocus(Qt::OtherFocusReason);
    else
        m_ui->percentEdit->setFocus(Qt::OtherFocusReason);
}

bool CPercentEffortDlg::eventFilter(QObject* watched, QEvent* event) {
    QComboBox* box = m_ui->costCenterCombo;
    if (watched == box && event->type() == QEvent::FocusOut && m_edited && isVisible()) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The box's own list opening, or another window coming forward, is no leaving of the box;
        // nor is going to Cancel, which writes nothing anyway.
        const QWidget* next = QApplication::focusWidget();
        const bool toCancel = next && next == m_ui->buttonBox->button(QDialogButtonBox::Cancel);
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !toCancel)
            LookUpCostCenter(box->currentText());
    }
    return QDialog::eventFilter(watched, event);
}

void CPercentEffortDlg::LookUpCostCenter(const QString& text) {
    m_edited = false;
    if (text.trimmed().isEmpty())
        return; // nothing typed: nothing to find, and OK says a cost center is needed
    // A text that shows an entry of the list stands for that entry's project.
    const int index = m_ui->costCenterCombo->findText(text, Qt::MatchExactly);
    if (index >= 0) {
        LookUpCostCenter(m_ui->costCenterCombo->itemData(index).toFloat());
        return;
    }
    LookUpCostCenter(static_cast<float>(fields::LeadingNumber(text)));
}

void CPercentEffortDlg::LookUpCostCenter(float costCenter) {
    // Cleared first: the message below takes the focus from the box, which must not look it up again.
    m_edited = false;
    if (!m_ado)
        return;
    const auto found = store::GrantProjectOfCostCenter(*m_ado, costCenter);
    if (found.Ok()) {
        m_grantId = found->grantId;
        m_projectId = found->projectId;
        m_costCenterFound = true;
        return;
    }
    m_costCenterFound = false;
    if (found.IsNoRow())
        platform::MessageBox(QString::fromLatin1(kProjectNotFound), platform::MessageKind::OkStop);
    // A failed call has been reported by the session.
}

void CPercentEffortDlg::OnOK() {
    bool lookedUp = false;
    if (m_mode == ModeAdd && m_edited) {
        // Enter in the box confirms what was typed there, as leaving the box would.
        LookUpCostCenter(m_ui->costCenterCombo->currentText());
        lookedUp = true;
    }
    if (!UpdateData(true))
        return;
    if (m_costCenter.isEmpty()) {
        platform::MessageBox(QString::fromLatin1(kNoCostCenter), platform::MessageKind::OkStop);
        m_ui->costCenterCombo->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!m_costCenterFound) {
        // The ids are still those of another project: writing them would put the effort there.
        if (!lookedUp)
            platform::MessageBox(QString::fromLatin1(kProjectNotFound), platform::MessageKind::OkStop);
        m_ui->costCenterCombo->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_lastName.isEmpty() || m_persId < 1 || m_grantId < 1 || m_projectId < 1) {
        platform::MessageBox(QString::fromLatin1(kDataError), platform::MessageKind::OkStop);
        return;
    }
    store::EffortWrite effort;
    effort.grantId = m_grantId;
    effort.projectId = m_projectId;
    effort.persId = m_persId;
    effort.lastName = m_lastName;
    effort.percent = m_time;
    effort.position = m_position;
    effort.start = m_start;
    effort.finish = QString::fromLatin1(fields::kNoDateParam);
    effort.peId = m_peId;
    if (!m_ado || !store::WriteEffort(*m_ado, effort, m_mode == ModeAdd)) {
        platform::MessageBox(QString::fromLatin1(kWriteError), platform::MessageKind::OkStop);
        return;
    }
    QDialog::accept();
}

} // namespace novarel
