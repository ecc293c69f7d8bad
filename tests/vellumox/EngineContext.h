// One database per test on either engine, with the same small schema: the
// conformance suite is written once against this and runs on both.
#pragma once

#include <memory>
#include <string>
#include <vector>
#include <vellumox/MyADO.h>

namespace vxtest {

class EngineContext {
public:
    virtual ~EngineContext() = default;

    // The server text, database and administrator that sign in to the test database.
    virtual std::string Server() const = 0;
    virtual std::string Database() const = 0;
    virtual std::string AdminUser() const = 0;
    virtual std::string AdminPassword() const = 0;
    // Options a session needs for this engine (the ODBC driver, the embedded folder).
    virtual vellumox::Options BaseOptions() const = 0;
    // Makes a login that may run every test procedure and read the tables; returns its name.
    virtual std::string CreateLogin(const std::string& name, const std::string& password) = 0;
    // The name of the database the session is connected to, asked of the server itself.
    virtual std::string CurrentDatabase(MyADO& session) = 0;
    // Quirks of the engine.
    virtual bool WritesGiveClosedResult() const = 0;
};

enum class EngineKind { Embedded, Postgres };

std::unique_ptr<EngineContext> MakeContext(EngineKind kind);
std::string EngineName(EngineKind kind);

// Collects every report a session shows.
struct Recorder {
    std::shared_ptr<std::vector<std::string>> texts = std::make_shared<std::vector<std::string>>();
    void Install(MyADO& session, vellumox::Options options) const {
        auto sink = texts;
        options.reporter = [sink](const std::string& text) { sink->push_back(text); };
        vellumox::SetOptions(session, std::move(options));
    }
    std::vector<std::string>& Texts() const { return *texts; }
};

} // namespace vxtest
