// "Send": checking the new configuration and sending it.

#include <array>
#include <string>
#include <utility>

#include "AddressEntry.h"
#include "ConfigCommand.h"
#include "QuernetDlg.h"
#include "ResourceIds.h"

namespace {

/// What an address control holds, as "Send" reads it.
quernet::AddressEntry ReadEntry(const CIPAddressCtrl& control) {
    // The count of filled fields is kept beside the values because a blank field reads as 0, just
    // like a typed 0.
    std::array<BYTE, quernet::ADDRESS_FIELDS> field{};
    const int filled = control.GetAddress(field[0], field[1], field[2], field[3]);
    return quernet::AddressEntry{filled, {field[0], field[1], field[2], field[3]}};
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
    // Reached for None; OnSend reads 0 as no problem.
    return 0;
}

}  // namespace

void CQuernetDlg::OnSend() {
    // Brings the check box into m_bNewDhcp before it is tested; the addresses are read from their
    // controls directly.
    UpdateData(TRUE);
    BeginWaitCursor();
    quernet::NewAddresses addresses;
    UINT problem = 0;
    // With DHCP on, the address controls are not checked and the command carries empty address
    // texts.
    if (m_bNewDhcp == 0) {
        problem = WrongEntryString(
            quernet::ReadNewAddresses(ReadEntry(m_ctrlNewIp), ReadEntry(m_ctrlNewNetmask),
                                      ReadEntry(m_ctrlNewGateway), addresses));
    }
    if (problem == 0) {
        // Calling front() on an empty string is undefined, so an empty index becomes a null
        // character; "2" becomes '2'.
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
    // After a problem the selected unit stays shown and can be sent again. After success it is
    // cleared, which also disables "Send", and the countdown to a new search begins.
    if (problem != 0) {
        ShowWarning(LoadString(problem));
    } else {
        ClearSelectedUnit();
        StartCountdown();
    }
    EndWaitCursor();
}

// The dialog passes itself as the observer, so problems met while sending come back through
// ShowProblem and ShowBindFailed. Without the quernet:: qualifier the name would find this member
// instead of the free function.
quernet::SendResult CQuernetDlg::SendConfigCommand(const quernet::ConfigCommand& command) {
    return quernet::SendConfigCommand(m_sockets, *this, command);
}
