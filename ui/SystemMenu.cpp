// The system menu's own items, the About box and the Info box.

#include "AboutDlg.h"
#include "QuernetDlg.h"
#include "ResourceIds.h"

namespace {

/// The program's own system commands: ID_SYS_ABOUT with the four lowest bits free.
constexpr UINT SYS_COMMAND_MASK = 0xFFF0;

void ShowInfoBox(CWnd& owner) {
    owner.MessageBox(LoadString(IDS_INFO_TEXT), "Info", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void CQuernetDlg::AppendSystemMenuItems() {
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu == nullptr) {
        return;
    }
    if (const std::string minimize = LoadString(IDS_MENU_MINIMIZE); !minimize.empty()) {
        pSysMenu->AppendMenu(MF_STRING, SC_MINIMIZE, minimize);
    }
    if (const std::string about = LoadString(IDS_MENU_ABOUT); !about.empty()) {
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING, ID_SYS_ABOUT, about);
    }
    if (const std::string info = LoadString(IDS_MENU_INFO); !info.empty()) {
        pSysMenu->AppendMenu(MF_STRING, ID_SYS_INFO, info);
    }
}

void CQuernetDlg::OnSysCommand(UINT nID, LPARAM /*lParam*/) {
    if ((nID & SYS_COMMAND_MASK) != ID_SYS_ABOUT) {
        Default();
    } else if (nID == ID_SYS_INFO) {
        ShowInfoBox(*this);
    } else {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    }
}

BOOL CQuernetDlg::OnHelpInfo(HELPINFO* /*pHelpInfo*/) {
    ShowInfoBox(*this);
    return TRUE;
}
