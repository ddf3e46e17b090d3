#pragma once
// What a dialog's window passes back to its dialog: all the window knows of the dialog. The
// dialog runs its message map on them.

#include "Notification.h"
#include "WinTypes.h"

class DialogEvents {
  public:
    /// A control of the template sent a notification (IDCANCEL for Escape, and the default
    /// button's id for Enter).
    virtual void DispatchCommand(int nID, Notification code) = 0;
    /// A command of the system menu, the close box or a key that stands for one (Alt+F4).
    virtual void DispatchSysCommand(UINT nID) = 0;
    /// A tick of one of the dialog's timers.
    virtual void DispatchTimer(UINT_PTR nIDEvent) = 0;
    /// F1, with the id of the control that has the focus (IDC_STATIC for none).
    virtual void DispatchHelp(int focusedId) = 0;
    /// The window is going: by the dialog's DestroyWindow, or deleted by Qt with a parent window.
    virtual void WindowDestroyed() = 0;

  protected:
    DialogEvents() = default;
    ~DialogEvents() = default;
    DialogEvents(const DialogEvents&) = default;
    DialogEvents& operator=(const DialogEvents&) = default;
};
