#pragma once
// The About box: the program's name, version and legal notice.

#include "Dialog.h"

/// IDD_ABOUT: the About box's template.
const DialogTemplate& AboutDialogTemplate();

class CAboutDlg : public CDialog {
  public:
    CAboutDlg();
};
