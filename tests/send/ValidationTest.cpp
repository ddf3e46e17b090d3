// "Send" checks the new configuration in the order IP address, netmask, gateway, and sends
// what passes as dotted address texts. The rules themselves are tabled in
// tests/units/AddressEntryTest.cpp; here one row for each box a wrong entry shows.

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "UnitReplies.h"
#include "Wnd.h"

namespace quernet::test {
namespace {

// Typed without leading zeros; the commands expected below pad each octet to two digits, so 1 goes
// out as 01 and 0 as 00, while 192 stays as it is.
constexpr AddressFields IP{"192", "168", "1", "10"};
constexpr AddressFields MASK{"255", "255", "255", "0"};
constexpr AddressFields GATEWAY{"192", "168", "1", "1"};

// Exactly one of box and command is set in each row: a refused entry shows its box and sends
// nothing, a sent command shows no box.
struct EntryCase {
    const char* name;
    bool dhcp;  // the check box ticked before the entries
    AddressFields ip;
    AddressFields netmask;
    AddressFields gateway;
    std::string indexPart;  // of the selected unit's reply
    const char* box;        // the one box shown, or nullptr
    const char* command;    // what goes out, or nullptr for nothing
    // GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure;
    // without it the row would appear as raw bytes.
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};

// After the ID, 5 is the command for the first interface and 6 for the second. A 5 goes on with
// the DHCP flag: 1 ends the command, 0 is followed by IP address, netmask and gateway. A 6 has no
// flag and ends in QN2I where the gateway would stand.
const EntryCase ENTRY_CASES[] = {
    {"DhcpWithBlankAddresses", true, BLANK_ADDRESS, BLANK_ADDRESS, BLANK_ADDRESS, FIRST_INTERFACE,
     nullptr, "0A1B2C 5 1"},
    {"DhcpIgnoresWrongAddresses",
     true,
     {"1", "2", "", ""},
     BLANK_ADDRESS,
     {"7", "", "", ""},
     FIRST_INTERFACE,
     nullptr,
     "0A1B2C 5 1"},
    {"IpWithThreeFields",
     false,
     {"192", "168", "1", ""},
     MASK,
     GATEWAY,
     FIRST_INTERFACE,
     "Wrong IP address entry!",
     nullptr},
    {"NetmaskWithThreeFields",
     false,
     IP,
     {"255", "255", "", "0"},
     GATEWAY,
     FIRST_INTERFACE,
     "Wrong net mask entry!",
     nullptr},
    {"BlankGatewayIsZero", false, IP, MASK, BLANK_ADDRESS, FIRST_INTERFACE, nullptr,
     "0A1B2C 5 0 192.168.01.10 255.255.255.00 00.00.00.00"},
    {"GatewayWithOneField",
     false,
     IP,
     MASK,
     {"192", "", "", ""},
     FIRST_INTERFACE,
     "Wrong Gateway entry!",
     nullptr},
    {"NoIndexIsCommand5", false, IP, MASK, GATEWAY, "", nullptr,
     "0A1B2C 5 0 192.168.01.10 255.255.255.00 192.168.01.01"},
    {"SecondInterfaceIsCommand6",
     false,
     {"10", "0", "1", "99"},
     MASK,
     BLANK_ADDRESS,
     SECOND_INTERFACE,
     nullptr,
     "0A1B2C 6 10.00.01.99 255.255.255.00 QN2I"},
    {"SecondInterfaceGatewayStillChecked",
     false,
     IP,
     MASK,
     {"10", "", "", ""},
     SECOND_INTERFACE,
     "Wrong Gateway entry!",
     nullptr},
};

class EntryTest : public DialogFixture, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, ChecksThenSends) {
    const EntryCase& entry = GetParam();
    // Typed before the selection, which disables the gateway of a second interface.
    ASSERT_NO_FATAL_FAILURE(TypeNewAddresses(entry.ip, entry.netmask, entry.gateway));
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', entry.indexPart)));
    // Taken after the Find, which changes the state itself: a refused Send must leave exactly this
    // value.
    const CQuernetDlg::CountdownState stateBefore = dialog.m_nCountdownState;
    if (entry.dhcp) {
        Click(IDC_NEW_DHCP);
        // A click toggles the box, so make sure it ended up ticked. The addresses are already
        // typed, so a DHCP row shows that they are ignored.
        ASSERT_EQ(dialog.m_bNewDhcp, 1);
    }
    std::vector<int> cursorDuringBox;
    // The depth has to be read while the box is open: by the time Click returns the wait cursor
    // has ended and the depth is 0 again.
    boxes.onShow = [&](const MessageBoxRequest&) { cursorDuringBox.push_back(WaitCursorDepth()); };

    Click(IDC_SEND);

    if (entry.box != nullptr) {
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{entry.box});
        EXPECT_EQ(boxes.boxes[0].caption, "Problem");
        EXPECT_EQ(boxes.boxes[0].type, MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes.boxes[0].owner, dialog.GetSafeHwnd());
        EXPECT_EQ(cursorDuringBox, std::vector<int>{1}) << "the box comes before the cursor ends";
        EXPECT_TRUE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled());
        EXPECT_EQ(dialog.m_nCountdownState, stateBefore);
        EXPECT_FALSE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
    } else {
        // GoogleTest evaluates the streamed text only when the check fails, so front() is not
        // reached while the list is empty.
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
        EXPECT_FALSE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled());
        EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Armed);
    }
    // The conditional keeps a null command from being turned into a std::string; no command means
    // an empty list.
    EXPECT_EQ(Commands(),
              entry.command ? std::vector<std::string>{entry.command} : std::vector<std::string>{});
    EXPECT_EQ(WaitCursorDepth(), 0);
    EXPECT_TRUE(sockets.OpenSockets().empty());
}

// The row's name becomes the end of the test name, as in
// Send/EntryTest.ChecksThenSends/IpWithThreeFields, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Send, EntryTest, ::testing::ValuesIn(ENTRY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

using SendTest = DialogFixture;

TEST_F(SendTest, EmptyIdxSendsCommand5) {
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', FIRST_INTERFACE)));
    // No unit row has an empty Idx; the working copy can only be empty before any selection.
    dialog.m_strUnitIdx.clear();
    // Typing after the selection works here because the unit is on its first interface, which
    // leaves the gateway box enabled.
    ASSERT_NO_FATAL_FAILURE(TypeNewAddresses(IP, MASK, GATEWAY));
    Click(IDC_SEND);
    EXPECT_EQ(Commands(),
              std::vector<std::string>{"0A1B2C 5 0 192.168.01.10 255.255.255.00 192.168.01.01"});
}

TEST_F(SendTest, SentOncePerInterfaceInOrder) {
    sockets.interfaces = {{"eth0", COMPUTER}, {"eth1", Ipv4(192, 168, 1, 5)}};
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', FIRST_INTERFACE)));
    Click(IDC_NEW_DHCP);
    Click(IDC_SEND);
    ASSERT_EQ(Commands(), (std::vector<std::string>{"0A1B2C 5 1", "0A1B2C 5 1"}));
    // The Find's probes come first in sent, so the two commands are counted from the end; the
    // ASSERT above makes sure both exist.
    EXPECT_EQ(sockets.sent.end()[-2].from, COMPUTER);
    EXPECT_EQ(sockets.sent.end()[-1].from, Ipv4(192, 168, 1, 5));
}

TEST_F(SendTest, FailedCommandShowsUdpConfigErrorAndKeepsTheUnit) {
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', FIRST_INTERFACE)));
    // Calls are numbered from the start of the test, so the Find's binds are counted and the next
    // one, the Send's, is made to fail: after one bind, number 2.
    sockets.Fail(FakeSockets::Call::Bind, static_cast<int>(sockets.Lines("bind").size()) + 1,
                 EADDRNOTAVAIL);
    ASSERT_NO_FATAL_FAILURE(TypeNewAddresses(IP, MASK, GATEWAY));
    Click(IDC_SEND);
    // A failed call gives two boxes in this order: the one naming the call and its error number,
    // then the one for the whole command.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "bind failed with error " + std::to_string(EADDRNOTAVAIL) + "\n",
                                 "UDP config error!"}));
    EXPECT_EQ(boxes.boxes.back().caption, "Problem");
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled());
    EXPECT_EQ(dialog.m_strSelId, "0A1B2C");
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Discovery)
        << "as the Find left it";
    EXPECT_FALSE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
    EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST_F(SendTest, IdNoCommandMayCarrySendsNothingAndShowsUdpConfigError) {
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', FIRST_INTERFACE)));
    // Put in by hand: whatever a selection lets through, the ID is checked where the command is
    // built.
    dialog.m_strUnitId = "0\t5\t1\t";
    Click(IDC_NEW_DHCP);
    Click(IDC_SEND);
    // No box about a socket call comes first, as it does after a failed bind: the command is
    // refused before it goes out.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"UDP config error!"});
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled());
    EXPECT_FALSE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
    EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST_F(SendTest, ShortSendIsAFailure) {
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', FIRST_INTERFACE)));
    sockets.ShortSend(static_cast<int>(sockets.Lines("sendto").size()) + 1, 3);
    Click(IDC_NEW_DHCP);
    Click(IDC_SEND);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Windows TCP/IP Problem", "UDP config error!"}));
    EXPECT_FALSE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
}

TEST_F(SendTest, CommandOutOnOneInterfaceOfTwoStartsTheCountdownAfterOneBox) {
    sockets.interfaces = {{"wlan0", Ipv4(192, 168, 1, 5)}, {"eth0", COMPUTER}};
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', FIRST_INTERFACE)));
    // The Send's first sendto goes out on wlan0, the first interface listed, so that one fails and
    // eth0 still gets its command.
    sockets.Fail(FakeSockets::Call::SendTo, static_cast<int>(sockets.Lines("sendto").size()) + 1,
                 EPERM);
    Click(IDC_NEW_DHCP);
    Click(IDC_SEND);
    // One command out is enough for success: the failed interface gives its own box, but "UDP
    // config error!" does not follow.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Windows TCP/IP Problem"});
    EXPECT_EQ(Commands(), std::vector<std::string>{"0A1B2C 5 1"});
    EXPECT_EQ(sockets.sent.back().from, COMPUTER);
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Armed);
    EXPECT_TRUE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
    EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST_F(SendTest, NoInterfaceStillStartsTheCountdown) {
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', FIRST_INTERFACE)));
    // Emptied only after the Find, which needs an interface to find the unit. With none left no
    // send can fail, so the Send counts as done.
    sockets.interfaces.clear();
    Click(IDC_NEW_DHCP);
    Click(IDC_SEND);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Armed);
    EXPECT_TRUE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
}

TEST_F(SendTest, SuccessClearsTheShownUnitButKeepsTheEntries) {
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', FIRST_INTERFACE)));
    ASSERT_NO_FATAL_FAILURE(TypeNewAddresses(IP, MASK, GATEWAY));
    Click(IDC_SEND);
    EXPECT_EQ(dialog.GetDlgItem<CListBox>(IDC_UNIT_LIST)->GetCount(), 0);
    EXPECT_EQ(dialog.GetDlgItem(IDC_SEL_ID)->GetWindowText(), "");
    EXPECT_EQ(dialog.m_strUnitId, "0A1B2C") << "the working copy stays";
    BYTE field[4];
    // GetAddress returns how many fields are filled in, so 4 means that none was cleared.
    EXPECT_EQ(dialog.m_ctrlNewIp.GetAddress(field[0], field[1], field[2], field[3]), 4);
}

}  // namespace
}  // namespace quernet::test
