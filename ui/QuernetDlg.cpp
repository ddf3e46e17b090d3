#include "QuernetDlg.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "MainDialogTemplate.h"
#include "MessageBox.h"
#include "ResourceIds.h"

namespace {

// A shown address "a.b.c.d" of four decimal numbers (leading zeros keep base ten) packed as the
// IP address control takes it, each number giving its low eight bits; nothing for other texts.
std::optional<DWORD> ShownAddress(const std::string& text) {
    DWORD packed = 0;
    std::size_t pos = 0;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (pos >= text.size() || text[pos] != '.') {
                return std::nullopt;
            }
            ++pos;
        }
        const std::size_t start = pos;
        unsigned low8 = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            low8 = (low8 * 10 + static_cast<unsigned>(text[pos] - '0')) & 0xFFu;
        }
        if (pos == start) {
            return std::nullopt;
        }
        packed = (packed << 8) | low8;
    }
    return pos == text.size() ? std::optional<DWORD>(packed) : std::nullopt;
}

// The decimal number at the start of a text (after blanks, with an optional sign), kept within
// int; 0 when the text does not begin with one, so that a shown flag that is no number means off.
int LeadingNumber(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

}  // namespace

CQuernetDlg::CQuernetDlg(quernet::Sockets& sockets, CWnd* pParent)
    : CDialog(quernet::MainDialogTemplate(), pParent),
      m_hIcon(LoadIcon(IDI_APP)),
      m_sockets(sockets) {}

void CQuernetDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SEND_PROGRESS, m_ctrlSendProgress);
    DDX_Control(pDX, IDC_FIND_PROGRESS, m_ctrlFindProgress);
    DDX_Control(pDX, IDC_NEW_IP, m_ctrlNewIp);
    DDX_Control(pDX, IDC_NEW_GATEWAY, m_ctrlNewGateway);
    DDX_Control(pDX, IDC_NEW_NETMASK, m_ctrlNewNetmask);
    DDX_Text(pDX, IDC_SEL_ID, m_strSelId);
    DDX_Text(pDX, IDC_SEL_IP, m_strSelIp);
    DDX_Text(pDX, IDC_SEL_NAME, m_strSelName);
    DDX_Check(pDX, IDC_NEW_DHCP, m_bNewDhcp);
    DDX_Text(pDX, IDC_SEL_DHCP, m_strSelDhcp);
    DDX_Text(pDX, IDC_SEL_NETMASK, m_strSelNetmask);
    DDX_Text(pDX, IDC_SEL_GATEWAY, m_strSelGateway);
    DDX_Text(pDX, IDC_SEL_IDX, m_strSelIdx);
}

const MessageMap& CQuernetDlg::GetMessageMap() const {
    static const MessageMap map = {
        {WM_SYSCOMMAND, &CQuernetDlg::OnSysCommand},
        {BN_CLICKED, IDC_FIND, &CQuernetDlg::OnFind},
        {LBN_DBLCLK, IDC_UNIT_LIST, &CQuernetDlg::OnDblclkUnitList},
        {LBN_SETFOCUS, IDC_UNIT_LIST, &CQuernetDlg::OnSetfocusUnitList},
        {BN_CLICKED, IDC_LIST_DEFAULT, &CQuernetDlg::OnListDefault},
        {BN_CLICKED, IDC_SEND, &CQuernetDlg::OnSend},
        {BN_CLICKED, IDC_NEW_DHCP, &CQuernetDlg::OnNewDhcp},
        {WM_TIMER, &CQuernetDlg::OnTimer},
        {WM_HELP, &CQuernetDlg::OnHelpInfo},
        {STN_CLICKED, IDC_SEL_IP, &CQuernetDlg::OnClickSelIp},
        {STN_CLICKED, IDC_SEL_NETMASK, &CQuernetDlg::OnClickSelNetmask},
        {STN_CLICKED, IDC_SEL_GATEWAY, &CQuernetDlg::OnClickSelGateway},
        {STN_CLICKED, IDC_SEL_DHCP, &CQuernetDlg::OnClickSelDhcp},
    };
    return map;
}

BOOL CQuernetDlg::OnInitDialog() {
    GetDlgItem(IDC_FIND)->SetFocus();
    SetDefID(IDC_FIND);
    CDialog::OnInitDialog();
    AppendSystemMenuItems();
    ModifyStyle(WS_MAXIMIZEBOX, WS_MINIMIZEBOX);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CQuernetDlg::OnSetfocusUnitList() {
    // From now on Enter, with the focus not on a push button, selects the unit.
    SetDefID(IDC_LIST_DEFAULT);
}

void CQuernetDlg::OnNewDhcp() {
    UpdateData(TRUE);
    for (const int id : {IDC_NEW_IP, IDC_NEW_NETMASK, IDC_NEW_GATEWAY}) {
        GetDlgItem(id)->EnableWindow(m_bNewDhcp == 0);
    }
    // A unit's second interface takes neither DHCP nor a gateway.
    if (m_strUnitIdx == "2") {
        GetDlgItem(IDC_NEW_DHCP)->EnableWindow(FALSE);
        GetDlgItem(IDC_NEW_GATEWAY)->EnableWindow(FALSE);
    } else {
        GetDlgItem(IDC_NEW_DHCP)->EnableWindow(TRUE);
    }
}

void CQuernetDlg::CopyShownAddress(const std::string& shown, CIPAddressCtrl& target) {
    UpdateData(TRUE);
    if (shown.empty()) {
        return;
    }
    // A text that is no dotted address cannot come from a unit row; the control keeps its own.
    if (const auto address = ShownAddress(shown)) {
        target.SetAddress(*address);
    }
    UpdateData(FALSE);
}

void CQuernetDlg::OnClickSelIp() {
    CopyShownAddress(m_strSelIp, m_ctrlNewIp);
}

void CQuernetDlg::OnClickSelNetmask() {
    CopyShownAddress(m_strSelNetmask, m_ctrlNewNetmask);
}

void CQuernetDlg::OnClickSelGateway() {
    CopyShownAddress(m_strSelGateway, m_ctrlNewGateway);
}

void CQuernetDlg::OnClickSelDhcp() {
    UpdateData(TRUE);
    if (m_strSelDhcp.empty()) {
        return;
    }
    // Command 6 carries no DHCP flag: for a second interface DHCP stays off.
    m_bNewDhcp = m_strUnitIdx == "2" ? 0 : LeadingNumber(m_strSelDhcp);
    UpdateData(FALSE);
    OnNewDhcp();
}

void CQuernetDlg::ClearSelectedUnit() {
    GetDlgItem(IDC_SEND)->EnableWindow(FALSE);
    for (std::string* shown : {&m_strSelId, &m_strSelDhcp, &m_strSelIp, &m_strSelNetmask,
                               &m_strSelGateway, &m_strSelName, &m_strSelIdx}) {
        shown->clear();
    }
    GetDlgItem<CListBox>(IDC_UNIT_LIST)->ResetContent();
    UpdateData(FALSE);
    // A discovery run that follows does not let the window repaint.
    UpdateWindow();
}

void CQuernetDlg::ShowWarning(const std::string& text) {
    MessageBox(text, LoadString(IDS_PROBLEM), MB_ICONEXCLAMATION);
}

void CQuernetDlg::ShowProblem(quernet::NetProblem problem) {
    ShowWarning(
        LoadString(problem == quernet::NetProblem::NoUnits ? IDS_NO_UNITS : IDS_TCPIP_PROBLEM));
}

void CQuernetDlg::ShowBindFailed(unsigned error) {
    char text[64];
    std::snprintf(text, sizeof text, "bind failed with error %u\n", error);
    ShowWarning(text);
}

void CQuernetDlg::BeginWaitCursor() {
    CDialog::BeginWaitCursor();
}

void CQuernetDlg::EndWaitCursor() {
    CDialog::EndWaitCursor();
}

void CQuernetDlg::ShowFindProgress(int lower, int upper, int step) {
    GetDlgItem(IDC_FIND_PROGRESS)->ShowWindow(SW_SHOW);
    m_ctrlFindProgress.SetRange(static_cast<short>(lower), static_cast<short>(upper));
    m_ctrlFindProgress.SetStep(step);
}

void CQuernetDlg::StepFindProgress() {
    m_ctrlFindProgress.StepIt();
}

void CQuernetDlg::HideFindProgress() {
    GetDlgItem(IDC_FIND_PROGRESS)->ShowWindow(SW_HIDE);
}
