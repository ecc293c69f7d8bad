// The project tree's eight small images and the compliance rule that picks one.
#pragma once

#include <QIcon>

class QTreeWidgetItem;

enum TreeImage {
    IMG_ALL_CURRENT = 0,   // green circle
    IMG_IRB_EXPIRED = 1,   // red circle
    IMG_IACUC_CURRENT = 2, // blue square
    IMG_IACUC_EXPIRED = 3, // yellow square
    IMG_BOTH_EXPIRED = 4,  // black circle
    IMG_FOLDER = 5,        // closed folder: root and status nodes
    IMG_FOLDER_OPEN = 6,   // open folder: a selected project
    IMG_NO_APPROVALS = 7,  // black square
};

// Roles of the data a tree item carries.
enum TreeItemRole {
    RoleImage = Qt::UserRole, // int: image index
    RoleCostCenter,           // float: the project's exact cost center
    RoleProjectId,            // int: the project's id
};

// The image for a project's approvals.
int ComplianceImage(bool hasIrb, bool irbExpired, bool hasIacuc, bool iacucExpired);

// Shows the image on the item, and the selected image while it is selected.
void SetItemImages(QTreeWidgetItem* item, int image, int selectedImage);
QIcon TreeIcon(int image);
