// Saving a record that someone else changed meanwhile, in fields the person changed too: each such
// field with both values, and the choice of keeping one's own, taking the other's, or going back to
// editing (the default, also on Escape and the close box).
#pragma once

#include "document/EditMerge.h"

#include <QDialog>
#include <memory>
#include <vector>

class QAbstractButton;
class QPushButton;

namespace Ui {
class CEditConflictDlg;
}

namespace novarel {

class CEditConflictDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditConflictDlg(QWidget* parent = nullptr);
    ~CEditConflictDlg() override;

    // "Project 812", "The staff record of jdoe"; and the fields both sides changed.
    void SetConflicts(const QString& what, const std::vector<FieldConflict>& conflicts);
    // After the dialog closed.
    ConflictChoice Choice() const { return m_choice; }

private:
    void OnButton(QAbstractButton* button);

    std::unique_ptr<Ui::CEditConflictDlg> m_ui;
    QPushButton* m_keepMine = nullptr;
    QPushButton* m_takeTheirs = nullptr;
    QPushButton* m_back = nullptr;
    ConflictChoice m_choice = ConflictChoice::BackToEditing;
};

} // namespace novarel
