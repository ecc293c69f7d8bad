#include "CNovarelApp.h"

#include "CAboutDlg.h"
#include "CLoginDlg.h"
#include "document/CDoc.h"
#include "document/Connection.h"
#include "platform/DialogRunner.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "views/CMainFrame.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <vellumox/Session.h>

namespace novarel {

CNovarelApp::CNovarelApp() = default;

CNovarelApp::~CNovarelApp() {
    m_frame.reset(); // the views leave the document first
    m_doc.reset();
}

CDoc* CNovarelApp::CreateDocument() {
    if (!m_doc) {
        platform::SetApplicationIdentity();
        m_doc = std::make_unique<CDoc>();
        vellumox::Options options;
        QString folder = platform::Setting({}, QStringLiteral("EmbeddedFolder")).toString();
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        options.embeddedFolder = QDir::cleanPath(folder).toStdString();
        options.odbcDriver = platform::Setting({}, QStringLiteral("OdbcDriver"), QStringLiteral("SQL Server"))
                                 .toString()
                                 .toStdString();
        options.reporter = [](const std::string& text) {
            platform::MessageBox(QString::fromStdString(text), platform::MessageKind::OkStop);
        };
        // No wait on the server is without end, and while one lasts the window keeps painting.
        options.connectTimeoutSeconds =
            std::max(1, platform::Setting({}, QStringLiteral("ConnectTimeout"), 15).toInt());
        options.statementTimeoutSeconds =
            std::max(1, platform::Setting({}, QStringLiteral("StatementTimeout"), 60).toInt());
        options.waiting = [this](std::chrono::milliseconds waited) {
            if (m_frame)
                m_frame->ShowWaiting(waited);
            connection::PumpWhileWaiting();
        };
        vellumox::SetOptions(m_doc->m_ADO, std::move(options));
        connection::Install(m_doc->m_ADO);
    }
    return m_doc.get();
}

bool CNovarelApp::SignIn() {
    // One dialog for every attempt: it opens again with the values just tried.
    CLoginDlg dlg;
    for (;;) {
        if (platform::RunDialog(dlg) != QDialog::Accepted)
            return false;
        if (m_doc->SignIn(dlg.Server(), dlg.UserName(), dlg.Password()))
            return true;
        platform::MessageBox(QStringLiteral("Login Failed!"), platform::MessageKind::OkStop);
    }
}

bool CNovarelApp::InitInstance() {
    CreateDocument();
    m_frame = std::make_unique<CMainFrame>(m_doc.get());
    m_frame->Bind(CMainFrame::ID_FILE_NEW, [this] { OnFileNew(); });
    m_frame->Bind(CMainFrame::ID_APP_ABOUT, [this] { OnAppAbout(); });
    if (!SignIn())
        std::exit(1); // giving up the sign-in ends the program before any window shows
    if (!m_doc->OnNewDocument())
        return false;
    // The window is shown before the views fill, so that a long tree build shows its progress.
    // At first start it takes the whole screen, also where no window manager maximizes it; later
    // it comes back as the person left it.
    if (m_frame->RestoreLayout()) {
        m_frame->show();
    } else {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_frame->setGeometry(screen->availableGeometry());
        m_frame->showMaximized();
    }
    m_frame->repaint();
    m_doc->SendInitialUpdate();
    return true;
}

int CNovarelApp::Run() {
    if (!InitInstance())
        return 1;
    if (!m_frame->isVisible())
        return 0;
    return QApplication::exec();
}

void CNovarelApp::OnFileNew() {
    if (!m_doc->SaveModified())
        return;
    if (m_doc->OnNewDocument())
        m_doc->SendInitialUpdate();
}

void CNovarelApp::OnAppAbout() {
    CAboutDlg dialog(m_frame.get());
    platform::RunDialog(dialog);
}

} // namespace novarel
