#pragma once
// The main window made for a test, with a recorder in place of the message boxes, and helpers
// that drive what a user does with the system menu and with modal boxes. Every test program here
// has the program's resources registered.

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "FakeSockets.h"
#include "MessageBoxRecorder.h"
#include "QuernetDlg.h"

/// The Info text as the user must read it, byte for byte.
extern const std::string EXPECTED_INFO_TEXT;

/// Runs `act` on the next modal window that comes up (inside the event loop that shows it), so a
/// test can look at a modal box and end it without blocking.
class ModalDriver {
  public:
    explicit ModalDriver(std::function<void(QWidget&)> act);

    /// Whether a modal window came up and `act` ran on it.
    bool Ran() const { return m_ran; }

  private:
    QTimer m_poll;
    bool m_ran = false;
};

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// The main window's Qt window.
    QWidget& Window() const { return *m_dlg.GetSafeHwnd(); }
    /// Chooses an item of the system menu as a user does: Alt+Space, then the item, whose command
    /// arrives once the menu has gone. A command the menu lacks is appended to it first.
    void ChooseSystemCommand(UINT nID);
    /// Presses F1 with the focus on a control.
    void PressF1On(int controlId);
    /// What the user can see of the main window: every widget's kind, place, state and text.
    std::string Snapshot() const;

    MessageBoxRecorder m_boxes;
    quernet::FakeSockets m_sockets;
    CQuernetDlg m_dlg{m_sockets};
};

/// Saves a screenshot of a window for review as <build tree>/tests/about/screenshots/<name>.png.
void SaveScreenshot(QWidget& window, const std::string& name);
