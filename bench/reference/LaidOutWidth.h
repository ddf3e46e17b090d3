#pragma once
// How the list measured texts before: each one laid out by Qt on its own.

#include <QFont>
#include <functional>
#include <string_view>

namespace quernet::bench {

/// QFontMetrics::horizontalAdvance of each 8-bit text in `font`.
std::function<int(std::string_view)> LaidOutWidth(const QFont& font);

}  // namespace quernet::bench
