/*
 * Fills a one-column list with tree icons and their meanings, then sizes the list to its content
 * so the dialog needs no scroll bars. The rows are built once in the constructor.
 */
#include "CIconLegendDlg.h"

#include "TreeImages.h"
#include "ui_CIconLegendDlg.h"

#include <QHeaderView>
#include <algorithm>

namespace novarel {

CIconLegendDlg::CIconLegendDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CIconLegendDlg>()) {
    m_ui->setupUi(this);
    QTreeWidget* list = m_ui->legendList;
    list->setIconSize(QSize(16, 16));
    struct Row {
        int image;
        QString meaning;
    };
    const Row rows[] = {
        {IMG_ALL_CURRENT, ImageMeaning(IMG_ALL_CURRENT)},
        {IMG_IACUC_CURRENT, ImageMeaning(IMG_IACUC_CURRENT)},
        {IMG_IRB_EXPIRED, ImageMeaning(IMG_IRB_EXPIRED)},
        {IMG_IACUC_EXPIRED, ImageMeaning(IMG_IACUC_EXPIRED)},
        {IMG_BOTH_EXPIRED, ImageMeaning(IMG_BOTH_EXPIRED)},
        {IMG_NO_APPROVALS, ImageMeaning(IMG_NO_APPROVALS)},
        {IMG_FOLDER, QStringLiteral("The projects of one grant status")},
        {IMG_FOLDER_OPEN, QStringLiteral("The project shown in the form")},
    };
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem(list, QStringList{row.meaning});
        item->setIcon(0, TreeIcon(row.image));
        // The image index stays with the row, because it cannot be read back from the icon.
        item->setData(0, RoleImage, row.image);
    }
    // Every row shows whole: no scrolling in a list this short.
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    int widest = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(0)));
    // Allows for both frame edges and about four characters of padding. With an icon of 16, a text
    // of 240, a frame of 1 and characters of 6, the width is 16 + 240 + 26 = 282.
    const int margins = 2 * list->frameWidth() + 4 * list->fontMetrics().averageCharWidth();
    list->setMinimumWidth(list->iconSize().width() + widest + margins);
    const int rowHeight = std::max(list->sizeHintForRow(0), list->iconSize().height());
    // Eight rows of 18 with a frame of 1 give 144 + 2 + 2 = 148.
    list->setFixedHeight(rowHeight * list->topLevelItemCount() + 2 * list->frameWidth() + 2);
    m_ui->introLabel->setMaximumWidth(list->minimumWidth());
}

CIconLegendDlg::~CIconLegendDlg() = default;

QTreeWidget* CIconLegendDlg::List() const {
    return m_ui->legendList;
}

} // namespace novarel
