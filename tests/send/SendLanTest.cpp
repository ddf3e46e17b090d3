// "Send" on a simulated LAN: real datagrams to the units that netlab runs, the command bytes as
// the units receive them, and the list after the countdown's own search. Runs under netlab;
// skipped anywhere else.

#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "DisplayRow.h"
#include "LanLog.h"
#include "TestFiles.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

/// The search, the countdown and the search after it, with room to spare.
constexpr int COUNTDOWN_DONE_MS = 20000;

class LanSendTest : public LanDialogFixture {
  protected:
    void SetUp() override {
        LanDialogFixture::SetUp();
        if (!IsSkipped() && std::getenv("NETLAB_LOG") == nullptr) {
            GTEST_SKIP() << "needs the log of a simulated LAN: run under tools/netlab/netlab";
        }
    }

    /// "Find", then a double click on the line of the unit's interface.
    void FindAndSelect(const std::string& id, const std::string& idx) {
        Click(IDC_FIND);
        const std::optional<int> line = LineOf(id, idx);
        ASSERT_TRUE(line) << id << " with Idx " << idx << " is listed";
        SelectLine(*line);
    }

    std::optional<int> LineOf(const std::string& id, const std::string& idx) const {
        const auto* list = dialog.GetDlgItem<CListBox>(IDC_UNIT_LIST);
        for (int line = 0; line < list->GetCount(); ++line) {
            const auto unit = CutDisplayRow(list->GetText(line));
            if (unit && unit->id == id && unit->idx == idx) {
                return line;
            }
        }
        return std::nullopt;
    }

    std::optional<SelectedUnitFields> Listed(const std::string& id, const std::string& idx) const {
        const std::optional<int> line = LineOf(id, idx);
        if (!line) {
            return std::nullopt;
        }
        return CutDisplayRow(dialog.GetDlgItem<CListBox>(IDC_UNIT_LIST)->GetText(*line));
    }

    /// Sends, then lets the countdown run out in real time and its search end.
    void SendAndWaitForTheNewList() {
        Click(IDC_SEND);
        ASSERT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
        ASSERT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Armed);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return dialog.m_nCountdownState == CQuernetDlg::CountdownState::Idle; },
            COUNTDOWN_DONE_MS));
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
    }

    /// The "command" lines of the unit's simulator that carry exactly `bytes`.
    static std::vector<std::string> CommandsReceived(const std::string& id,
                                                     const std::string& bytes) {
        std::vector<std::string> commands;
        for (const std::string& line : UnitEvents(id, "command")) {
            if (LogField(line, "bytes") == bytes) {
                commands.push_back(line);
            }
        }
        return commands;
    }

    /// One command from each interface of the computer, and nothing else addressed like it.
    static void ExpectOncePerInterface(const std::vector<std::string>& commands) {
        const std::vector<std::string> computer = ComputerAddresses();
        ASSERT_EQ(commands.size(), computer.size());
        for (std::size_t i = 0; i < computer.size(); ++i) {
            EXPECT_EQ(LogField(commands[i], "from").substr(0, computer[i].size() + 1),
                      computer[i] + ":");
        }
    }
};

TEST_F(LanSendTest, FixedAddressThenProbeAfterCountdown) {
    ASSERT_NO_FATAL_FAILURE(TypeNewAddresses({"10", "0", "0", "42"}, {"255", "255", "255", "0"},
                                             {"10", "0", "0", "254"}));
    ASSERT_NO_FATAL_FAILURE(FindAndSelect("5E6F70", "1"));
    const std::size_t open = OpenDescriptors();
    ASSERT_NO_FATAL_FAILURE(SendAndWaitForTheNewList());
    EXPECT_EQ(OpenDescriptors(), open) << "a socket of the command or of the search stayed open";

    const auto commands =
        CommandsReceived("5E6F70", "5E6F70 5 0 10.00.00.42 255.255.255.00 10.00.00.254");
    ExpectOncePerInterface(commands);
    const auto unit = Listed("5E6F70", "1");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->ip, "10.0.0.42");
    EXPECT_EQ(unit->dhcp, "0");

    // The countdown's own search: the first probe after the command, 3 ticks of 500 ms later.
    ASSERT_FALSE(commands.empty());
    const long sent = std::stol(LogField(commands.front(), "t_ms"));
    std::optional<long> probe;
    for (const std::string& line : UnitLog("5E6F70")) {
        const long at = std::stol(LogField(line, "t_ms"));
        if (!probe && LogField(line, "event") == "probe" && at >= sent) {
            probe = at;
        }
    }
    ASSERT_TRUE(probe);
    EXPECT_GE(*probe - sent, 1400);
    // Late ticks on a loaded machine, not the 18 ticks (9 s) of a unit's second interface.
    EXPECT_LE(*probe - sent, 5000);
}

TEST_F(LanSendTest, Dhcp) {
    ASSERT_NO_FATAL_FAILURE(FindAndSelect("00A0B0", "1"));
    Click(IDC_NEW_DHCP);
    ASSERT_EQ(dialog.m_bNewDhcp, 1);
    ASSERT_NO_FATAL_FAILURE(SendAndWaitForTheNewList());

    ExpectOncePerInterface(CommandsReceived("00A0B0", "00A0B0 5 1"));
    const auto unit = Listed("00A0B0", "1");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->dhcp, "1");
}

TEST_F(LanSendTest, SecondInterface) {
    ASSERT_NO_FATAL_FAILURE(
        TypeNewAddresses({"10", "0", "1", "99"}, {"255", "255", "255", "0"}, BLANK_ADDRESS));
    ASSERT_NO_FATAL_FAILURE(FindAndSelect("0A1B2C", "2"));
    ASSERT_NO_FATAL_FAILURE(SendAndWaitForTheNewList());

    ExpectOncePerInterface(CommandsReceived(
        "0A1B2C", "0A1B2C 6 10.00.01.99 255.255.255.00 " + std::string(TRAILER_TOKEN)));
    const auto second = Listed("0A1B2C", "2");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ip, "10.0.1.99");
    const auto first = Listed("0A1B2C", "1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ip, "10.0.0.10") << "the first interface keeps its address";
}

TEST_F(LanSendTest, NoControlCharacterOfAUnitsIdReachesTheWire) {
    Click(IDC_FIND);
    // The unit with a NUL in its ID is too short to list once its reply ends at the NUL.
    ASSERT_EQ(ListedUnits(),
              (std::vector<std::string>{"0\t5\t1\t 1", "0A\x1B[2J 1", "AB\r\nCD 1", "5E6F70 1"}));
    const auto chooseEveryHostileLine = [this] {
        for (int line = 0; line < 3; ++line) {
            DoubleClickLine(line);
        }
    };
    chooseEveryHostileLine();
    EXPECT_FALSE(Widget(IDC_SEND)->isEnabled());
    EXPECT_EQ(boxes.boxes.size(), 3u);

    ASSERT_NO_FATAL_FAILURE(SelectLine(3));
    chooseEveryHostileLine();
    EXPECT_EQ(dialog.m_strUnitId, "5E6F70");
    Click(IDC_NEW_DHCP);
    boxes.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(SendAndWaitForTheNewList());

    // Everything the units received, probes aside: the one command, once from each card.
    std::vector<std::string> commands;
    for (const std::string& line : LanLog()) {
        if (LogField(line, "event") == "command") {
            commands.push_back(line);
            EXPECT_EQ(LogField(line, "bytes"), "5E6F70 5 1");
        }
    }
    ExpectOncePerInterface(commands);
}

// A VPN's kill switch drops everything sent out of eth0; the unit sits behind eth1. "Find" and
// "Send" each tell of the refused interface once and go on with the other.
using KillSwitchSendTest = LanSendTest;

TEST_F(KillSwitchSendTest, CommandGoesOutOnTheOtherInterfaceAndTheCountdownRuns) {
    const std::string refused = "Windows TCP/IP Problem";
    ASSERT_NO_FATAL_FAILURE(FindAndSelect("4A5B6C", "1"));
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{refused});
    Click(IDC_NEW_DHCP);

    Click(IDC_SEND);

    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{refused, refused}));
    ASSERT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Armed);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return dialog.m_nCountdownState == CQuernetDlg::CountdownState::Idle; },
        COUNTDOWN_DONE_MS));
    const auto commands = CommandsReceived("4A5B6C", "4A5B6C 5 1");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LogField(commands.front(), "from").substr(0, 9), "10.0.0.1:");
    // The countdown's own search meets the kill switch too, and says so once.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{refused, refused, refused}));
    const auto unit = Listed("4A5B6C", "1");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->dhcp, "1");
}

}  // namespace
}  // namespace quernet::test
