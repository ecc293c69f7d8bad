/*
 * Looks up staff records, tests for duplicates, writes a person, and gives a user name access to
 * the database. The lookup by user name asks the database for one row, while the lookup by id
 * searches the full list that LoadPersons reads. GiveAccess finds out the database product, has
 * the statements made for it and hands them to RunAccessStatements, which runs them while
 * MaskedSecret keeps the password out of the session's trace and reports.
 */
#include "PersonStore.h"

#include "DbCall.h"
#include "ProjectStore.h"

#include <cstdio>
#include <stdexcept>
#include <vellumox/Session.h>

namespace novarel::store {

Loaded<CPersonRec> LoadPersonByUserName(MyADO& ado, const QString& userName) {
    DbCall call(ado);
    call.Text("@name", userName);
    if (!call.Run("uspLoadPersbyUsername"))
        return Loaded<CPersonRec>::Failed();
    if (!call.HasRow())
        return Loaded<CPersonRec>::NoRow();
    CPersonRec p;
    p.PersId = call.Int("PersId");
    p.LastName = call.Text("Lastname");
    p.FirstName = call.Text("Firstname");
    p.FullName = QStringLiteral("%1, %2").arg(p.LastName, p.FirstName);
    p.CITI = call.Text("Citi");
    p.NIH = call.Text("Nih");
    p.UserName = call.Text("Username");
    p.Others = call.Text("Others");
    p.Status = call.Int("Status");
    p.Review = call.Text("Review");
    return Loaded<CPersonRec>::Found(std::move(p));
}

Loaded<CPersonRec> LoadPersonById(MyADO& ado, std::int32_t persId) {
    auto persons = LoadPersons(ado);
    // A failed read must stay Failed: as NoRow it would tell the caller that the person was
    // deleted.
    if (persons.IsFailed())
        return Loaded<CPersonRec>::Failed();
    // The reference is not const so that the match can be moved out of the list, which is dropped
    // on return anyway.
    for (CPersonRec& p : persons.Value())
        if (p.PersId == persId)
            return Loaded<CPersonRec>::Found(std::move(p));
    return Loaded<CPersonRec>::NoRow();
}

Loaded<bool> PersonExists(MyADO& ado, const QString& userName, const QString& firstName,
                          const QString& lastName) {
    {
        // The block ends this call before the next one starts on the same session. A match on the
        // user name is answer enough, and the name query is then not run.
        DbCall call(ado);
        call.Text("@User", userName);
        if (!call.RunText("SELECT * FROM pers WHERE Username = ?"))
            return Loaded<bool>::Failed();
        if (call.HasRow())
            return Loaded<bool>::Found(true);
    }
    DbCall call(ado);
    call.Text("@First", firstName).Text("@Last", lastName);
    // The markers take the values in the order they were bound: first name, then last name.
    if (!call.RunText("SELECT * FROM pers WHERE Firstname = ? AND Lastname = ?"))
        return Loaded<bool>::Failed();
    return Loaded<bool>::Found(call.HasRow());
}

bool SavePerson(MyADO& ado, const PersonWrite& p) {
    DbCall call(ado);
    call.Int("@PersId", p.persId)
        .Text("@Last", p.last)
        .Text("@First", p.first)
        .Text("@Full", p.full)
        .Text("@User", p.user)
        .Text("@Citi", p.citi)
        .Text("@Nih", p.nih)
        .Int("@status", p.status)
        .Text("@Other", p.other)
        .Text("@Review", p.review);
    // Both 0 and -1 count as a new person. The two procedures share the parameter list above, so a
    // change to it has to suit both.
    return call.Run(p.persId >= 1 ? "uspUpdatePers" : "uspWriteNewPers");
}

std::string MaskSecret(std::string text, const std::string& secret) {
    // An empty secret would be found at every position, and since each replacement makes the text
    // longer, the loop below would never end.
    if (secret.empty())
        return text;
    static const std::string kMask = "********";
    std::string doubled;
    for (char c : secret) {
        doubled.push_back(c);
        if (c == '\'')
            doubled.push_back(c);
    }
    // The doubled form has to be masked first. With the secret ab' the literal holds ab'', and
    // masking ab' first would leave the second quote behind the mask.
    std::vector<std::string> forms{doubled};
    if (doubled != secret)
        forms.push_back(secret);
    // The search goes on behind the mask just written; otherwise a secret made of asterisks would
    // be found in its own mask again and again.
    for (const std::string& form : forms)
        for (std::size_t at = text.find(form); at != std::string::npos;
             at = text.find(form, at + kMask.size()))
            text.replace(at, form.size(), kMask);
    return text;
}

namespace {

// While it lives, the session's trace and reports see the secret masked; the options before are
// put back afterwards, on every path.
class MaskedSecret {
public:
    MaskedSecret(MyADO& ado, const std::string& secret) : m_ado(ado), m_saved(vellumox::GetOptions(ado)) {
        vellumox::Options masked = m_saved;
        // The wrapper calls the old trace without a test, so it is set only when there is one.
        if (m_saved.trace)
            masked.trace = [trace = m_saved.trace, secret](const std::string& command, std::size_t count) {
                trace(MaskSecret(command, secret), count);
            };
        // The reporter is replaced even when none was set, because the session would then print
        // its report itself, unmasked. The lambda holds its own copies of the old reporter and the
        // secret.
        masked.reporter = [reporter = m_saved.reporter, secret](const std::string& text) {
            const std::string shown = MaskSecret(text, secret);
            if (reporter) {
                reporter(shown);
                return;
            }
            std::fputs(shown.c_str(), stderr); // as the session reports without a reporter
            if (shown.empty() || shown.back() != '\n')
                std::fputc('\n', stderr);
        };
        vellumox::SetOptions(ado, std::move(masked));
    }
    ~MaskedSecret() { vellumox::SetOptions(m_ado, m_saved); }
    // A copy would put the saved options back when it died, while the original still counts on the
    // mask.
    MaskedSecret(const MaskedSecret&) = delete;
    MaskedSecret& operator=(const MaskedSecret&) = delete;

private:
    MyADO& m_ado;
    vellumox::Options m_saved;
};

} // namespace

AccessOutcome RunAccessStatements(MyADO& ado, const std::vector<db::AccessStatement>& statements,
                                  const std::string& secret) {
    AccessOutcome out;
    out.engineKnown = true;
    // Has to be made before the first statement and outlive the last one, since its destructor
    // ends the masking.
    const MaskedSecret masked(ado, secret);
    for (const db::AccessStatement& statement : statements) {
        try {
            DbCall call(ado);
            for (const std::string& value : statement.values)
                call.Text("@value", QString::fromStdString(value));
            ++out.statements;
            if (!call.RunText(statement.text))
                ++out.failed;
        } catch (const vellumox::ComError&) {
            ++out.failed; // no command to run it on: the next statement is tried all the same
        }
    }
    return out;
}

AccessOutcome GiveAccess(MyADO& ado, const QString& userName, const QString& initialPassword) {
    db::Dbms dbms;
    // The default outcome has engineKnown false. That flag alone tells this case from the empty
    // name below, where no statement runs either.
    if (!db::DbmsFor(vellumox::EngineOf(ado), vellumox::DbmsName(ado), dbms))
        return {};
    const std::string password = initialPassword.toStdString();
    std::vector<db::AccessStatement> statements;
    try {
        statements = db::AccessStatementsFor(dbms, userName.toStdString(), password);
    } catch (const std::invalid_argument&) {
        AccessOutcome out;
        out.engineKnown = true;
        return out; // no name: no login to make
    }
    // The password goes along once more as the secret to mask, since it may stand in the text of a
    // statement.
    return RunAccessStatements(ado, statements, password);
}

} // namespace novarel::store
