/*
 * Builds a measuring function that owns its QFontMetrics, so the font need not outlive it.
 */
#include "LaidOutWidth.h"

#include <QFontMetrics>

#include "qt/Text.h"

namespace quernet::bench {

std::function<int(std::string_view)> LaidOutWidth(const QFont& font) {
    return [metrics = QFontMetrics(font)](std::string_view text) {
        return metrics.horizontalAdvance(ToQString(text));
    };
}

}  // namespace quernet::bench
