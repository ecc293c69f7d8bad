#include "SaveFile.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace novarel::platform {

bool OpenPrivate(QSaveFile& file) {
    constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Where the temporary file cannot be made unnamed, it has a name from the moment it is made, with
    // the umask's permissions or those of the file it replaces: both private before it exists, so
    // that nobody else can open it before the permissions below are set. The file it replaces goes
    // anyway; it is made private first.
    const QString target = file.fileName();
    if (QFileInfo::exists(target))
        QFile::setPermissions(target, kPrivate); // not ours: the rename decides
#ifdef Q_OS_UNIX
    const mode_t umaskBefore = ::umask(077);
#endif
    const bool opened = file.open(QIODevice::WriteOnly);
#ifdef Q_OS_UNIX
    ::umask(umaskBefore);
#endif
    if (!opened)
        return false;
    // The temporary file is made with the umask's permissions, or with those of the file it
    // replaces; the rename keeps what is set here.
    if (!file.setPermissions(kPrivate)) {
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
