#pragma once
// The main window as the program opens it, on the offscreen platform and without a network:
// the benchmarks measure the window, not the sockets.

#include <QApplication>
#include <memory>

#include "FakeSockets.h"
#include "QuernetDlg.h"

namespace quernet::bench {

class OffscreenDialog {
  public:
    /// Makes the application object with the classic look and the program's resources.
    OffscreenDialog(int& argc, char** argv);

    /// Makes, initialises and shows the main window, and waits until it is on screen.
    bool Show();

    CQuernetDlg& Dialog() { return *dialog_; }

  private:
    FakeSockets sockets_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<CQuernetDlg> dialog_;
};

}  // namespace quernet::bench
