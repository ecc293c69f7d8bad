/*
 * Prepares each store test on the engine its parameter names.
 */
#include "StoreTest.h"

#include "support/TestSupport.h"

#include <vellumox/Session.h>

namespace fixture {

std::string EngineName(Engine engine) {
    return engine == Engine::Embedded ? "Embedded" : "Postgres";
}

void StoreTest::SetUp() {
    dove = GetParam() == Engine::Embedded ? MakeEmbedded() : MakePostgres();
    SignIn(ado, dove);
    // The current options are read first and written back whole, so setting the reporter leaves
    // the others as they were.
    auto options = vellumox::GetOptions(ado);
    options.reporter = [this](const std::string& text) { reports.push_back(text); };
    vellumox::SetOptions(ado, options);
}

// On PostgreSQL a bare name in DROP FUNCTION works while one function bears it.
void StoreTest::BreakProcedure(const std::string& name) {
    if (GetParam() == Engine::Embedded)
        Query(ado,
              "UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' WHERE name = '" + name + "'");
    else
        novarel::test::RunPgSql("DROP FUNCTION " + name, "Dove");
}

std::size_t StoreTest::BoundParameters() const {
    return ado.m_pCommand->ParameterCount();
}

} // namespace fixture
