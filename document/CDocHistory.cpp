#include "CDoc.h"
#include "HistoryStore.h"

namespace novarel {
namespace {

constexpr const char* kNoHistory = "This database keeps no history of changes.";
constexpr const char* kNoExportLog = "This database keeps no export log.";
constexpr const char* kAdministratorsOnly = "Only an administrator of the database may read the export log.";
constexpr const char* kNotAsked = "The database could not be asked; try again when it can be reached.";

} // namespace

CDoc::Offer CDoc::HistoryOffer() {
    if (Offers(store::kProjectHistory, m_history))
        return {true, {}};
    return {false, QString::fromLatin1(m_history == vellumox::Offered::No ? kNoHistory : kNotAsked)};
}

CDoc::Offer CDoc::ExportLogOffer() {
    if (Offers(store::kExportLog, m_exportLog))
        return {true, {}};
    if (m_exportLog == vellumox::Offered::Unknown)
        return {false, QString::fromLatin1(kNotAsked)};
    // The log's reader is the administrators'; the log's writer is everyone's, so it tells whether
    // the database keeps a log at all.
    Offers(store::kLogExport, m_logExport);
    return {false,
            QString::fromLatin1(m_logExport == vellumox::Offered::No ? kNoExportLog : kAdministratorsOnly)};
}

bool CDoc::ExportsLogged() {
    Offers(store::kLogExport, m_logExport);
    if (m_logExport != vellumox::Offered::No)
        return true;
    // The history and the log are made together: a database that keeps the history keeps the log,
    // and a login that may not write to it exports nothing unrecorded (the record fails, no file).
    Offers(store::kProjectHistory, m_history);
    return m_history != vellumox::Offered::No;
}

} // namespace novarel
