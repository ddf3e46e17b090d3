/*
 * Lays out the main window as compile-time data: a table of controls, each with kind, ID, text,
 * position, size and style, is wrapped with a title and a size and handed out by reference.
 * Nothing is computed or changed at run time. The handlers reach controls by ID, so an item can
 * move freely, but its ID must stay the one they look up.
 */
#include "MainDialogTemplate.h"
#include "ResourceIds.h"

namespace quernet {
namespace {

using enum ControlKind;

// Opens a new control group at each caption. Items without WS_GROUP join the group before them, as
// IDC_NEW_DHCP joins that of the "Gateway" caption above it.
constexpr DWORD LABEL = WS_GROUP;
// Same bits as LABEL; the fields that report clicks add SS_NOTIFY in their own entry.
constexpr DWORD VALUE = WS_GROUP;
// Starts hidden: for IDC_SEND_PROGRESS, OnTimer shows the bar on the first countdown tick and
// hides it at the end.
constexpr DWORD PROGRESS = WS_HIDDEN | WS_BORDER | PBS_SMOOTH;

// In template order, which is the tab order.
constexpr DialogItem MAIN_ITEMS[] = {
    {GroupBox, IDC_STATIC, "Find Oltrix Web-Server: ", 7, 7, 368, 84},
    {PushButton, IDC_FIND, "Find", 13, 18, 82, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {Progress, IDC_FIND_PROGRESS, "", 100, 22, 269, 6, PROGRESS},
    {Static, IDC_STATIC, "ID", 14, 35, 8, 8, LABEL},
    {Static, IDC_HDR_DHCP, "DHCP", 47, 35, 21, 8, LABEL},
    {Static, IDC_HDR_IP, "IP Address", 77, 35, 35, 8, LABEL},
    {Static, IDC_HDR_NETMASK, "Netmask", 141, 35, 29, 8, LABEL},
    {Static, IDC_HDR_GATEWAY, "Gateway", 205, 35, 29, 8, LABEL},
    {Static, IDC_STATIC, "Name", 269, 35, 20, 8, LABEL},
    {ListBox, IDC_UNIT_LIST, "", 12, 44, 357, 42,
     LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
         WS_TABSTOP},
    {PushButton, IDCANCEL, "Exit", 277, 93, 15, 11, WS_HIDDEN | WS_TABSTOP},
    {PushButton, IDC_LIST_DEFAULT, "", 297, 94, 12, 10, WS_HIDDEN | WS_TABSTOP},
    {GroupBox, IDC_STATIC, "Selected Unit: ", 7, 98, 368, 37},
    {Static, IDC_STATIC, "ID", 13, 108, 8, 8, LABEL},
    {Static, IDC_STATIC, "DHCP", 47, 108, 21, 8, LABEL},
    {Static, IDC_STATIC, "IP Address", 77, 108, 35, 8, LABEL},
    {Static, IDC_STATIC, "Netmask", 141, 108, 29, 8, LABEL},
    {Static, IDC_STATIC, "Gateway", 205, 108, 29, 8, LABEL},
    {Static, IDC_STATIC, "Name", 269, 108, 20, 8, LABEL},
    {GroupBox, IDC_STATIC, "New IP Configuration: ", 7, 142, 368, 54},
    {Static, IDC_STATIC, "DHCP", 13, 153, 21, 8, LABEL},
    {Static, IDC_STATIC, "IP Address", 45, 153, 35, 8, LABEL},
    {Static, IDC_STATIC, "Netmask", 157, 153, 29, 8, LABEL},
    {Static, IDC_STATIC, "Gateway", 270, 153, 29, 8, LABEL},
    {CheckBox, IDC_NEW_DHCP, "   ", 14, 165, 22, 10, WS_TABSTOP},
    {IpAddress, IDC_NEW_IP, "", 44, 164, 100, 11, WS_TABSTOP},
    {IpAddress, IDC_NEW_NETMASK, "", 156, 164, 100, 11, WS_TABSTOP},
    {IpAddress, IDC_NEW_GATEWAY, "", 269, 164, 100, 11, WS_TABSTOP},
    {PushButton, IDC_SEND, "Send", 13, 178, 82, 14, BS_DEFPUSHBUTTON | WS_DISABLED | WS_TABSTOP},
    {Progress, IDC_SEND_PROGRESS, "", 100, 182, 269, 6, PROGRESS},
    {Static, IDC_SEL_ID, "Static", 13, 118, 24, 12, VALUE},
    {Static, IDC_SEL_DHCP, "Static", 47, 118, 24, 12, VALUE | SS_NOTIFY},
    {Static, IDC_SEL_IP, "Static", 77, 118, 60, 12, VALUE | SS_NOTIFY},
    {Static, IDC_SEL_NETMASK, "Static", 141, 118, 60, 12, VALUE | SS_NOTIFY},
    {Static, IDC_SEL_GATEWAY, "Static", 205, 118, 60, 12, VALUE | SS_NOTIFY},
    {Static, IDC_SEL_NAME, "Static", 269, 118, 81, 12, VALUE},
    {Static, IDC_STATIC, "Idx", 349, 35, 10, 8},
    {Static, IDC_STATIC, "Idx", 350, 108, 10, 8},
    {Static, IDC_SEL_IDX, "Static", 349, 118, 9, 12, VALUE | SS_RIGHT | SS_NOTIFY},
};

// The size must enclose the items: the group boxes end at 7 + 368 = 375, which leaves a right
// margin of 7 within 382.
constexpr DialogTemplate MAIN_TEMPLATE{"Oltrix WEB IP Address Configurator", 382, 204, 0,
                                       MAIN_ITEMS};

}  // namespace

// The template has static storage, so the reference stays valid for the whole run.
const DialogTemplate& MainDialogTemplate() {
    return MAIN_TEMPLATE;
}

}  // namespace quernet
