#include "Screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

namespace quernet::test {

std::string SaveScreenshot(QWidget& window, const std::string& name) {
    const QString folder = QStringLiteral(QUERNET_SCREENSHOT_DIR);
    const QString path =
        folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    window.repaint();
    if (!QDir().mkpath(folder) || !window.grab().save(path, "PNG")) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    EXPECT_EQ(QImage(path).size(), window.size() * window.devicePixelRatio()) << path.toStdString();
    return path.toStdString();
}

}  // namespace quernet::test
