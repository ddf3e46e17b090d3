#include "Icons.h"

#include <QPixmap>

QIcon MakeWindowIcon(HICON big, HICON small) {
    QIcon icon;
    if (big) {
        icon.addPixmap(QPixmap(big->image32));
    }
    if (small) {
        icon.addPixmap(QPixmap(small->image16));
    }
    return icon;
}
