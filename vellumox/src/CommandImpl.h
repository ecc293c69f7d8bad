// The one command of a session: its text, its type and the bound parameters,
// which persist until removed and are shared by copies of the session.
#pragma once

#include "ConnectionImpl.h"
#include "RecordsetImpl.h"
#include "engine/Backend.h"

#include <memory>
#include <string>
#include <vector>
#include <vellumox/Session.h>

namespace vellumox {

class CommandImpl final : public Command {
public:
    std::size_t ParameterCount() const override { return m_params.size(); }

    void Append(engine::BoundValue param) { m_params.push_back(std::move(param)); }
    void RemoveAll() { m_params.clear(); }
    void SetCommand(const std::string& text, engine::CommandKind kind);
    void SetActiveConnection(std::shared_ptr<ConnectionImpl> connection) {
        m_connection = std::move(connection);
    }

    // Runs the command with every bound parameter; throws ComError.
    std::shared_ptr<RecordsetImpl> Execute(const Options& options);

private:
    std::shared_ptr<ConnectionImpl> m_connection;
    std::vector<engine::BoundValue> m_params;
    std::string m_text;
    engine::CommandKind m_kind = engine::CommandKind::Text;
};

} // namespace vellumox
