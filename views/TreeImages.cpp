/*
 * Turns image indexes into 16-pixel icons for tree items, building each normal/selected pair once
 * and reusing it from a static cache.
 */
#include "TreeImages.h"

#include <QTreeWidgetItem>
#include <array>

namespace novarel {

QIcon TreeIcon(int image) {
    // Position is the image index: the folders must stay at 5 and 6 to match IMG_FOLDER and
    // IMG_FOLDER_OPEN.
    static const std::array<const char*, 8> files = {"green_circle",  "red_circle",   "blue_square",
                                                     "yellow_square", "black_circle", "folder_closed",
                                                     "folder_open",   "black_square"};
    if (image < 0 || image >= static_cast<int>(files.size()))
        return {};
    return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(files[image])));
}

void SetItemImages(QTreeWidgetItem* item, int image, int selectedImage) {
    // One icon per pair, cached: the tree may hold tens of thousands of items.
    static QHash<int, QIcon> icons;
    // Keys stay distinct while selectedImage is within 0 to 15; images 5 and 6 give 86.
    const int key = image * 16 + selectedImage;
    auto it = icons.find(key);
    if (it == icons.end()) {
        QIcon icon;
        icon.addPixmap(TreeIcon(image).pixmap(16, 16), QIcon::Normal);
        icon.addPixmap(TreeIcon(selectedImage).pixmap(16, 16), QIcon::Selected);
        it = icons.insert(key, icon);
    }
    item->setIcon(0, *it);
    // The index can't be read back from the icon, so it is stored too.
    item->setData(0, RoleImage, image);
}

} // namespace novarel
