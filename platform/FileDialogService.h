// The save-file dialog, behind a replaceable service like the message boxes.
#pragma once

#include <QString>
#include <memory>

namespace novarel::platform {

struct SaveFileRequest {
    QString filter;       // in the "Description|pattern|...||" form the program writes
    QString defaultExt;   // added to a name typed without an extension ("csv", no dot)
    QString proposedName; // shown in the name field
    QString title;        // dialog caption; empty gives "Save As"
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // Shows the dialog once; returns the chosen path or an empty text on Cancel.
    virtual QString AskSaveFileName(const QString& qtFilter, const QString& proposedName,
                                    const QString& title) = 0;
};

FileDialogService& FileDialogs();
std::shared_ptr<FileDialogService> InstallFileDialogService(std::shared_ptr<FileDialogService> service);

// Turns "Comma Delimited Files (*.csv)|*.csv|All Files (*.*)|*.*||" into Qt's
// "Comma Delimited Files (*.csv);;All Files (*)".
QString QtFilterFromPairs(const QString& pairs);

// Asks for a file name to save to: adds the default extension to a name typed without one and asks
// "<name> already exists.\nDo you want to replace it?" before an existing file is chosen; No asks for
// a name again. Returns the path, or an empty text when the user cancelled.
QString GetSaveFileName(const SaveFileRequest& request);

} // namespace novarel::platform
