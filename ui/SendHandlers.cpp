// "Send": checking the new configuration and sending it.

#include <array>
#include <span>
#include <string>
#include <utility>

#include "ConfigCommand.h"
#include "DottedAddress.h"
#include "QuernetDlg.h"
#include "ResourceIds.h"

namespace {

constexpr int ADDRESS_FIELDS = 4;

/// One address control of the new configuration as "Send" checks it.
struct AddressEntry {
    const CIPAddressCtrl& control;
    UINT badEntry;      // the string shown when it is wrong
    bool blankAllowed;  // a blank entry passes and reads as 0.0.0.0
    std::string& text;  // receives its dotted address text
};

/// Reads the entries in order into their texts; the first wrong one gives its string id, 0 none.
UINT ReadAddressEntries(std::span<const AddressEntry> entries) {
    for (const AddressEntry& entry : entries) {
        std::array<BYTE, ADDRESS_FIELDS> field{};
        const int filled = entry.control.GetAddress(field[0], field[1], field[2], field[3]);
        if (filled != ADDRESS_FIELDS && !(entry.blankAllowed && filled == 0)) {
            return entry.badEntry;
        }
        entry.text = quernet::DottedAddress(MAKEIPADDRESS(field[0], field[1], field[2], field[3]));
    }
    return 0;
}

}  // namespace

void CQuernetDlg::OnSend() {
    UpdateData(TRUE);
    BeginWaitCursor();
    std::string ip;
    std::string netmask;
    std::string gateway;
    UINT problem = 0;
    if (m_bNewDhcp == 0) {
        const std::array<AddressEntry, 3> entries{{
            {m_ctrlNewIp, IDS_BAD_IP, false, ip},
            {m_ctrlNewNetmask, IDS_BAD_NETMASK, false, netmask},
            {m_ctrlNewGateway, IDS_BAD_GATEWAY, true, gateway},
        }};
        problem = ReadAddressEntries(entries);
    }
    if (problem == 0) {
        const char idx = m_strUnitIdx.empty() ? '\0' : m_strUnitIdx.front();
        const quernet::ConfigCommand command{m_strUnitId,        m_bNewDhcp,         std::move(ip),
                                             std::move(netmask), std::move(gateway), idx};
        if (SendConfigCommand(command) != quernet::SendResult::Done) {
            problem = IDS_UDP_CONFIG_ERROR;
        }
    }
    if (problem != 0) {
        ShowWarning(LoadString(problem));
    } else {
        ClearSelectedUnit();
        StartCountdown();
    }
    EndWaitCursor();
}

quernet::SendResult CQuernetDlg::SendConfigCommand(const quernet::ConfigCommand& command) {
    return quernet::SendConfigCommand(m_sockets, *this, command);
}
