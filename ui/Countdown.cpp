// The countdown after a "Send": the unit restarts with its new configuration, and the last tick
// searches again so that the list shows it as it now answers.

#include "ConfigCommand.h"
#include "QuernetDlg.h"
#include "ResourceIds.h"

void CQuernetDlg::StartCountdown() {
    m_nCountdownTicks = quernet::CountdownTicks(m_strUnitIdx);
    m_nCountdownState = CountdownState::Armed;
    // Replaces a countdown under way, which so starts over.
    m_nTimerId = SetTimer(COUNTDOWN_TIMER_ID, quernet::COUNTDOWN_TICK_MS);
}

void CQuernetDlg::OnTimer(UINT_PTR /*nIDEvent*/) {
    // Each step sees the state as the one before left it, so one tick can arm, count and end.
    if (m_nCountdownState == CountdownState::Armed) {
        GetDlgItem(IDC_SEND_PROGRESS)->ShowWindow(SW_SHOW);
        m_ctrlSendProgress.SetRange(0, static_cast<short>(m_nCountdownTicks));
        m_ctrlSendProgress.SetStep(1);
        m_ctrlSendProgress.SetPos(0);
        m_nCountdownState = CountdownState::Counting;
    }
    if (m_nCountdownState == CountdownState::Counting) {
        m_ctrlSendProgress.StepIt();
        if (--m_nCountdownTicks <= 0) {
            m_nCountdownState = CountdownState::Finished;
        }
    }
    if (m_nCountdownState == CountdownState::Finished ||
        m_nCountdownState == CountdownState::Discovery) {
        // Stopped before the search, so that no tick arrives while it runs; a search the user
        // started has already refreshed the list and is not repeated.
        KillTimer(m_nTimerId);
        GetDlgItem(IDC_SEND_PROGRESS)->ShowWindow(SW_HIDE);
        if (m_nCountdownState == CountdownState::Finished) {
            OnFind();
        }
        m_nCountdownState = CountdownState::Idle;
    }
    Default();
}
