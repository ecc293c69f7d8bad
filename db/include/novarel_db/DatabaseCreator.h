// Making a new Dove database with its first administrator.
#pragma once

#include <string>

namespace novarel::db {

struct PostgresCreateOptions {
    std::string server; // host:port
    std::string driver = "PostgreSQL Unicode";
    std::string superuser = "postgres"; // an existing superuser to connect as
    std::string superuserPassword;
    std::string admin; // the new administrator login
    std::string adminPassword;
    std::string database = "Dove"; // the program always uses "Dove"; tests use others
};

class DatabaseCreator {
public:
    // <folder>/Dove.sqlite with tables, procedures, the role vizeruvo and the administrator
    // in db_owner. The file is built under another name in the folder and renamed into
    // place at the end, so an error leaves nothing behind. Throws DoveError.
    static void CreateEmbedded(const std::string& folder, const std::string& admin,
                               const std::string& password);

    // Database "Dove" on a PostgreSQL server with roles of its own (PgRolesFor): the owner,
    // the program's users with exactly the program's rights, and the access role that alone
    // may make logins, through dove_access.give_access. The administrator login is a member of
    // the owner role: it has the data and may run that function, and no right over other
    // roles or databases. Roles left by a dropped database of that name are removed first.
    // On an error what was made is dropped again. Throws DoveError.
    static void CreatePostgres(const PostgresCreateOptions& options);
};

} // namespace novarel::db
