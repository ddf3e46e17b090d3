#pragma once
// A window object: a handle on one window (a dialog or one of its controls) with the operations
// the program calls on it. Texts are 8-bit: one byte is one character (Latin-1) both ways.

#include <string>
#include <string_view>

#include "WinTypes.h"

class CWnd {
  public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    /// The window, or nullptr while the object is not attached to one.
    HWND GetSafeHwnd() const { return m_hWnd; }
    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Detach();

    /// Returns whether the window was disabled before.
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    /// SW_SHOW or SW_HIDE; returns whether the window was visible before.
    BOOL ShowWindow(int nCmdShow);
    /// Shown, and every window it lies in shown too.
    BOOL IsWindowVisible() const;
    /// Gives the window the keyboard focus.
    void SetFocus();

    std::string GetWindowText() const;
    void SetWindowText(std::string_view text);

    /// Client area in pixels, from (0, 0).
    void GetClientRect(RECT* rect) const;
    /// Repaints the window before returning.
    void UpdateWindow();

    /// The wait cursor over the whole program; calls nest, and each Begin needs its End.
    void BeginWaitCursor();
    void EndWaitCursor();

    /// A modal box owned by this window's dialog; returns the button that closed it (IDOK).
    int MessageBox(std::string_view text, std::string_view caption = {}, UINT nType = MB_OK);

  protected:
    HWND m_hWnd = nullptr;
};

/// How many BeginWaitCursor calls are not yet ended (0: normal cursor).
int WaitCursorDepth();
