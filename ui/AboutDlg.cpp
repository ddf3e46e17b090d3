#include "AboutDlg.h"

#include <array>

#include "DialogTemplate.h"
#include "ResourceIds.h"
#include "VersionRecord.h"

namespace quernet {

const DialogTemplate& AboutDialogTemplate() {
    static constexpr std::array ITEMS{
        DialogItem{ControlKind::Icon, IDC_STATIC, {}, 11, 17, 20, 20, 0, IDI_APP},
        DialogItem{ControlKind::Static, IDC_STATIC, "Oltrix WEB IP Address Configurator", 40, 10,
                   104, 8, SS_NOPREFIX | WS_GROUP},
        DialogItem{ControlKind::Static, IDC_STATIC, "Version 1.2   (built 7.Apr. 2016)", 40, 25, 98,
                   8, WS_GROUP},
        DialogItem{ControlKind::PushButton, IDOK, "OK", 186, 6, 50, 14,
                   BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
        DialogItem{ControlKind::Static, IDC_STATIC, VERSION_RECORD.LegalCopyright, 39, 40, 197, 8,
                   WS_GROUP},
    };
    static constexpr DialogTemplate ABOUT{"About: Oltrix WEB IP Address Configurator", 243, 55, 0,
                                          ITEMS};
    return ABOUT;
}

}  // namespace quernet

// No members and no handlers of its own: OK, Escape and the close box end it through the
// framework's default OK and cancel processing.
CAboutDlg::CAboutDlg() : CDialog(quernet::AboutDialogTemplate(), nullptr) {}
