#include "app/CNovarelApp.h"
#include "app/CommandLine.h"
#include "platform/QtMessageService.h"

#include <QApplication>
#include <cstdio>

namespace {

// Prints what the command line asked for; true when the program ends there.
bool Answered(const novarel::CommandLineAnswer& answer) {
    if (!answer.handled)
        return false;
    std::fputs(answer.out.c_str(), stdout);
    std::fputs(answer.err.c_str(), stderr);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // --help and --version need no display: answered before Qt looks for one.
    if (const auto early = novarel::AnswerBeforeQt(std::vector<std::string>(argv + 1, argv + argc));
        Answered(early))
        return early.exitStatus;
    QApplication qapp(argc, argv);
    std::vector<std::string> remaining;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        remaining.push_back(args[i].toStdString());
    if (const auto late = novarel::AnswerAfterQt(remaining); Answered(late))
        return late.exitStatus;
    // The desktop links the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.novarel.Novarel"));
    novarel::platform::InstallWidgetServices();
    novarel::CNovarelApp app;
    return app.Run();
}
