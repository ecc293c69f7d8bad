// Creating an embedded (SQLite) database for the session to sign in to.
#pragma once

#include <string>
#include <vector>
#include <vellumox/Export.h>

namespace vellumox {

// Creates <folder>/Dove.sqlite (and the folder) with the catalog of procedures,
// logins, roles and rights, and one login in role db_owner. Throws ComError when
// the file exists already or cannot be made.
VELLUMOX_EXPORT void CreateEmbeddedDatabase(const std::string& folder, const std::string& adminUser,
                                            const std::string& adminPassword);

// Copies <folder>/Dove.sqlite to `target` with the engine's online backup, consistent while other
// sessions read and write it; the copy is written beside the target, readable by this account only,
// and renamed over it when whole. Throws ComError.
VELLUMOX_EXPORT void BackupEmbeddedDatabase(const std::string& folder, const std::string& target);

// The engine's integrity and foreign-key checks of a database file: what they found, one line each;
// empty when the file is sound. A file that is no readable database is one finding. Throws ComError
// when the file cannot be opened at all.
VELLUMOX_EXPORT std::vector<std::string> CheckEmbeddedFile(const std::string& file);

} // namespace vellumox
