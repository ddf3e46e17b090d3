// A click on the shown DHCP flag copies it into the check box, except for a unit's second
// interface: its command carries no DHCP flag, so DHCP stays off there.

#include <ostream>
#include <string>

#include "DialogFixture.h"
#include "UnitReplies.h"

namespace quernet::test {
namespace {

struct ShownDhcpCase {
    const char* name;
    std::string indexPart;
    int checked;   // the check box after the click
    bool enabled;  // the check box after the click
    friend void PrintTo(const ShownDhcpCase& c, std::ostream* os) { *os << c.name; }
};

const ShownDhcpCase SHOWN_DHCP_CASES[] = {
    {"FirstInterfaceTakesIt", FIRST_INTERFACE, BST_CHECKED, true},
    {"SecondInterfaceStaysOff", SECOND_INTERFACE, BST_UNCHECKED, false},
};

using MainWindowTest = DialogFixture;

class ShownDhcpTest : public DialogFixture, public ::testing::WithParamInterface<ShownDhcpCase> {};

TEST_P(ShownDhcpTest, ClickOnShownFlagOne) {
    const ShownDhcpCase& shown = GetParam();
    ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('1', shown.indexPart)));
    ASSERT_EQ(dialog.m_strSelDhcp, "1");
    Click(IDC_SEL_DHCP);
    const auto* box = dialog.GetDlgItem<CButton>(IDC_NEW_DHCP);
    EXPECT_EQ(box->GetCheck(), shown.checked);
    EXPECT_EQ(dialog.m_bNewDhcp, shown.checked);
    EXPECT_EQ(box->IsWindowEnabled(), shown.enabled);
    EXPECT_EQ(dialog.GetDlgItem(IDC_NEW_IP)->IsWindowEnabled(), !shown.checked);
}

INSTANTIATE_TEST_SUITE_P(SelDhcp, ShownDhcpTest, ::testing::ValuesIn(SHOWN_DHCP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, SecondInterfaceAfterShownFlagSendsItsAddresses) {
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
