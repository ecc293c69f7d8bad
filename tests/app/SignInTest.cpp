#include "DoveFixture.h"
#include "app/CLoginDlg.h"
#include "app/CNovarelApp.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"
#include "platform/Settings.h"
#include "ui_CLoginDlg.h"
#include "views/CMainFrame.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using platform::ScopedMessageRecorder;

namespace {
struct Attempt {
    QString user, password, server;
};

// What the dialog showed when it opened, before the script typed anything.
struct Seen {
    QString user, password, server;
    bool passwordMasked;
    bool passwordFocused;
};

// Runs the real dialog (shown, not modal) and types each attempt in turn, pressing OK.
std::function<int(CLoginDlg&)> Typist(std::vector<Attempt> attempts, std::vector<Seen>& seen) {
    auto next = std::make_shared<std::size_t>(0);
    return [attempts, &seen, next](CLoginDlg& dlg) {
        dlg.setResult(QDialog::Rejected);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto* ui = dlg.ui();
        seen.push_back({ui->userNameEdit->text(), ui->passwordEdit->text(), ui->serverEdit->text(),
                        ui->passwordEdit->echoMode() == QLineEdit::Password,
                        QApplication::focusWidget() == ui->passwordEdit});
        if (*next >= attempts.size()) {
            dlg.reject();
            return static_cast<int>(QDialog::Rejected);
        }
        const Attempt& a = attempts[(*next)++];
        ui->userNameEdit->setText(a.user);
        ui->passwordEdit->setText(a.password);
        ui->serverEdit->setText(a.server);
        QTest::mouseClick(ui->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        const int result = dlg.isVisible() ? static_cast<int>(QDialog::Rejected) : dlg.result();
        dlg.hide();
        return result;
    };
}

void SetLoginEntry(const QString& value) {
    auto settings = platform::OpenSettings();
    settings->beginGroup("Login");
    if (value.isNull())
        settings->remove(CLoginDlg::AccountName());
    else
        settings->setValue(CLoginDlg::AccountName(), value);
}
} // namespace

TEST(SignIn, FailedAttemptsSayLoginFailedAndReopenWithTheValuesTried) {
    auto dove = fixture::MakeEmbedded();
    SetLoginEntry({});
    ScopedMessageRecorder recorder;
    std::vector<Seen> seen;
    CNovarelApp app;
    app.CreateDocument()->m_runLoginDialog =
        Typist({{"admin", "wrong1", QString::fromStdString(dove.server)},
                {"admin", "wrong2", QString::fromStdString(dove.server)},
                {"nobody", "x", QString::fromStdString(dove.server)},
                {QString::fromStdString(dove.user), QString::fromStdString(dove.password),
                 QString::fromStdString(dove.server)}},
               seen);
    ASSERT_TRUE(app.InitInstance());

    EXPECT_EQ(recorder->Texts(), (QStringList{"Login Failed!", "Login Failed!", "Login Failed!"}));
    for (const auto& m : recorder->Messages())
        EXPECT_EQ(m.kind, platform::MessageKind::OkStop);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].user, "");
    EXPECT_EQ(seen[0].password, "");
    EXPECT_EQ(seen[1].password, "wrong1"); // the values just tried, password masked
    EXPECT_EQ(seen[2].password, "wrong2");
    EXPECT_EQ(seen[3].user, "nobody");
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.passwordMasked);
        EXPECT_TRUE(s.passwordFocused);
    }
    EXPECT_EQ(app.Doc()->m_ADO.IsConnected(), 1);
    EXPECT_EQ(app.Doc()->GetTitle(), "Novarel Demo");
    EXPECT_EQ(app.MainFrame()->windowTitle(), "Novarel - Novarel Demo");
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_TRUE(app.MainFrame()->windowState() & Qt::WindowMaximized);
}

TEST(SignIn, UserNameIsPrefilledForThisAccountOnly) {
    auto dove = fixture::MakeEmbedded();
    for (const QString& entry : {QString("dbuser7"), QString()}) {
        SetLoginEntry(entry);
        std::vector<Seen> seen;
        CLoginDlg dlg;
        Typist({}, seen)(dlg);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].user, entry.isNull() ? QString("") : entry);
        EXPECT_EQ(seen[0].password, "");
        EXPECT_TRUE(seen[0].passwordFocused);
    }
    SetLoginEntry({});
}

TEST(SignIn, EmptyUserNameKeepsTheDialogOpenButABlankIsPassedOn) {
    ScopedMessageRecorder recorder;
    CLoginDlg dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.ui()->passwordEdit->setText("pw");
    QTest::mouseClick(dlg.ui()->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(recorder->Texts(), QStringList{"You must enter a user name!"});
    EXPECT_EQ(QApplication::focusWidget(), dlg.ui()->userNameEdit);

    dlg.ui()->userNameEdit->setText(" ");
    QTest::mouseClick(dlg.ui()->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_userName, " ");
    EXPECT_EQ(dlg.m_server, "");
}

TEST(SignInDeathTest, CancelEndsTheProcessWithStatusOneBeforeAnyWindowShows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CNovarelApp app;
            app.CreateDocument()->m_runLoginDialog = [](CLoginDlg&) {
                bool shown = false;
                for (QWidget* w : QApplication::topLevelWidgets())
                    shown = shown || (qobject_cast<QMainWindow*>(w) && w->isVisible());
                std::cerr << (shown ? "a window was shown" : "no window shown") << std::endl;
                return static_cast<int>(QDialog::Rejected);
            };
            app.InitInstance();
            std::cerr << "still running" << std::endl;
        },
        testing::ExitedWithCode(1), "no window shown");
}

TEST(SignIn, FileNewShowsNoDialogAndKeepsTheSession) {
    auto dove = fixture::MakeEmbedded();
    std::vector<Seen> seen;
    CNovarelApp app;
    app.CreateDocument()->m_runLoginDialog =
        Typist({{QString::fromStdString(dove.user), QString::fromStdString(dove.password),
                 QString::fromStdString(dove.server)}},
               seen);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(seen.size(), 1u);
    CDoc* doc = app.Doc();
    EXPECT_EQ(doc->m_bFirstOpen, 1);

    // A person added meanwhile shows up: File New rebuilds the person table.
    const auto before = doc->m_Persons.size();
    fixture::AddPerson(doc->m_ADO, "Newman", "Ada", "anewman");
    doc->m_Project.ProjectTitle = "edited";
    doc->m_bNewProject = 0;
    app.OnFileNew();
    EXPECT_EQ(seen.size(), 1u); // no second sign-in
    EXPECT_EQ(doc->m_bFirstOpen, 0);
    EXPECT_EQ(doc->m_bNewProject, 1);
    EXPECT_EQ(doc->m_bModified, 0);
    EXPECT_EQ(doc->m_Project.ProjectTitle, "");
    EXPECT_EQ(doc->m_Project.CostCenter, 0.0f);
    EXPECT_EQ(doc->m_Persons.size(), before + 1);
    EXPECT_EQ(app.MainFrame()->windowTitle(), "Novarel - Untitled");
}
