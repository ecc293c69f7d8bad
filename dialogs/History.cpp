/*
 * Reads change or export records from the database and shows them in a dialog. The three commands
 * differ in the reader, the failure text and the way the rows are put into the dialog; they hand
 * these to Run, which keeps the order: read, check, fill, show. After a failed read there is a
 * message and no dialog.
 */
#include "History.h"

#include "CHistoryDlg.h"
#include "document/HistoryStore.h"
#include "platform/DialogRunner.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"

#include <optional>

namespace novarel {
namespace {

constexpr const char* kCannotReadHistory = "Error: Can't read the history.";
constexpr const char* kCannotReadLog = "Error: Can't read the export log.";

// Reads with the wait cursor showing, then runs the window the rows were set in, or says why not.
template <class Rows, class Show>
void Run(QWidget* parent, Loaded<Rows> (*read)(MyADO&, std::int32_t), MyADO& ado, std::int32_t id,
         const char* failure, Show show) {
    // Declared outside the block so that the result outlives the wait cursor, which must be gone
    // before a message or window appears; the optional lets it be filled inside the block.
    std::optional<Loaded<Rows>> rows;
    {
        platform::WaitCursor wait;
        rows.emplace(read(ado, id));
    }
    if (rows->IsFailed()) {
        platform::MessageBox(QString::fromLatin1(failure), platform::MessageKind::OkStop);
        return;
    }
    CHistoryDlg dlg(parent);
    show(dlg, std::move(rows->Value()));
    platform::RunDialog(dlg);
}

// Takes an id it ignores, so that it fits the function pointer Run expects.
Loaded<std::vector<store::ExportLogRow>> ReadExportLog(MyADO& ado, std::int32_t) {
    return store::LoadExportLog(ado);
}

} // namespace

void ShowProjectHistory(MyADO& ado, QWidget* parent, std::int32_t projectId, const QString& what,
                        const QString& note) {
    // The lambda can capture by reference because Run calls it before returning.
    Run(parent, &store::LoadProjectHistory, ado, projectId, kCannotReadHistory,
        [&](CHistoryDlg& dlg, std::vector<store::ChangeRow> rows) {
            dlg.SetChanges(what, std::move(rows), note);
        });
}

void ShowPersonHistory(MyADO& ado, QWidget* parent, std::int32_t persId, const QString& name) {
    Run(parent, &store::LoadPersonHistory, ado, persId, kCannotReadHistory,
        [&](CHistoryDlg& dlg, std::vector<store::ChangeRow> rows) { dlg.SetChanges(name, std::move(rows)); });
}

void ShowExportLog(MyADO& ado, QWidget* parent) {
    Run(parent, &ReadExportLog, ado, 0, kCannotReadLog,
        [](CHistoryDlg& dlg, std::vector<store::ExportLogRow> rows) { dlg.SetExports(std::move(rows)); });
}

} // namespace novarel
