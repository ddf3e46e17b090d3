#pragma once
// Icon resources as Qt icons.

#include <QIcon>

#include "ResourceRegistry.h"

/// A window icon from the icons set for the large (32 x 32) and the small (16 x 16) size.
QIcon MakeWindowIcon(HICON big, HICON small);
