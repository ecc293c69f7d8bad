// The database call sequences of the staff records: one person by user name, the two duplicate
// tests, writing a person, and giving a user name access to the database. None shows anything.
#pragma once

#include "CPersonRec.h"
#include "Loaded.h"

#include <QString>
#include <cstdint>
#include <novarel_db/AccessStatements.h>
#include <string>
#include <vector>

class MyADO;

namespace novarel::store {

// uspLoadPersbyUsername: the person with that user name. FullName is "last, first".
Loaded<CPersonRec> LoadPersonByUserName(MyADO& ado, const QString& userName);

// The person with that id as it is now (uspLoadPers, every status): a save that compares with what
// it loaded finds the row also when someone else changed its user name. NoRow when it was deleted.
Loaded<CPersonRec> LoadPersonById(MyADO& ado, std::int32_t persId);

// The duplicate tests on table pers, values bound: true when a row has that user name, or else when
// one has that first and last name (the person's own row counts). Failed when a query could not run.
Loaded<bool> PersonExists(MyADO& ado, const QString& userName, const QString& firstName,
                          const QString& lastName);

// One person as it is written: the ten values in the order the procedures take them.
struct PersonWrite {
    std::int32_t persId = -1; // below 1: a new person
    QString last;
    QString first;
    QString full;
    QString user;
    QString citi;
    QString nih;
    std::int32_t status = -1;
    QString other;
    QString review;
};
// uspWriteNewPers for a new person (id below 1), else uspUpdatePers. True when the call ran.
bool SavePerson(MyADO& ado, const PersonWrite& person);

struct AccessOutcome {
    bool engineKnown = false; // the session's database is one on which access can be given
    int statements = 0;       // statements run
    int failed = 0;           // of them, those that failed (the session has reported each)
};
// Gives the user name access to the session's database with the initial password: a login, a
// database user where the engine has one, and membership of the program's users, each statement
// skipping what exists already. Nothing runs on a database product none of the statements fit.
AccessOutcome GiveAccess(MyADO& ado, const QString& userName, const QString& initialPassword);
// Runs the statements in order, each with its values bound, whether the one before failed or not.
// While they run, the session's trace and reports see `secret` (as it is, and as a literal with its
// quotes doubled) masked, for the statement that must carry the password in its text.
AccessOutcome RunAccessStatements(MyADO& ado, const std::vector<db::AccessStatement>& statements,
                                  const std::string& secret);

// The text with every occurrence of the secret, and of the secret with its quotes doubled, masked.
std::string MaskSecret(std::string text, const std::string& secret);

} // namespace novarel::store
