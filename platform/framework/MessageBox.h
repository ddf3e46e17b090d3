#pragma once
// Message boxes. Every box of the program goes through one function, which tests replace with a
// recorder that returns at once. Texts are shown as plain text, never as rich text, each line as
// given: a box never wraps a line of its own accord.

#include <functional>
#include <string>
#include <string_view>

#include "WinTypes.h"

struct MessageBoxRequest {
    HWND owner;  // the window the box is modal to; nullptr for none
    std::string text;
    std::string caption;
    UINT type;  // MB_OK with at most one MB_ICON... value
};

/// Shows the box and returns the button that closed it (IDOK).
using MessageBoxFunction = std::function<int(const MessageBoxRequest&)>;

/// Puts `show` in place of the function that shows every box; returns the one it replaces.
/// An empty function restores the framework's own.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction show);

/// Shows a box through the current function.
int ShowMessageBox(const MessageBoxRequest& request);

/// The framework's box for an operation that failed: the text with the stop icon and the
/// application title, owned by no window. A handler that fails with an exception gets one.
int ShowFailureBox(std::string_view text);

/// The framework's text for an operation that met an improper argument.
inline constexpr std::string_view IMPROPER_ARGUMENT = "Encountered an improper argument.";

/// A box with a string of the string table, owned by no window, with the application title as
/// caption and the exclamation icon unless nType names an icon.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK);
