#pragma once
// A dialog made from a template: its controls, data exchange, message map, default button,
// system menu, timers and icons.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "DataExchange.h"
#include "DialogEvents.h"
#include "Menu.h"
#include "MessageMap.h"
#include "ResourceRegistry.h"
#include "Wnd.h"

struct DialogTemplate;
class DialogWindow;

class CDialog : public CWnd, private DialogEvents, private DataExchangeHost {
  public:
    /// The template must outlive the dialog.
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    /// Makes the window, initialises it (OnInitDialog), shows it and runs it modally until
    /// EndDialog; then destroys the window and activates its owner again. Returns the EndDialog
    /// result. The owner is the parent window, or without one the application's main window: the
    /// dialog is centred over it and modal to it.
    INT_PTR DoModal();
    /// Makes, initialises and shows the window without running it modally (for tests). EndDialog
    /// then hides it and records the result.
    BOOL Create();
    /// Destroys the window; control objects attached to its controls are detached.
    void DestroyWindow();
    /// Ends the dialog with a result.
    void EndDialog(int nResult);
    /// The EndDialog result, once the dialog has ended.
    std::optional<INT_PTR> GetEndResult() const { return m_endResult; }

    /// TRUE: controls into members; FALSE: members into controls (DoDataExchange).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    /// The control with this id, as an object of its kind (CButton, CListBox, CProgressCtrl,
    /// CIPAddressCtrl, or CWnd for the others); nullptr when there is none.
    CWnd* GetDlgItem(int nID) const;
    template <class Control>
    Control* GetDlgItem(int nID) const {
        return dynamic_cast<Control*>(GetDlgItem(nID));
    }

    /// The default control: Enter with the focus not on a push button clicks it, even when it is
    /// hidden. Starts as the first BS_DEFPUSHBUTTON of the template, else IDOK.
    void SetDefID(int nID);
    int GetDefID() const { return m_defId; }

    /// Removes, then adds WS_MINIMIZEBOX / WS_MAXIMIZEBOX; returns whether the style changed.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd);
    DWORD GetStyle() const { return m_style; }

    /// The window icon; the big one for the task switcher, the small one for the caption.
    void SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const { return bBigIcon ? m_bigIcon : m_smallIcon; }

    /// The dialog's system menu, opened by a right click on a free spot of the dialog and by
    /// Alt+Space. It starts with the "&Close" item Windows puts there; choosing an item sends
    /// WM_SYSCOMMAND with its id.
    CMenu* GetSystemMenu(BOOL bRevert = FALSE);

    /// Starts a timer that ticks (WM_TIMER) every nElapse ms; a running timer with the same id
    /// is replaced. Returns nIDEvent, or 0 when there is no window.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);
    bool IsTimerRunning(UINT_PTR nIDEvent) const;
    /// Delivers one tick of a running timer now, as its period ending would; false (and
    /// nothing delivered) when no timer of that id runs. Lets tests drive timers.
    bool DeliverTimerTick(UINT_PTR nIDEvent);

    /// Inside a WM_SYSCOMMAND, WM_TIMER or WM_HELP handler: the framework's processing of the
    /// message (SC_MINIMIZE minimises, SC_CLOSE runs the cancel command; nothing for the rest).
    void Default();

    /// Dialog units into this dialog's pixels.
    void MapDialogRect(RECT* rect) const;

  protected:
    /// Runs once the controls exist. This one makes the first exchange into the controls and
    /// returns TRUE, after which the focus goes to the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual const MessageMap& GetMessageMap() const;
    /// Default processing of IDOK: controls into members, then EndDialog(IDOK).
    virtual void OnOK();
    /// Default processing of IDCANCEL: EndDialog(IDCANCEL).
    virtual void OnCancel();

  private:
    void DispatchCommand(int nID, Notification code) override;
    void DispatchSysCommand(UINT nID) override;
    void DispatchTimer(UINT_PTR nIDEvent) override;
    void DispatchHelp(int focusedId) override;
    void WindowDestroyed() override;

    CWnd* ExchangeControl(int nIDC) const override { return GetDlgItem(nIDC); }
    void ControlAttached(CWnd& control) override;
    /// A static exchanged with a member shows a value: a screen reader names it after its label.
    void TextExchanged(int nIDC) override;

    /// Makes the window as one that belongs to `owner` (nullptr: to none).
    void MakeWindow(HWND owner);
    /// Runs a handler with `processing` as its Default(). A std::exception that ends it is
    /// reported in a box, not thrown; anything else thrown passes on.
    template <class Handler>
    void RunHandler(Handler&& handler, const std::function<void()>& processing);
    void DefaultSysCommand(UINT nID);
    void DefaultCommand(int nID);

    const DialogTemplate& m_template;
    CWnd* m_pParentWnd;
    std::unique_ptr<DialogWindow> m_window;
    std::map<int, std::unique_ptr<CWnd>> m_controls;
    std::vector<CWnd*> m_attached;
    std::set<int> m_valueIds;
    // While the window is made, the controls are named once at the end, not at every exchange.
    bool m_makingWindow = false;
    int m_defId;
    DWORD m_style;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    CMenu m_systemMenu;
    std::optional<INT_PTR> m_endResult;
    const std::function<void()>* m_defaultProcessing = nullptr;
};
