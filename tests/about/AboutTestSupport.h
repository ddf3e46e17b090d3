#pragma once
// What the tests of the system menu, the About box and the Info box expect and how they handle
// modal boxes; the main window itself comes from DialogFixture.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace quernet::test {

/// The Info text as the user must read it, byte for byte.
extern const std::string EXPECTED_INFO_TEXT;

/// Runs `act` on the next modal window that comes up (inside the event loop that shows it), so a
/// test can look at a modal box and end it without blocking.
class ModalDriver {
  public:
    explicit ModalDriver(std::function<void(QWidget&)> act);

    /// Whether a modal window came up and `act` ran on it.
    bool Ran() const { return ran_; }

  private:
    QTimer poll_;
    bool ran_ = false;
};

/// What the user can see of a window: every widget's kind, place, state and text.
std::string Snapshot(const QWidget& window);

}  // namespace quernet::test
