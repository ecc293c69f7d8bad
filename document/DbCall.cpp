/*
 * Wraps the session for one call: the binders return the object itself so that they can be
 * chained, and a run is followed by a walk over the rows. Both ways to run first let a lost
 * connection be opened again.
 */
#include "DbCall.h"

#include "Connection.h"

namespace novarel {

DbCall::~DbCall() {
    try {
        // An exception leaving a destructor would end the program, so the session's error is
        // caught here.
        m_ado.RemoveParams();
    } catch (const vellumox::ComError&) {
        // No command yet (never signed in): there is nothing bound either.
    }
}

DbCall& DbCall::Int(const char* name, std::int32_t value) {
    m_ado.BindIntParam(name, value);
    return *this;
}

DbCall& DbCall::Text(const char* name, const QString& value) {
    m_ado.BindStringParam(name, Utf8(value));
    return *this;
}

DbCall& DbCall::Float(const char* name, float value) {
    m_ado.BindFloatParam(name, value);
    return *this;
}

bool DbCall::Run(const char* procedure) {
    // The answer is not looked at: the run goes ahead either way, and its own result tells the
    // caller about failure.
    connection::Ensure(m_ado);
    return m_ado.RunStoredProcedure(procedure) != 0;
}

bool DbCall::RunText(const std::string& statement) {
    connection::Ensure(m_ado);
    return m_ado.RunTextQuery(statement) != 0;
}

bool DbCall::HasRow() {
    try {
        return m_ado.IsEOF() == 0;
    } catch (const vellumox::ComError&) {
        return false;
    }
}

void DbCall::Next() {
    m_ado.MoveNext();
}

QString DbCall::Text(const char* column) {
    return QString::fromStdString(m_ado.GetStringField(column));
}

std::int32_t DbCall::Int(const char* column) {
    return m_ado.GetIntField(column);
}

float DbCall::Float(const char* column) {
    return m_ado.GetFloatField(column);
}

} // namespace novarel
