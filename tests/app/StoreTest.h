// The base of the store tests that run on both engines: an administrator session on a new Dove of
// the engine, the session's reports collected, and the means to break a procedure or count what is
// still bound.
#pragma once

#include "DoveFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fixture {

enum class Engine { Embedded, Postgres };

std::string EngineName(Engine engine);

class StoreTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override;

    // Makes the procedure fail when it is called, as a broken or missing procedure would.
    void BreakProcedure(const std::string& name);
    // Parameters still bound on the session's command.
    std::size_t BoundParameters() const;

    Dove dove;
    MyADO ado;
    std::vector<std::string> reports;
};

} // namespace fixture

// Runs a suite derived from fixture::StoreTest once on each engine.
#define NOVAREL_ON_BOTH_ENGINES(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                                 \
                             testing::Values(fixture::Engine::Embedded, fixture::Engine::Postgres),          \
                             [](const auto& info) { return fixture::EngineName(info.param); })
