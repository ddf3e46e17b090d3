#pragma once
// Windows' basic types and constants, as far as the program uses them. Numbers are Windows' own
// where the program or its tests rely on them.

#include <cstdint>

using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using BYTE = std::uint8_t;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPARAM = std::intptr_t;

class QWidget;
/// The window behind a window object (a Qt widget here).
using HWND = QWidget*;

struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Dialog results and the commands that end a dialog.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

/// The id of template controls that have none.
inline constexpr int IDC_STATIC = -1;

// CWnd::ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// Message box types: one OK button, and at most one icon.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;

// Styles of a dialog window (CDialog::ModifyStyle).
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;

// Styles of a template control.
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_GROUP = 0x00020000;  // kept as written; nothing here depends on it
inline constexpr DWORD WS_DISABLED = 0x08000000;
/// The template's "NOT WS_VISIBLE": controls are visible unless marked hidden.
inline constexpr DWORD WS_HIDDEN = 0x10000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_NOPREFIX = 0x0080;  // texts are always shown as written here
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;       // kept as written
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;  // list boxes here never snap their height
inline constexpr DWORD PBS_SMOOTH = 0x01;              // kept as written

// Check box states (CButton::GetCheck, DDX_Check).
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;

// List box results.
inline constexpr int LB_ERR = -1;

// System commands (WM_SYSCOMMAND); Windows uses the four lowest bits itself.
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;

// Menu item kinds (CMenu::AppendMenu).
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_SEPARATOR = 0x0800;

/// The four fields of an IP address control packed into one value, the first in the highest byte.
constexpr DWORD MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4) {
    return (DWORD{b1} << 24) | (DWORD{b2} << 16) | (DWORD{b3} << 8) | DWORD{b4};
}
