// Find, the unit list and the choice of a unit.

#include <optional>

#include "ConfigCommand.h"
#include "Discovery.h"
#include "DisplayRow.h"
#include "MessageBox.h"
#include "QuernetDlg.h"
#include "ResourceIds.h"

void CQuernetDlg::OnFind() {
    ClearSelectedUnit();
    m_nCountdownState = CountdownState::Discovery;
    if (FindUnits() == quernet::FindResult::UnitsFound) {
        FillUnitList();
    }
}

quernet::FindResult CQuernetDlg::FindUnits() {
    return quernet::FindUnits(m_sockets, *this, m_lstUnits);
}

void CQuernetDlg::FillUnitList() {
    auto* list = GetDlgItem<CListBox>(IDC_UNIT_LIST);
    const quernet::TextWidth width = [list](std::string_view text) {
        return list->GetTextExtent(text);
    };
    // Thousands of units go into the list at once, not line by line.
    list->SetRedraw(FALSE);
    list->ResetContent();
    for (const std::string& row : m_lstUnits) {
        if (quernet::IsShownUnitRow(row)) {
            list->AddString(quernet::MakeDisplayRow(row, width));
        }
    }
    list->SetRedraw(TRUE);
    // With the focus in the list the hidden list button becomes the default: Enter selects.
    list->SetFocus();
    list->SetCurSel(0);
}

void CQuernetDlg::OnDblclkUnitList() {
    auto* list = GetDlgItem<CListBox>(IDC_UNIT_LIST);
    const int line = list->GetCurSel();
    if (line < 0) {
        return;
    }
    const std::string row = list->GetText(line);
    list->SetCurSel(-1);
    const std::optional<quernet::SelectedUnitFields> unit = quernet::CutDisplayRow(row);
    // Leaves the selected unit whole: "Send" must never address a half-read unit, nor one whose
    // ID would carry other words onto the wire than the user sees in the list.
    if (!unit || !quernet::IsSendableId(unit->id)) {
        ShowFailureBox(IMPROPER_ARGUMENT);
        return;
    }

    m_strUnitId = unit->id;
    m_strUnitDhcp = unit->dhcp;
    m_strUnitIp = unit->ip;
    m_strUnitNetmask = unit->netmask;
    m_strUnitGateway = unit->gateway;
    m_strUnitName = unit->name;
    m_strUnitIdx = unit->idx;

    m_strSelId = m_strUnitId;
    m_strSelDhcp = m_strUnitDhcp;
    m_strSelIp = m_strUnitIp;
    m_strSelNetmask = m_strUnitNetmask;
    m_strSelGateway = m_strUnitGateway;
    m_strSelName = m_strUnitName;
    m_strSelIdx = m_strUnitIdx;
    UpdateData(FALSE);

    // A second interface takes only an address and a netmask: its command has no DHCP flag.
    if (m_strUnitIdx == "2") {
        m_bNewDhcp = 0;
        UpdateData(FALSE);
    }
    OnNewDhcp();
    GetDlgItem(IDC_SEND)->EnableWindow(TRUE);
}

void CQuernetDlg::OnListDefault() {
    OnDblclkUnitList();
}
