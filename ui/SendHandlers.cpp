// "Send": checking the new configuration, sending it, and the countdown that ends in a new search.

#include <string>
#include <utility>

#include "AddressEntry.h"
#include "ConfigCommand.h"
#include "QuernetDlg.h"
#include "Resource.h"

namespace {

/// What an address control holds, as "Send" reads it.
quernet::AddressEntry ReadEntry(const CIPAddressCtrl& control) {
    quernet::AddressEntry entry;
    auto& field = entry.field;
    entry.filled = control.GetAddress(field[0], field[1], field[2], field[3]);
    return entry;
}

/// The string "Send" shows for a wrong entry.
UINT WrongEntryString(quernet::WrongEntry wrong) {
    switch (wrong) {
        case quernet::WrongEntry::Ip:
            return IDS_BAD_IP;
        case quernet::WrongEntry::Netmask:
            return IDS_BAD_NETMASK;
        case quernet::WrongEntry::Gateway:
            return IDS_BAD_GATEWAY;
        case quernet::WrongEntry::None:
            break;
    }
    return 0;
}

}  // namespace

void CQuernetDlg::OnSend() {
    UpdateData(TRUE);
    BeginWaitCursor();
    quernet::NewAddresses addresses;
    UINT problem = 0;
    if (m_bNewDhcp == 0) {
        problem = WrongEntryString(
            quernet::ReadNewAddresses(ReadEntry(m_ctrlNewIp), ReadEntry(m_ctrlNewNetmask),
                                      ReadEntry(m_ctrlNewGateway), addresses));
    }
    if (problem == 0) {
        const char idx = m_strUnitIdx.empty() ? '\0' : m_strUnitIdx.front();
        const quernet::ConfigCommand command{m_strUnitId,
                                             m_bNewDhcp,
                                             std::move(addresses.ip),
                                             std::move(addresses.netmask),
                                             std::move(addresses.gateway),
                                             idx};
        if (SendConfigCommand(command) != quernet::SendResult::Done) {
            problem = IDS_UDP_CONFIG_ERROR;
        }
    }
    if (problem != 0) {
        ShowWarning(LoadString(problem));
    } else {
        ClearSelectedUnit();
        m_nCountdownTicks = quernet::CountdownTicks(m_strUnitIdx);
        m_nCountdownState = COUNTDOWN_ARMED;
        // Replaces a countdown under way, which so starts over.
        m_nTimerId = SetTimer(COUNTDOWN_TIMER_ID, quernet::COUNTDOWN_TICK_MS);
    }
    EndWaitCursor();
}

quernet::SendResult CQuernetDlg::SendConfigCommand(const quernet::ConfigCommand& command) {
    return quernet::SendConfigCommand(m_sockets, *this, command);
}

void CQuernetDlg::OnTimer(UINT_PTR /*nIDEvent*/) {
    // Each step sees the state as the one before left it, so one tick can arm, count and end.
    if (m_nCountdownState == COUNTDOWN_ARMED) {
        GetDlgItem(IDC_SEND_PROGRESS)->ShowWindow(SW_SHOW);
        m_ctrlSendProgress.SetRange(0, static_cast<short>(m_nCountdownTicks));
        m_ctrlSendProgress.SetStep(1);
        m_ctrlSendProgress.SetPos(0);
        m_nCountdownState = COUNTDOWN_COUNTING;
    }
    if (m_nCountdownState == COUNTDOWN_COUNTING) {
        m_ctrlSendProgress.StepIt();
        if (--m_nCountdownTicks <= 0) {
            m_nCountdownState = COUNTDOWN_FINISHED;
        }
    }
    if (m_nCountdownState == COUNTDOWN_FINISHED || m_nCountdownState == COUNTDOWN_DISCOVERY) {
        // Stopped before the search, so that no tick arrives while it runs; a search the user
        // started has already refreshed the list and is not repeated.
        KillTimer(m_nTimerId);
        GetDlgItem(IDC_SEND_PROGRESS)->ShowWindow(SW_HIDE);
        if (m_nCountdownState == COUNTDOWN_FINISHED) {
            OnFind();
        }
        m_nCountdownState = COUNTDOWN_IDLE;
    }
    Default();
}
