// Find with real sockets on a simulated LAN: ctest runs each case under netlab with the LAN it
// names. Outside a namespace made for it, nothing is sent and every case is skipped.

#include <string>
#include <vector>

#include "DialogFixture.h"

namespace quernet::test {
namespace {

class LanFindTest : public LanDialogFixture {
  protected:
    /// Find at real speed; the ID and Idx of every line shown.
    std::vector<std::string> Find() {
        Click(IDC_FIND);
        return ListedUnits();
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

TEST_F(LanFindTest, ReplyAfterTheListeningWindowIsNotListed) {
    EXPECT_EQ(Find(), std::vector<std::string>{"0000E1 1"});
}

}  // namespace
}  // namespace quernet::test
