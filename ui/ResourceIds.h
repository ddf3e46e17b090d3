/*
 * Names the numbers by which the string table, the icon registration, the message map and the
 * dialog's data exchange agree on what they refer to. Dialog and control ids are int, while icon,
 * string and command ids are unsigned.
 */
#pragma once
// Resource ids of the program: dialog templates, icon, strings, controls, system menu commands.

// Dialog templates and the icon.
inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDD_MAIN = 102;
inline constexpr unsigned IDI_APP = 128;

// Strings.
inline constexpr unsigned IDS_MENU_ABOUT = 101;
inline constexpr unsigned IDS_SOCKETS_INIT_FAILED = 103;
inline constexpr unsigned IDS_TCPIP_PROBLEM = 104;
inline constexpr unsigned IDS_PROBLEM = 105;
inline constexpr unsigned IDS_NO_UNITS = 106;
// OnSend takes string id 0 to mean that nothing is wrong, so no message it shows may have that id.
inline constexpr unsigned IDS_BAD_IP = 107;
inline constexpr unsigned IDS_BAD_NETMASK = 108;
inline constexpr unsigned IDS_BAD_GATEWAY = 109;
inline constexpr unsigned IDS_UDP_CONFIG_ERROR = 110;
inline constexpr unsigned IDS_MENU_MINIMIZE = 180;
inline constexpr unsigned IDS_INFO_TEXT = 181;
inline constexpr unsigned IDS_MENU_INFO = 182;

// Controls of IDD_MAIN.
inline constexpr int IDC_FIND = 1003;
inline constexpr int IDC_SEND = 1004;
inline constexpr int IDC_UNIT_LIST = 1005;
// Becomes the default button once the unit list gets the focus, so that Enter leads to
// OnListDefault.
inline constexpr int IDC_LIST_DEFAULT = 1006;
inline constexpr int IDC_SEL_ID = 1008;
inline constexpr int IDC_NEW_IP = 1009;
inline constexpr int IDC_NEW_NETMASK = 1010;
inline constexpr int IDC_NEW_GATEWAY = 1011;
inline constexpr int IDC_NEW_DHCP = 1012;
inline constexpr int IDC_SEL_IP = 1013;
inline constexpr int IDC_SEL_NAME = 1014;
inline constexpr int IDC_SEL_NETMASK = 1015;
inline constexpr int IDC_SEL_GATEWAY = 1016;
inline constexpr int IDC_SEL_DHCP = 1017;
inline constexpr int IDC_FIND_PROGRESS = 1018;
inline constexpr int IDC_SEND_PROGRESS = 1019;
inline constexpr int IDC_SEL_IDX = 1020;
inline constexpr int IDC_HDR_DHCP = 1021;
inline constexpr int IDC_HDR_IP = 1022;
inline constexpr int IDC_HDR_NETMASK = 1023;
inline constexpr int IDC_HDR_GATEWAY = 1024;

// The program's own system menu commands.
inline constexpr unsigned ID_SYS_ABOUT = 0x0010;
// Must stay within 0x0010 to 0x001F: OnSysCommand masks with 0xFFF0, so 0x0011 becomes 0x0010 and
// passes as one of the program's own commands. Only then does the full value tell it from
// ID_SYS_ABOUT.
inline constexpr unsigned ID_SYS_INFO = 0x0011;
