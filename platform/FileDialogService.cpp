/*
 * Asks for a save path in a loop: the filter is converted once, then each round shows the dialog
 * through the installed service, completes the extension and checks for an existing file. The loop
 * ends with a cancel, a new name or a Yes to replacing.
 */
#include "FileDialogService.h"

#include "MessageService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace novarel::platform {
namespace {

class QtFileDialogService final : public FileDialogService {
public:
    QString AskSaveFileName(const QString& qtFilter, const QString& proposedName,
                            const QString& title) override {
        // Overwriting is asked through the message service, not by the dialog.
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposedName, qtFilter,
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    }
};

std::shared_ptr<FileDialogService>& Current() {
    static std::shared_ptr<FileDialogService> service = std::make_shared<QtFileDialogService>();
    return service;
}

} // namespace

FileDialogService& FileDialogs() {
    return *Current();
}

std::shared_ptr<FileDialogService> InstallFileDialogService(std::shared_ptr<FileDialogService> service) {
    auto previous = Current();
    Current() = service ? std::move(service) : std::make_shared<QtFileDialogService>();
    return previous;
}

QString QtFilterFromPairs(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts two at a time. "A|*.a||" splits into "A", "*.a", "" and "", so the second
    // pair is empty and ends the list; an odd part left at the end is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        if (description.isEmpty() && patterns.isEmpty())
            break;
        // "*.*" means every file on the system the filter was written for.
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        // Qt separates patterns with blanks: "*.csv;*.txt" becomes "*.csv *.txt".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Drops a bracketed pattern list already in the description, or it would show twice, as in
        // "All Files (*.*) (*)". A description that is nothing but brackets stays, as cutting it
        // would leave no text.
        const int open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters.join(QLatin1String(";;"));
}

QString GetSaveFileName(const SaveFileRequest& request) {
    const QString filter = QtFilterFromPairs(request.filter);
    const QString title = request.title.isEmpty() ? QStringLiteral("Save As") : request.title;
    QString proposed = request.proposedName;
    for (;;) {
        QString path = FileDialogs().AskSaveFileName(filter, proposed, title);
        if (path.isEmpty())
            return {};
        QFileInfo info(path);
        // With "csv", "report" becomes "report.csv". "report." also has an empty suffix, so the
        // test for the final dot is what leaves it as typed.
        if (info.suffix().isEmpty() && !request.defaultExt.isEmpty() && !path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.') + request.defaultExt;
        // Tested after the extension is added, so the question is about the path that will be
        // returned.
        if (!QFileInfo::exists(path))
            return path;
        const QString question =
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
        if (MessageBox(question, MessageKind::YesNo) == IDYES)
            return path;
        proposed = path;
    }
}

} // namespace novarel::platform
