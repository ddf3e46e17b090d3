#pragma once
// The application object and the framework's entry point.

#include <string>

#include "WinTypes.h"

class CWnd;

class CWinApp {
  public:
    /// The most recently constructed application object becomes the program's (AfxGetApp).
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    /// Runs the program; FALSE ends it (the framework then runs no message loop of its own).
    virtual BOOL InitInstance() = 0;

    /// The program's main window while it runs.
    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

/// The application title: the program file's name without its extension.
std::string AfxGetAppTitle();

/// The framework's entry point: sets up the window system with the classic look (command-line
/// arguments are not read), runs AfxGetApp()->InitInstance() and returns the exit code.
int AfxWinMain(int argc, char* argv[]);

/// The classic look: Qt's "Windows" style and the dialog font (sans, 8 pt). AfxWinMain applies
/// it; a test program that makes its own QApplication calls this once after that.
void AfxApplyClassicLook();
