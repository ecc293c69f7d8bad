/*
 * Shows the conflicting fields with both values and records which button closed the dialog.
 * SetConflicts fills the list before the dialog runs, OnButton sets m_choice and closes, and the
 * caller reads Choice() afterwards.
 */
#include "CEditConflictDlg.h"

#include "ui_CEditConflictDlg.h"

#include <QHeaderView>
#include <QPushButton>

namespace novarel {

CEditConflictDlg::CEditConflictDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CEditConflictDlg>()) {
    m_ui->setupUi(this);
    m_ui->conflictList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->conflictList->setFocusPolicy(Qt::NoFocus); // a list to read, not to work in
    m_keepMine = m_ui->buttonBox->addButton(tr("&Keep Mine"), QDialogButtonBox::AcceptRole);
    m_keepMine->setObjectName(QStringLiteral("keepMineButton"));
    m_takeTheirs = m_ui->buttonBox->addButton(tr("&Take Theirs"), QDialogButtonBox::AcceptRole);
    m_takeTheirs->setObjectName(QStringLiteral("takeTheirsButton"));
    m_back = m_ui->buttonBox->addButton(tr("&Back to Editing"), QDialogButtonBox::RejectRole);
    m_back->setObjectName(QStringLiteral("backButton"));
    // Enter goes back to editing, so it discards neither side's values.
    m_back->setDefault(true);
    // Keep Mine and Take Theirs share AcceptRole, so the accepted signal could not tell them
    // apart; clicked passes the button itself.
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &CEditConflictDlg::OnButton);
}

CEditConflictDlg::~CEditConflictDlg() = default;

void CEditConflictDlg::SetConflicts(const QString& what, const std::vector<FieldConflict>& conflicts) {
    m_ui->explanationLabel->setText(
        tr("Someone else saved %1 after you opened it and changed fields that you changed too. Their "
           "changes to the other fields are kept either way.")
            .arg(what));
    m_ui->conflictList->clear();
    // The list owns each new item, whose texts must follow the column order: field, theirs, mine.
    for (const FieldConflict& c : conflicts)
        new QTreeWidgetItem(m_ui->conflictList, {c.field, c.theirs, c.mine});
}

void CEditConflictDlg::OnButton(QAbstractButton* button) {
    if (button == m_keepMine) {
        m_choice = ConflictChoice::KeepMine;
        accept();
    } else if (button == m_takeTheirs) {
        m_choice = ConflictChoice::TakeTheirs;
        accept();
    } else {
        // Escape and the close box reach reject() without passing through here; they rely on
        // m_choice starting out as BackToEditing.
        m_choice = ConflictChoice::BackToEditing;
        reject();
    }
}

} // namespace novarel
