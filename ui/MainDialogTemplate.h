#pragma once
// The program's dialog templates.

#include "DialogTemplate.h"

/// IDD_MAIN: the main window.
const DialogTemplate& MainDialogTemplate();
