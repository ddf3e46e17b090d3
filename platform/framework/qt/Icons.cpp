/*
 * Caches pixmaps by the address of their XPM data, not its content, and builds window icons from
 * them, leaving out a size whose handle is null.
 */
#include "Icons.h"

#include <map>

QPixmap IconPixmap(const char* const* xpm) {
    static std::map<const char* const*, QPixmap> read;
    auto found = read.find(xpm);
    if (found == read.end()) {
        found = read.emplace(xpm, QPixmap(xpm)).first;
    }
    return found->second;
}

QIcon MakeWindowIcon(HICON big, HICON small) {
    QIcon icon;
    if (big) {
        icon.addPixmap(IconPixmap(big->image32));
    }
    if (small) {
        icon.addPixmap(IconPixmap(small->image16));
    }
    return icon;
}
