#pragma once
// The About box: the program's name, version and legal notice.

#include "Dialog.h"

namespace quernet {

/// IDD_ABOUT: the About box's template.
const DialogTemplate& AboutDialogTemplate();

}  // namespace quernet

class CAboutDlg : public CDialog {
  public:
    CAboutDlg();
};
