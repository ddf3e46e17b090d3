#pragma once
// Screenshots of the program's windows, for review: PNG files in the build tree.

#include <QImage>
#include <QWidget>
#include <string>

namespace quernet::test {

/// Writes the window as <name>.png (<name>@1.5x.png under QT_SCALE_FACTOR=1.5) into the build
/// tree's screenshots folder and checks that the file holds the window as it is drawn, pixel for
/// pixel; returns the picture as written, or a null image when it could not be written.
QImage SaveScreenshot(QWidget& window, const std::string& name);

/// The part of a screenshot of `window` that `part` covers.
QImage PartOf(const QImage& shot, const QWidget& window, const QWidget& part);

/// Whether a picture holds more than one colour, that is, whether anything is drawn on it.
bool ShowsSomething(const QImage& picture);

}  // namespace quernet::test
