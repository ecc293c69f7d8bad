// The icon legend: each image of the project tree with what it means. It only closes.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CIconLegendDlg;
}

class QTreeWidget;

namespace novarel {

class CIconLegendDlg : public QDialog {
    Q_OBJECT
public:
    explicit CIconLegendDlg(QWidget* parent = nullptr);
    ~CIconLegendDlg() override;

    // One row per image, in the order of the list: the image's index and its meaning.
    QTreeWidget* List() const;

private:
    std::unique_ptr<Ui::CIconLegendDlg> m_ui;
};

} // namespace novarel
