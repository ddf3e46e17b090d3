#pragma once
// The program's dialog templates.

#include "DialogTemplate.h"

namespace quernet {

/// IDD_MAIN: the main window.
const DialogTemplate& MainDialogTemplate();

}  // namespace quernet
