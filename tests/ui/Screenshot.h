#pragma once
// Screenshots of the program's windows, for review: PNG files in the build tree.

#include <QWidget>
#include <string>

namespace quernet::test {

/// Writes the window as <name>.png (<name>@1.5x.png under QT_SCALE_FACTOR=1.5) into the build
/// tree's screenshots folder and checks that the file holds the whole window; returns the path,
/// or an empty text when it could not be written.
std::string SaveScreenshot(QWidget& window, const std::string& name);

}  // namespace quernet::test
