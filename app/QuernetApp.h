#pragma once
// The application: starts the socket layer and runs the main window.

#include "Sockets.h"
#include "WinApp.h"

class CQuernetApp : public CWinApp {
  public:
    /// The socket layer the program runs on; a test passes a fake one.
    explicit CQuernetApp(quernet::Sockets& sockets);

    /// Shows "Windows sockets initialization failed." when the socket layer does not start;
    /// otherwise runs the main dialog until it ends. Always FALSE, so the program then ends.
    BOOL InitInstance() override;

  private:
    quernet::Sockets& m_sockets;
};
