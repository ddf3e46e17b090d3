#pragma once
// What the tests of the system menu, the About box and the Info box expect; the main window
// itself comes from DialogFixture, modal boxes are driven by ModalDriver.

#include <QWidget>
#include <string>

namespace quernet::test {

/// What the user can see of a window: every widget's kind, place, state and text.
std::string Snapshot(const QWidget& window);

}  // namespace quernet::test
