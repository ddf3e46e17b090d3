/*
 * Sets up the Qt application, then the dialog shown on it.
 */
#include "OffscreenDialog.h"

#include <QTest>
#include <cstdlib>

#include "ProgramResources.h"
#include "WinApp.h"

namespace quernet::bench {

OffscreenDialog::OffscreenDialog(int& argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = std::make_unique<QApplication>(argc, argv);
    AfxApplyClassicLook();
    RegisterProgramResources();
}

bool OffscreenDialog::Show(Sockets& sockets) {
    dialog_ = std::make_unique<CQuernetDlg>(sockets);
    // When Create fails, the wait is skipped and the result is false.
    return dialog_->Create() && QTest::qWaitForWindowExposed(dialog_->GetSafeHwnd());
}

}  // namespace quernet::bench
