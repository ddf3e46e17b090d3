#pragma once
// The message map of a dialog: one table of (notification, control id, handler) entries, plus the
// window messages it handles. What the table does not name goes to the framework's default
// processing (CDialog::OnOK for IDOK, CDialog::OnCancel for IDCANCEL).
//
//     const MessageMap& CMyDlg::GetMessageMap() const {
//         static const MessageMap map = {
//             {WM_SYSCOMMAND, &CMyDlg::OnSysCommand},
//             {BN_CLICKED, IDC_FIND, &CMyDlg::OnFind},
//         };
//         return map;
//     }

#include <concepts>
#include <variant>
#include <vector>

#include "Notification.h"
#include "WinTypes.h"

class CDialog;

/// What F1 passes to the WM_HELP handler.
struct HELPINFO {
    int iCtrlId;  // the control that had the focus, IDC_STATIC for none
};

// The window messages a map can name, each with its handler's arguments:
// WM_SYSCOMMAND (UINT nID, LPARAM lParam), a system menu command; WM_TIMER (UINT_PTR nIDEvent),
// a tick of a timer of the dialog; WM_HELP (HELPINFO*), F1, returning TRUE when handled.
inline constexpr struct SysCommandMessage {
} WM_SYSCOMMAND;
inline constexpr struct TimerMessage {
} WM_TIMER;
inline constexpr struct HelpMessage {
} WM_HELP;

class MessageMapEntry {
  public:
    using CommandHandler = void (CDialog::*)();
    using SysCommandHandler = void (CDialog::*)(UINT nID, LPARAM lParam);
    using TimerHandler = void (CDialog::*)(UINT_PTR nIDEvent);
    using HelpHandler = BOOL (CDialog::*)(HELPINFO* pHelpInfo);

    struct Command {
        Notification code;
        int id;
        CommandHandler handler;
    };
    using Binding = std::variant<Command, SysCommandHandler, TimerHandler, HelpHandler>;

    template <std::derived_from<CDialog> D>
    MessageMapEntry(Notification code, int id, void (D::*handler)())
        : binding_(Command{code, id, static_cast<CommandHandler>(handler)}) {}

    template <std::derived_from<CDialog> D>
    MessageMapEntry(SysCommandMessage, void (D::*handler)(UINT, LPARAM))
        : binding_(static_cast<SysCommandHandler>(handler)) {}

    template <std::derived_from<CDialog> D>
    MessageMapEntry(TimerMessage, void (D::*handler)(UINT_PTR))
        : binding_(static_cast<TimerHandler>(handler)) {}

    template <std::derived_from<CDialog> D>
    MessageMapEntry(HelpMessage, BOOL (D::*handler)(HELPINFO*))
        : binding_(static_cast<HelpHandler>(handler)) {}

    const Binding& Target() const { return binding_; }

  private:
    Binding binding_;
};

using MessageMap = std::vector<MessageMapEntry>;
