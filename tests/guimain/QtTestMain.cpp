// main() for GoogleTest executables that need a QApplication (widgets on the offscreen platform).
#include "platform/DialogRunner.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

namespace {
// A dialog that a test did not script would wait for a person forever: it fails the test instead
// and is cancelled at once.
class UnscriptedDialogs : public novarel::platform::DialogRunner {
public:
    int Run(QDialog& dialog) override {
        ADD_FAILURE() << "a dialog opened that the test did not script: "
                      << dialog.objectName().toStdString();
        return QDialog::Rejected;
    }
};
} // namespace

int main(int argc, char** argv) {
    // Settings of a test run never touch the user's own.
    QTemporaryDir settingsDir;
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
    // Listing the cases (and running them by hand) needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt has adopted the environment's locale; tests see the same one on every machine and switch
    // to another only on purpose.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    novarel::platform::SetApplicationIdentity();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    novarel::platform::InstallDialogRunner(std::make_shared<UnscriptedDialogs>());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
