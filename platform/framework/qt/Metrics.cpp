/*
 * Chooses the dialog fonts and converts dialog units to pixels: a horizontal unit is a quarter of
 * the base width, a vertical one an eighth of the base height. BaseUnitsFor starts from the font's
 * own units and widens them until the one-line labels fit, which stretches the whole dialog
 * evenly.
 */
#include "Metrics.h"

#include <QFontMetrics>
#include <cstdlib>

#include "Text.h"

QFont DialogFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFont MeasuringFont(const QFont& dialogFont) {
    // The list display's thresholds fit letters about an eighth wider than the dialog font draws
    // them, and blanks narrower: then every column lands just right of its header label. Font
    // sizes snap to whole pixels, far too coarse for that; spacing is fine enough.
    QFont font = dialogFont;
    font.setLetterSpacing(QFont::PercentageSpacing, 113);
    font.setWordSpacing(-2);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average width of the 52 letters, rounded: a total of 338 gives 13, then 14 / 2 = 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    // Works on absolute values so that halves round away from zero: -5 * 1 / 2 gives -3. The
    // product is 64-bit to avoid overflow; c must not be zero.
    const long long rounded = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int>(((product < 0) != (c < 0)) ? -rounded : rounded);
}

void MapDialogUnits(RECT& rect, DialogBaseUnits units) {
    rect.left = MulDiv(rect.left, units.x, 4);
    rect.right = MulDiv(rect.right, units.x, 4);
    rect.top = MulDiv(rect.top, units.y, 8);
    rect.bottom = MulDiv(rect.bottom, units.y, 8);
}

RECT ItemRect(const DialogItem& item, DialogBaseUnits units) {
    RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogUnits(rect, units);
    return rect;
}

namespace {

bool HoldsItsText(const DialogItem& item, DialogBaseUnits units, const QFontMetricsF& metrics) {
    const RECT rect = ItemRect(item, units);
    return metrics.horizontalAdvance(ToQString(item.text)) <= rect.right - rect.left;
}

bool IsOneLineFixedLabel(const DialogItem& item, DialogBaseUnits units,
                         const QFontMetricsF& metrics) {
    const RECT rect = ItemRect(item, units);
    // The cx > 0 test also lets the widening loop end, since an item of no width stays at 0
    // whatever the units.
    return item.kind == ControlKind::Static && item.id == IDC_STATIC && item.cx > 0 &&
           rect.bottom - rect.top < 2 * metrics.lineSpacing();
}

}  // namespace

DialogBaseUnits BaseUnitsFor(const DialogTemplate& dialogTemplate, const QFont& font) {
    DialogBaseUnits units = BaseUnitsOf(font);
    const QFontMetricsF metrics(font);
    for (const DialogItem& item : dialogTemplate.items) {
        if (IsOneLineFixedLabel(item, units, metrics)) {
            while (!HoldsItsText(item, units, metrics)) {
                // A label 40 units wide at x = 0 has 60 pixels when units.x is 6; a text of 65
                // pixels raises it to 7, giving 70.
                ++units.x;
            }
        }
    }
    return units;
}
