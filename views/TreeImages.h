// The project tree's eight small images: the compliance images and the two folders.
#pragma once

#include "document/ComplianceRules.h"

#include <QIcon>

class QTreeWidgetItem;

namespace novarel {

enum TreeImage {
    IMG_FOLDER = 5,      // closed folder: root and status nodes
    IMG_FOLDER_OPEN = 6, // open folder: a selected project
};

// Roles of the data a tree item carries.
enum TreeItemRole {
    RoleImage = Qt::UserRole, // int: image index
    RoleCostCenter,           // float: the project's exact cost center
    RoleProjectId,            // int: the project's id
    RoleCompliance,           // int: what the image stands for (ComplianceFlag bits)
};

// Shows the image on the item, and the selected image while it is selected.
void SetItemImages(QTreeWidgetItem* item, int image, int selectedImage);
QIcon TreeIcon(int image);

} // namespace novarel
