/*
 * Checks that MessageBox goes to the installed service, here a recorder that keeps each box and
 * answers from its script, and that the recorder goes away with its scope.
 */
#include "platform/MessageService.h"

#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace novarel;

using namespace platform;

TEST(MessageService, RecorderReceivesBoxesAndAnswersFromItsScript) {
    ScopedMessageRecorder recorder;
    recorder->Script({IDYES, IDCANCEL});

    EXPECT_EQ(MessageBox("Delete?", MessageKind::YesNo), IDYES);
    EXPECT_EQ(MessageBox("Save changes?", MessageKind::YesNoCancel), IDCANCEL);
    EXPECT_EQ(MessageBox("Login Failed!"), IDOK); // script used up: OK
    // The answer without a script depends on the kind: a box with Yes and No gets No.
    EXPECT_EQ(MessageBox("Sure?", MessageKind::YesNoInfo), IDNO);

    ASSERT_EQ(recorder->Messages().size(), 4u);
    EXPECT_EQ(recorder->Messages()[0].kind, MessageKind::YesNo);
    EXPECT_EQ(recorder->Messages()[2].kind, MessageKind::OkStop);
    EXPECT_EQ(recorder->Texts(), (QStringList{"Delete?", "Save changes?", "Login Failed!", "Sure?"}));
    // No real box was made.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(w), nullptr);
}

TEST(MessageService, RecorderIsRemovedWithItsScope) {
    // This pointer keeps the recorder alive beyond its scope, so the last check shows that it was
    // uninstalled, not merely destroyed.
    std::shared_ptr<MessageService> before;
    {
        ScopedMessageRecorder recorder;
        before = InstallMessageService(nullptr); // peek: the recorder is installed
        EXPECT_NE(dynamic_cast<RecordingMessageService*>(before.get()), nullptr);
        // Peeking left no service installed, so the recorder is put back before its scope ends.
        InstallMessageService(before);
    }
    auto current = InstallMessageService(nullptr);
    EXPECT_EQ(dynamic_cast<RecordingMessageService*>(current.get()), nullptr);
}
