/*
 * Grabs a window, saves it as a PNG named after the scale factor, and reads the file back to check
 * its size.
 */
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

namespace quernet::test {

std::string SaveScreenshot(QWidget& window, const std::string& name) {
    const QString folder = QStringLiteral(QUERNET_SCREENSHOT_DIR);
    // The same window at another scale factor is another picture.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    const QString suffix = scale.isEmpty() || scale == QStringLiteral("1")
                               ? QString()
                               : QStringLiteral("@") + scale + QStringLiteral("x");
    const QString path =
        folder + QLatin1Char('/') + QString::fromStdString(name) + suffix + QStringLiteral(".png");
    window.repaint();
    if (!QDir().mkpath(folder) || !window.grab().save(path, "PNG")) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    // The widget's size is in logical pixels and the picture's in device pixels: 400 by 300 at a
    // ratio of 1.5 must give a file of 600 by 450.
    EXPECT_EQ(QImage(path).size(), window.size() * window.devicePixelRatio()) << path.toStdString();
    return path.toStdString();
}

}  // namespace quernet::test
