// The application object: start-up, the sign-in, and the application's commands.
#pragma once

#include <memory>

namespace novarel {

class CDoc;
class CMainFrame;

class CNovarelApp {
public:
    CNovarelApp();
    ~CNovarelApp();

    // Creates the document and the hidden main window, signs in, shows the window maximized and
    // fills the views. False when start-up failed. Cancelling the sign-in ends the process with
    // exit status 1 before any window shows.
    bool InitInstance();
    // Starts up and runs the program to its end; returns the exit status. A window closed while the
    // views were first filled ends the program there (no window left to wait for).
    int Run();

    // File New: asks about unsaved edits, then empties the project without a new sign-in.
    void OnFileNew();
    void OnAppAbout();

    CDoc* Doc() const { return m_doc.get(); }
    CMainFrame* MainFrame() const { return m_frame.get(); }

    // The document with the session's settings; InitInstance makes it if it is not there yet.
    CDoc* CreateDocument();

private:
    // Runs the login dialog until the session connects; false when the user cancelled.
    bool SignIn();

    std::unique_ptr<CDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace novarel
