// Files written beside their target under a temporary name: opening one readable by this account
// only, and finishing it.
#pragma once

class QSaveFile;

namespace novarel::platform {

// Opens the file for writing, readable and writable by this account only (0600) whatever the
// process's umask and whatever the permissions of a file it will replace: for files that hold
// personal data. False when it cannot be created so.
bool OpenPrivate(QSaveFile& file);

// Puts the file in its target's place; false, leaving the target as it was, when anything written
// did not reach the disk. QSaveFile::commit alone misses a write the disk refuses while the last
// buffered bytes go out on closing (a full disk) and would put the cut-short file in place.
bool CommitSaveFile(QSaveFile& file);

} // namespace novarel::platform
