/*
 * Runs the stored text through the connection with the bound parameters and wraps the returned
 * rows in a new RecordsetImpl, so a result handed out earlier is not replaced.
 */
#include "CommandImpl.h"

namespace vellumox {

void CommandImpl::SetCommand(const std::string& text, engine::CommandKind kind) {
    m_text = text;
    m_kind = kind;
}

std::shared_ptr<RecordsetImpl> CommandImpl::Execute(const Options& options) {
    // Empty until SetActiveConnection is called, which MyADO does only after a successful opening.
    if (!m_connection) {
        throw ComError(
            kConnectionClosed, "vellumox.Command",
            "The connection cannot be used to perform this operation. It is either closed or invalid "
            "in this context.");
    }
    return std::make_shared<RecordsetImpl>(m_connection->Execute(m_kind, m_text, m_params, options));
}

} // namespace vellumox
