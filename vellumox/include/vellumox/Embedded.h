// Creating an embedded (SQLite) database for the session to sign in to.
#pragma once

#include <string>
#include <vellumox/Export.h>

namespace vellumox {

// Creates <folder>/Dove.sqlite (and the folder) with the catalog of procedures,
// logins, roles and rights, and one login in role db_owner. Throws ComError when
// the file exists already or cannot be made.
VELLUMOX_EXPORT void CreateEmbeddedDatabase(const std::string& folder, const std::string& adminUser,
                                            const std::string& adminPassword);

} // namespace vellumox
