// A save-file dialog for tests that answers from a script, as a person would type the path.
#pragma once

#include "FileDialogService.h"

#include <QStringList>
#include <deque>
#include <memory>

namespace novarel::platform {

class ScriptedFileDialogs : public FileDialogService {
public:
    // The paths "typed", one per showing; an empty one, or none left, is Cancel.
    std::deque<QString> answers;
    // What each showing offered: the Qt filter and the proposed name.
    QStringList filters;
    QStringList proposed;

    QString Filter() const { return filters.isEmpty() ? QString() : filters.back(); }

    QString AskSaveFileName(const QString& qtFilter, const QString& proposedName, const QString&) override {
        filters << qtFilter;
        proposed << proposedName;
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Installs a scripted save-file dialog for the life of the object and puts the previous one back.
class ScopedFileDialogs {
public:
    ScopedFileDialogs() { m_previous = InstallFileDialogService(dialogs); }
    ~ScopedFileDialogs() { InstallFileDialogService(m_previous); }
    ScopedFileDialogs(const ScopedFileDialogs&) = delete;
    ScopedFileDialogs& operator=(const ScopedFileDialogs&) = delete;
    ScriptedFileDialogs* operator->() const { return dialogs.get(); }

    const std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();

private:
    std::shared_ptr<FileDialogService> m_previous;
};

} // namespace novarel::platform
