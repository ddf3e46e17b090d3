#pragma once
// The main window as the program opens it, on the offscreen platform: made, initialised and
// shown on the socket layer the benchmark gives it.

#include <QApplication>
#include <memory>

#include "QuernetDlg.h"
#include "Sockets.h"

namespace quernet::bench {

class OffscreenDialog {
  public:
    /// Makes the application object with the classic look and the program's resources.
    OffscreenDialog(int& argc, char** argv);

    /// Makes, initialises and shows the main window, and waits until it is on screen.
    bool Show(Sockets& sockets);

    CQuernetDlg& Dialog() { return *dialog_; }

  private:
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<CQuernetDlg> dialog_;
};

}  // namespace quernet::bench
