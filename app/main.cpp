#include "app/CNovarelApp.h"
#include "platform/QtMessageService.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    novarel::platform::InstallWidgetServices();
    novarel::CNovarelApp app;
    return app.Run();
}
