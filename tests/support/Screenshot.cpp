/*
 * Draws a widget, stores it as PNG and hands back what was read from the disk again, so later
 * checks look at the file and not at memory. A part of the window can then be cut from that
 * picture and tested for having content.
 */
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

namespace quernet::test {

QImage SaveScreenshot(QWidget& window, const std::string& name) {
    const QString folder = QStringLiteral(QUERNET_SCREENSHOT_DIR);
    // The same window at another scale factor is another picture.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    // "1.5" gives the suffix "@1.5x"; unset or "1" gives none.
    const QString suffix = scale.isEmpty() || scale == QStringLiteral("1")
                               ? QString()
                               : QStringLiteral("@") + scale + QStringLiteral("x");
    const QString path =
        folder + QLatin1Char('/') + QString::fromStdString(name) + suffix + QStringLiteral(".png");
    window.repaint();
    // Both pictures are brought to one pixel format, since a loaded PNG may have another and would
    // then compare unequal.
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (!QDir().mkpath(folder) || !drawn.save(path, "PNG")) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    QImage written = QImage(path).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(written.size(), window.size() * window.devicePixelRatio()) << path.toStdString();
    EXPECT_TRUE(written == drawn) << path.toStdString() << " is not the window as drawn";
    return written;
}

QImage PartOf(const QImage& shot, const QWidget& window, const QWidget& part) {
    const QRect place(part.mapTo(&window, QPoint(0, 0)), part.size());
    const qreal ratio = window.devicePixelRatioF();
    // Widget places are in logical units, the shot in device pixels: at ratio 1.5, x 10 and width
    // 100 become 15 and 150.
    return shot.copy(QRectF(place.topLeft() * ratio, place.size() * ratio).toRect());
}

bool ShowsSomething(const QImage& picture) {
    if (picture.isNull()) {
        return false;
    }
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace quernet::test
