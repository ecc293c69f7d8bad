// Deterministic demo data of any size, for trying the program and measuring it.
#pragma once

#include <cstdint>
#include <novarel_db/AccessStatements.h>
#include <string>

namespace novarel::db {

class DoveSession;

struct DemoDate {
    int year = 2010, month = 3, day = 15;
};

struct DemoOptions {
    int projects = 100;
    std::uint64_t seed = 1962;
    DemoDate today; // approvals and trainings are dated relative to it
};

struct DemoCounts {
    int grants = 0, projects = 0, approvals = 0, persons = 0, efforts = 0, history = 0, requests = 0,
        releases = 0, subjects = 0;
};

class DemoGenerator {
public:
    // Adds the data in one transaction through the signed-in administrator's session (the
    // embedded engine or PostgreSQL); every id comes from the database, so other users' rows
    // and the server's sequences are never in the way. Rows go out in batches as they are
    // made: memory stays small whatever the number of projects. Throws DoveError (and adds
    // nothing) when a statement fails.
    static DemoCounts Fill(DoveSession& session, Dbms dbms, const DemoOptions& options);

    // "MM/DD/YYYY", "M/D/YYYY" (also with '-'); false for anything else or an impossible date.
    static bool ParseDate(const std::string& text, DemoDate& date);
    // Today's local date.
    static DemoDate Today();
};

} // namespace novarel::db
