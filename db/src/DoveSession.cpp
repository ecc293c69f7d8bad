/*
 * Runs SQL through one vellumox session and turns its failure results into DoveError exceptions.
 * Messages that the library reports collect in a shared list, which Run and SignIn empty first and
 * then drain into the exception text on failure. Column and Exists call Run and then read the
 * result from the same session, so a result has to be read before the next statement runs.
 */
#include <novarel_db/AccessStatements.h>
#include <novarel_db/DoveSession.h>

namespace novarel::db {

DoveSession::DoveSession(const std::string& odbcDriver)
    : m_messages(std::make_shared<std::vector<std::string>>()) {
    vellumox::Options options;
    // The callback holds its own shared pointer to the list, so the list outlives whichever owner
    // goes first.
    options.odbcDriver = odbcDriver;
    // The tool reports errors itself, once, with what it was doing.
    options.reporter = [messages = m_messages](const std::string& text) { messages->push_back(text); };
    vellumox::SetOptions(m_session, options);
}

std::string DoveSession::TakeMessages() {
    std::string joined;
    for (const std::string& message : *m_messages) {
        if (!joined.empty())
            joined += '\n';
        joined += message;
    }
    m_messages->clear();
    return joined;
}

void DoveSession::SignIn(const std::string& server, const std::string& user, const std::string& password,
                         const std::string& database, const std::string& what) {
    // Leftover messages go first, so that the exception carries only what this sign-in reported.
    TakeMessages();
    if (m_session.SetDataSource(server, user, password, database) != 1) {
        std::string messages = TakeMessages();
        throw DoveError(what + (messages.empty() ? "" : ":\n" + messages));
    }
}

void DoveSession::Bind(const std::vector<SqlValue>& values) {
    // Values are bound in list order; old parameters are removed so that none from an earlier
    // statement remain.
    m_session.RemoveParams();
    for (const SqlValue& value : values) {
        switch (value.kind) {
        case SqlValue::Kind::Text:
            m_session.BindStringParam("", value.text);
            break;
        case SqlValue::Kind::Int:
            m_session.BindIntParam("", value.intValue);
            break;
        case SqlValue::Kind::Float:
            m_session.BindFloatParam("", value.floatValue);
            break;
        }
    }
}

void DoveSession::Run(const std::string& sql, const std::vector<SqlValue>& values) {
    TakeMessages();
    Bind(values);
    const int ok = m_session.RunTextQuery(sql);
    // Cleared before the result is checked, so a failed statement leaves no parameters bound
    // either.
    m_session.RemoveParams();
    if (ok != 1) {
        std::string messages = TakeMessages();
        // A statement of 250 bytes is shown as its first 200 and "...".
        std::string shown = sql.size() > 200 ? sql.substr(0, 200) + "..." : sql;
        throw DoveError("statement failed: " + shown + (messages.empty() ? "" : "\n" + messages));
    }
}

bool DoveSession::Transactional() {
    const vellumox::Engine engine = vellumox::EngineOf(m_session);
    if (engine == vellumox::Engine::Embedded)
        return true;
    Dbms dbms;
    // The order matters: dbms has no value until DbmsFor succeeds.
    return DbmsFor(engine, vellumox::DbmsName(m_session), dbms) && dbms == Dbms::PostgreSql;
}

void DoveSession::Begin() {
    if (!Transactional())
        throw DoveError("this session cannot hold a transaction over several statements");
    // On the embedded engine the transaction takes the write lock at once, so that it waits
    // for another writer instead of failing when it first writes.
    Run(vellumox::EngineOf(m_session) == vellumox::Engine::Embedded ? "BEGIN IMMEDIATE" : "BEGIN");
}

void DoveSession::Commit() {
    Run("COMMIT");
}

void DoveSession::Rollback() {
    // Does not go through Run: a failed rollback raises no DoveError that could replace the error
    // being handled.
    m_session.RemoveParams();
    m_session.RunTextQuery("ROLLBACK");
    TakeMessages();
}

std::vector<std::string> DoveSession::Column(const std::string& sql, const std::string& column,
                                             const std::vector<SqlValue>& values) {
    Run(sql, values);
    std::vector<std::string> rows;
    while (!m_session.IsEOF()) {
        rows.push_back(m_session.GetStringField(column));
        m_session.MoveNext();
    }
    return rows;
}

bool DoveSession::Exists(const std::string& sql, const std::vector<SqlValue>& values) {
    Run(sql, values);
    return !m_session.IsEOF();
}

} // namespace novarel::db
