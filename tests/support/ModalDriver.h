#pragma once
// Modal windows in tests: looked at and ended from inside the event loop that shows them.

#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace quernet::test {

/// Runs `act` on the next modal window that comes up, inside the event loop that shows it, so a
/// test can look at a modal box and end it without blocking. Whatever `act` does, the window is
/// closed after it: an assertion that fails inside `act` returns early, and the test then reports
/// it instead of waiting for a box that nobody closes.
class ModalDriver {
  public:
    explicit ModalDriver(std::function<void(QWidget&)> act);

    /// Whether a modal window came up and `act` ran on it.
    bool Ran() const { return ran_; }

  private:
    QTimer poll_;
    bool ran_ = false;
};

/// The button that Enter presses in a box: its default button, found by that role rather than by
/// its text. nullptr when it has none.
QAbstractButton* DefaultButton(QWidget& box);

}  // namespace quernet::test
