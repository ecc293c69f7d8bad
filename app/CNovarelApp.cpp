#include "CNovarelApp.h"

#include "document/CDoc.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "ui_CAboutDlg.h"
#include "views/CMainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <vellumox/Session.h>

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
        vellumox::SetOptions(m_doc->m_ADO, std::move(options));
    }
    return m_doc.get();
}

bool CNovarelApp::InitInstance() {
    CreateDocument();
    m_frame = std::make_unique<CMainFrame>(m_doc.get());
    m_frame->m_onFileNew = [this] { OnFileNew(); };
    m_frame->m_onAppAbout = [this] { OnAppAbout(); };
    if (!m_doc->OnNewDocument())
        return false;
    // The window is shown before the views fill, so that a long tree build shows its progress.
    // It takes the whole screen also where no window manager maximizes it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_frame->setGeometry(screen->availableGeometry());
    m_frame->showMaximized();
    m_frame->repaint();
    m_doc->SendInitialUpdate();
    return true;
}

void CNovarelApp::OnFileNew() {
    if (!m_doc->SaveModified())
        return;
    if (m_doc->OnNewDocument())
        m_doc->SendInitialUpdate();
}

void CNovarelApp::OnAppAbout() {
    QDialog dialog(m_frame.get());
    Ui::CAboutDlg ui;
    ui.setupUi(&dialog);
    dialog.exec();
}
