#pragma once
// The main window: finding units, showing them, choosing one and sending it a new configuration.

#include <string>

#include "ConfigCommand.h"
#include "Dialog.h"
#include "Discovery.h"
#include "NetObserver.h"
#include "Sockets.h"
#include "UnitRow.h"

class CQuernetDlg : public CDialog, private quernet::NetObserver {
  public:
    explicit CQuernetDlg(quernet::Sockets& sockets, CWnd* pParent = nullptr);

    /// The values of m_nCountdownState: the countdown after a "Send" that ends in a new search.
    // NOLINTBEGIN(readability-identifier-naming): int constants in name and type while the member
    // that holds them is an int.
    enum CountdownState : int {
        COUNTDOWN_IDLE = 0,
        COUNTDOWN_ARMED = 1,      // sent; the bar shows at the first tick
        COUNTDOWN_COUNTING = 2,   // the bar steps once a tick
        COUNTDOWN_FINISHED = 3,   // the last tick: search, then idle
        COUNTDOWN_DISCOVERY = 4,  // set by every search: the next tick ends without another
    };
    // NOLINTEND(readability-identifier-naming)
    /// The timer of the countdown.
    static constexpr UINT_PTR COUNTDOWN_TIMER_ID = 1;

    // Dialog data, in this order.
    std::string m_strUnitIdx;  // selected unit, working copies: set only by the selection
    int m_nCountdownState = COUNTDOWN_IDLE;
    int m_nCountdownTicks = 0;  // ticks still to come
    UINT_PTR m_nTimerId = 0;    // as SetTimer returned it
    std::string m_strUnitGateway;
    std::string m_strUnitNetmask;
    std::string m_strUnitDhcp;
    std::string m_strUnitName;
    std::string m_strUnitIp;
    std::string m_strUnitId;
    quernet::UnitList m_lstUnits;  // found-units list
    CProgressCtrl m_ctrlSendProgress;
    CProgressCtrl m_ctrlFindProgress;
    CIPAddressCtrl m_ctrlNewIp;
    CIPAddressCtrl m_ctrlNewGateway;
    CIPAddressCtrl m_ctrlNewNetmask;
    std::string m_strSelId;  // selected unit, displayed copies: bound to the value fields
    std::string m_strSelIp;
    std::string m_strSelName;
    int m_bNewDhcp = 0;  // the new DHCP setting (check box)
    std::string m_strSelDhcp;
    std::string m_strSelNetmask;
    std::string m_strSelGateway;
    std::string m_strSelIdx;
    HICON m_hIcon;

    /// One discovery run into m_lstUnits.
    quernet::FindResult FindUnits();
    /// Shows m_lstUnits in the unit list, focuses the list and selects line 0.
    void FillUnitList();
    /// Broadcasts the configuration command from every interface.
    quernet::SendResult SendConfigCommand(const quernet::ConfigCommand& command);
    /// Disables "Send", blanks the shown unit, empties the unit list and repaints at once.
    void ClearSelectedUnit();

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    const MessageMap& GetMessageMap() const override;

    // Message handlers.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnFind();
    void OnDblclkUnitList();
    void OnSetfocusUnitList();
    void OnListDefault();
    void OnSend();
    void OnNewDhcp();
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    void OnClickSelIp();
    void OnClickSelNetmask();
    void OnClickSelGateway();
    void OnClickSelDhcp();

  private:
    /// Appends the program's items to the system menu (OnInitDialog).
    void AppendSystemMenuItems();
    /// Starts the countdown after a sent command, or starts it over (OnSend).
    void StartCountdown();
    /// Copies a shown address into an IP address control (the OnClickSel... handlers).
    void CopyShownAddress(const std::string& shown, CIPAddressCtrl& target);
    /// A warning box: the text with the caption "Problem" and the exclamation icon.
    void ShowWarning(const std::string& text);

    // What a network operation reports while it runs.
    void ShowProblem(quernet::NetProblem problem) override;
    void ShowBindFailed(unsigned error) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void ShowFindProgress(int lower, int upper, int step) override;
    void StepFindProgress() override;
    void HideFindProgress() override;

    quernet::Sockets& m_sockets;
};
