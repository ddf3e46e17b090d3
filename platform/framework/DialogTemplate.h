#pragma once
// A dialog template: the caption, size and controls of a dialog, as the program writes them.
// Positions and sizes are dialog units of the dialog font; template order is the tab order.

#include <span>
#include <string_view>

#include "WinTypes.h"

enum class ControlKind {
    GroupBox,
    PushButton,  // BS_DEFPUSHBUTTON marks a default button
    CheckBox,    // an automatic two-state check box
    Static,      // a text; SS_NOTIFY sends STN_CLICKED, SS_RIGHT aligns it right
    Icon,        // shows DialogItem::icon at its own size
    ListBox,     // LBS_NOTIFY sends LBN_DBLCLK; LBN_SETFOCUS is always sent
    IpAddress,
    Progress,
};

struct DialogItem {
    ControlKind kind;
    int id;  // IDC_STATIC for a control the program never addresses
    std::string_view text;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style = 0;  // WS_TABSTOP, WS_HIDDEN, WS_DISABLED and the kind's own styles
    UINT icon = 0;    // the icon resource of an Icon control
};

struct DialogTemplate {
    std::string_view caption;
    int cx;  // client area, in dialog units
    int cy;
    DWORD style;  // WS_MINIMIZEBOX, WS_MAXIMIZEBOX; a caption and a close box always
    std::span<const DialogItem> items;
};
