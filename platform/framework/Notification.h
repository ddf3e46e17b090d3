#pragma once
// The notifications that controls send to their dialog: the window passes them on, a message map
// names them.

enum class Notification {
    ButtonClicked,      // a push button or check box was clicked (or Enter ran it)
    ListDoubleClicked,  // a list box with LBS_NOTIFY was double-clicked
    ListGotFocus,       // a list box received the keyboard focus
    StaticClicked,      // a static text with SS_NOTIFY was clicked
};
inline constexpr Notification BN_CLICKED = Notification::ButtonClicked;
inline constexpr Notification LBN_DBLCLK = Notification::ListDoubleClicked;
inline constexpr Notification LBN_SETFOCUS = Notification::ListGotFocus;
inline constexpr Notification STN_CLICKED = Notification::StaticClicked;
