#include "SaveFile.h"

#include <QSaveFile>

namespace novarel::platform {

bool OpenPrivate(QSaveFile& file) {
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file is made with the umask's permissions, or with those of the file it
    // replaces; the rename keeps what is set here.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        file.commit(); // closes it and removes the temporary file
        return false;
    }
    return true;
}

bool CommitSaveFile(QSaveFile& file) {
    if (!file.isOpen())
        return false;
    if (!file.flush()) {
        file.cancelWriting();
        file.commit(); // closes it and removes the temporary file
        return false;
    }
    return file.commit();
}

} // namespace novarel::platform
