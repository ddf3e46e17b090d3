#pragma once
// Icon resources as Qt icons.

#include <QIcon>
#include <QPixmap>

#include "ResourceRegistry.h"

/// The pixmap of an icon image, read once per program: a dialog sets its icons one size at a
/// time, each time with both.
QPixmap IconPixmap(const char* const* xpm);

/// A window icon from the icons set for the large (32 x 32) and the small (16 x 16) size.
QIcon MakeWindowIcon(HICON big, HICON small);
