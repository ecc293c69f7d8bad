/*
 * Shows a message as a Qt box and turns the button pressed into the program's own answer numbers,
 * so callers get the same values as from the other services. Show blocks until the box is closed.
 */
#include "QtMessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace novarel::platform {

int QtMessageService::Show(const QString& text, MessageKind kind) {
    // With no active window the parent is null, and the box stands as a window of its own.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromLatin1(kAppTitle));
    box.setText(text);
    switch (kind) {
    case MessageKind::OkStop:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageKind::YesNoInfo:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageKind::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Ok:
        return IDOK;
    // Cancel arrives here, as does Escape on a box with a Cancel button. Escape on a box with OK
    // alone counts as OK, because Qt takes a single button as the escape button.
    default:
        return IDCANCEL;
    }
}

void InstallWidgetServices() {
    InstallMessageService(std::make_shared<QtMessageService>());
}

} // namespace novarel::platform
