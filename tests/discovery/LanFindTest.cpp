// Find with real sockets on a simulated LAN: ctest runs each case under netlab with the LAN it
// names. Outside a namespace made for it, nothing is sent and every case is skipped.

#include <algorithm>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "LanLog.h"
#include "TestFiles.h"

namespace quernet::test {
namespace {

class LanFindTest : public LanDialogFixture {
  protected:
    /// Find at real speed; the ID and Idx of every line shown.
    std::vector<std::string> Find() {
        Click(IDC_FIND);
        return ListedUnits();
    }

    /// The addresses the unit `id` heard a probe from, in order.
    static std::vector<std::string> ProbedFrom(const std::string& id) {
        std::vector<std::string> from;
        for (const std::string& probe : UnitEvents(id, "probe")) {
            const std::string sender = LogField(probe, "from");
            from.push_back(sender.substr(0, sender.find(':')));
        }
        return from;
    }

    /// The one unit of the LAN is listed without a box, and it heard the probe once from every
    /// address of the computer: each has its endpoint, aliases too.
    void ExpectFoundFromEveryAddress() {
        EXPECT_EQ(Find(), std::vector<std::string>{"4A5B6C 1"});
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
        std::vector<std::string> probed = ProbedFrom("4A5B6C");
        std::vector<std::string> computer = ComputerAddresses();
        std::sort(probed.begin(), probed.end());
        std::sort(computer.begin(), computer.end());
        EXPECT_EQ(probed, computer);
    }
};

TEST_F(LanFindTest, OneUnitIsFoundAndShown) {
    EXPECT_EQ(Find(), std::vector<std::string>{"4A5B6C 1"});
    EXPECT_TRUE(boxes.boxes.empty());
    PressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.m_strSelIp, "10.0.0.20");
    EXPECT_EQ(dialog.m_strSelGateway, "10.0.0.254");
    EXPECT_EQ(dialog.m_strSelName, "Pump house 3");
}

TEST_F(LanFindTest, UnitReachedThroughTwoInterfacesIsListedOnce) {
    EXPECT_EQ(Find(), std::vector<std::string>{"4A5B6C 1"});
}

TEST_F(LanFindTest, TypicalLanSecondInterfaceFirstAndForeignSubnetFound) {
    EXPECT_EQ(Find(), (std::vector<std::string>{"00A0B0 1", "0A1B2C 2", "0A1B2C 1", "3C4D5E 1",
                                                "5E6F70 1"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Every run opens a socket on each interface; none may stay open after it.
TEST_F(LanFindTest, RepeatedFindsLeaveNoSocketOpen) {
    ASSERT_FALSE(Find().empty());
    const std::size_t open = OpenDescriptors();
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(Find().size(), 5u);
        EXPECT_EQ(OpenDescriptors(), open) << "after run " << run + 2;
    }
}

// Loopback, eth0 and nine aliases.
TEST_F(LanFindTest, ElevenAddresses) {
    ASSERT_EQ(ComputerAddresses().size(), 10u);
    ExpectFoundFromEveryAddress();
}

// Loopback, three cards and eight aliases of the first.
TEST_F(LanFindTest, TwelveAddresses) {
    ASSERT_EQ(ComputerAddresses().size(), 11u);
    ExpectFoundFromEveryAddress();
}

// A VPN's kill switch drops everything sent out of eth0; the unit sits behind eth1.
TEST_F(LanFindTest, OutputDroppedOnOneInterfaceIsToldOnceThenTheOthersUnitsAreListed) {
    int linesWhileTheBoxShows = -1;
    boxes.onShow = [&](const MessageBoxRequest&) { linesWhileTheBoxShows = List().GetCount(); };

    EXPECT_EQ(Find(), std::vector<std::string>{"4A5B6C 1"});

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Windows TCP/IP Problem"});
    EXPECT_EQ(linesWhileTheBoxShows, 0);
    EXPECT_EQ(ProbedFrom("4A5B6C"), std::vector<std::string>{"10.0.0.1"});
}

// Interfaces through which no unit answers, as before: a tun interface (point-to-point, so not
// probed), one that is down (not probed), a port without an address (nothing to bind to) and one
// without carrier (probed; the probe goes nowhere).
TEST_F(LanFindTest, UnitFoundBesideInterfacesThatAreNotProbed) {
    EXPECT_EQ(Find(), std::vector<std::string>{"4A5B6C 1"});
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
}

TEST_F(LanFindTest, ReplyAfterTheListeningWindowIsNotListed) {
    EXPECT_EQ(Find(), std::vector<std::string>{"0000E1 1"});
}

}  // namespace
}  // namespace quernet::test
