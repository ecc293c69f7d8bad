#include "SaveFile.h"

#include <QSaveFile>

namespace novarel::platform {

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
