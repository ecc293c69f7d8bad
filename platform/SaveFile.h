// Finishing a file written beside its target under a temporary name.
#pragma once

class QSaveFile;

namespace novarel::platform {

// Puts the file in its target's place; false, leaving the target as it was, when anything written
// did not reach the disk. QSaveFile::commit alone misses a write the disk refuses while the last
// buffered bytes go out on closing (a full disk) and would put the cut-short file in place.
bool CommitSaveFile(QSaveFile& file);

} // namespace novarel::platform
