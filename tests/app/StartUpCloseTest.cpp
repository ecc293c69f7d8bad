// Closing the main window while the project tree is first filled ends the program.
#include "DoveFixture.h"
#include "app/CNovarelApp.h"
#include "app/LoginScript.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "views/CMainFrame.h"
#include "views/CViewTreeProject.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace novarel;

TEST(StartUp, ClosingTheWindowWhileTheTreeIsFilledEndsTheProgram) {
    auto dove = fixture::MakeEmbedded();
    fixture::FillDemo(dove, 1500); // several hundred in one status: progress within a node
    CNovarelApp app;
    CDoc* doc = app.CreateDocument();
    bool closed = false;
    // The person closes the window as soon as the tree shows its first progress.
    QObject::connect(doc, &CDoc::FillProgress, [&] {
        if (!closed)
            closed = app.MainFrame()->close();
    });
    platform::ScopedDialogScript login;
    fixture::ScriptLogin(*login, dove);
    // Were the program to wait in its event loop with no window left, this would end the wait.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });

    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(app.MainFrame()->isVisible());
    // The build stopped where the window closed instead of reading every project first.
    QTreeWidgetItem* root = app.MainFrame()->Tree()->Root();
    int placed = 0;
    for (int s = 0; s < root->childCount(); ++s)
        placed += root->child(s)->childCount();
    EXPECT_LT(placed, 1000);
}
