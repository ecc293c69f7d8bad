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

struct PostgresUpgradeOptions {
    std::string server; // host:port
    std::string driver = "PostgreSQL Unicode";
    std::string user; // an administrator of the database (a member of its owner role)
    std::string password;
    std::string database = "Dove";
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

    // Brings a Dove database made by an earlier version up to date: the procedures' date reader
    // (years 1900 to 2099) is replaced and the reads of many rows in one call (uspgettreebystatus,
    // usploadpebypersidrange) made or replaced, as the owner role, in one transaction. Nothing else changes;
    // running it again changes nothing. Throws DoveError, also when the user is no administrator of it.
    static void UpgradePostgres(const PostgresUpgradeOptions& options);
};

} // namespace novarel::db
