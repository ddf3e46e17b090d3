// A click on the shown DHCP flag of a unit's second interface leaves DHCP off (the rule's cases
// are in FieldRulesTest): its command carries the addresses.

#include <string>
#include <vector>

#include "DialogFixture.h"
#include "UnitReplies.h"

namespace quernet::test {
namespace {

using SelDhcpTest = DialogFixture;

TEST_F(SelDhcpTest, SecondInterfaceAfterShownFlagSendsItsAddresses) {
    ASSERT_NO_FATAL_FAILURE(
        TypeNewAddresses({"10", "0", "1", "99"}, {"255", "255", "255", "0"}, BLANK_ADDRESS));
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('1', SECOND_INTERFACE)));
    Click(IDC_SEL_DHCP);
    Click(IDC_SEND);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Commands(), std::vector<std::string>{"0A1B2C 6 10.00.01.99 255.255.255.00 QN2I"});
}

}  // namespace
}  // namespace quernet::test
