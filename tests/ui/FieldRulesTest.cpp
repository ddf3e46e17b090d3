/*
 * Tests what clicks on the DHCP box and on the fields of the selected unit do to the controls of
 * the new configuration. Each test puts the dialog into a known state through its members, calls
 * UpdateData(FALSE) where the controls must follow, clicks, and then compares values and enabling
 * as whole arrays. Rule 4 builds on rule 2, so a change to the check box rule shows in both groups
 * of cases. The last tests cover clicks that must change nothing, and the clearing of the selected
 * unit.
 */
#include <array>

#include "DialogFixture.h"

namespace quernet::test {
namespace {

constexpr int ADDRESS_CONTROLS[] = {IDC_NEW_IP, IDC_NEW_NETMASK, IDC_NEW_GATEWAY};

// Gathers the state of the new configuration into arrays, so that one comparison covers all four
// controls or a whole address and a failure prints every element.
class FieldRulesTest : public DialogFixture {
  protected:
    // IP, netmask, gateway, check box.
    std::array<bool, 4> Enabled() const {
        return {dialog.GetDlgItem(IDC_NEW_IP)->IsWindowEnabled() != FALSE,
                dialog.GetDlgItem(IDC_NEW_NETMASK)->IsWindowEnabled() != FALSE,
                dialog.GetDlgItem(IDC_NEW_GATEWAY)->IsWindowEnabled() != FALSE,
                dialog.GetDlgItem(IDC_NEW_DHCP)->IsWindowEnabled() != FALSE};
    }
    // Count of filled fields, then the four fields.
    std::array<int, 5> Address(int id) const {
        // Starts at zero, so fields that GetAddress leaves alone compare as 0.
        std::array<BYTE, 4> f{};
        const int count = Item<CIPAddressCtrl>(id).GetAddress(f[0], f[1], f[2], f[3]);
        return {count, f[0], f[1], f[2], f[3]};
    }
    // Reads the control itself, not m_bNewDhcp, so a test can tell whether the two agree.
    int Check() const { return Item<CButton>(IDC_NEW_DHCP).GetCheck(); }
};

// Rule 2: a click on the check box sets the address controls and, for Idx "2", the box itself.
struct DhcpRuleCase {
    const char* idx;
    int check;
    std::array<bool, 4> enabled;
};

// The fixture already derives from the gtest base class, so only the parameter interface is added
// here; TestWithParam would bring in that base a second time.
class DhcpRuleTest : public FieldRulesTest, public ::testing::WithParamInterface<DhcpRuleCase> {};

TEST_P(DhcpRuleTest, ClickOnTheCheckBox) {
    dialog.m_strUnitIdx = GetParam().idx;
    // The click toggles the box, so it starts in the opposite state. For check 1 it starts
    // unticked and the click ticks it.
    Item<CButton>(IDC_NEW_DHCP).SetCheck(GetParam().check ? BST_UNCHECKED : BST_CHECKED);
    Click(IDC_NEW_DHCP);
    EXPECT_EQ(dialog.m_bNewDhcp, GetParam().check);
    EXPECT_EQ(Enabled(), GetParam().enabled);
    EXPECT_FALSE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled());  // never touched
}

// A tick disables the three address controls but leaves the box usable, so it can be taken back.
// Idx "2" also locks the gateway and the box, even without a tick. Idx "22" behaves like "1", so
// the whole text has to match, not just its first character.
INSTANTIATE_TEST_SUITE_P(Cases, DhcpRuleTest,
                         ::testing::Values(DhcpRuleCase{"", 0, {true, true, true, true}},
                                           DhcpRuleCase{"", 1, {false, false, false, true}},
                                           DhcpRuleCase{"1", 1, {false, false, false, true}},
                                           DhcpRuleCase{"-", 0, {true, true, true, true}},
                                           DhcpRuleCase{"2", 0, {true, true, false, false}},
                                           DhcpRuleCase{"22", 0, {true, true, true, true}}));

// Rule 3: a click on a shown address copies all four fields into its control.
struct CopyCase {
    const char* shown;
    std::array<int, 5> expected;  // {-1} when the control keeps what it had (9.9.9.9)
};

class CopyAddressTest : public FieldRulesTest, public ::testing::WithParamInterface<CopyCase> {
  protected:
    // Fills the control beforehand, so that a click which copies nothing can be told from one that
    // clears the control or writes zeros.
    CopyAddressTest() { dialog.m_ctrlNewIp.SetAddress(MAKEIPADDRESS(9, 9, 9, 9)); }
};

TEST_P(CopyAddressTest, ClickOnTheShownIpAddress) {
    dialog.m_strSelIp = GetParam().shown;
    dialog.UpdateData(FALSE);
    Click(IDC_SEL_IP);
    const std::array<int, 5> kept = {4, 9, 9, 9, 9};
    // A negative count marks the cases where nothing may be copied; the rest of that array is not
    // looked at.
    EXPECT_EQ(Address(IDC_NEW_IP), GetParam().expected[0] < 0 ? kept : GetParam().expected);
    EXPECT_EQ(dialog.m_strSelIp, GetParam().shown);
}

// A text is copied only if it has exactly four numeric fields; otherwise the control keeps all of
// its old address, not a part of it. "010" gives 10 and not the octal 8. Of 300 the low eight bits
// remain: 300 - 256 = 44, and 256 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, CopyAddressTest,
    ::testing::Values(CopyCase{"192.168.001.010", {4, 192, 168, 1, 10}},  // not only the last
                      CopyCase{"010.000.000.001", {4, 10, 0, 0, 1}},      // base ten
                      CopyCase{"0.0.0.0", {4, 0, 0, 0, 0}},
                      CopyCase{"255.255.255.255", {4, 255, 255, 255, 255}},
                      CopyCase{"256.1.2.300", {4, 0, 1, 2, 44}},  // low eight bits
                      CopyCase{"", {-1}},                         // nothing shown
                      CopyCase{"1.2.3", {-1}}, CopyCase{"1.2.3.4.5", {-1}},
                      CopyCase{"1..2.3", {-1}}, CopyCase{"a.b.c.d", {-1}}));

TEST_F(FieldRulesTest, EachShownAddressGoesToItsOwnControl) {
    SelectUnit("0A1B2C", "0", "10.0.0.10", "255.0.0.0", "10.0.0.1", "Lab", "1");
    const std::pair<int, int> pairs[] = {{IDC_SEL_IP, IDC_NEW_IP},
                                         {IDC_SEL_NETMASK, IDC_NEW_NETMASK},
                                         {IDC_SEL_GATEWAY, IDC_NEW_GATEWAY}};
    // The three addresses differ, so a click that filled the wrong control would show.
    const std::array<int, 5> expected[] = {{4, 10, 0, 0, 10}, {4, 255, 0, 0, 0}, {4, 10, 0, 0, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        Click(pairs[i].first);
        EXPECT_EQ(Address(pairs[i].second), expected[i]) << i;
        // Controls whose turn has not come must still have no filled field, which proves that a
        // click fills one control and not all three.
        for (std::size_t later = i + 1; later < 3; ++later) {
            EXPECT_EQ(Address(pairs[later].second)[0], 0) << later;
        }
    }
}

TEST_F(FieldRulesTest, ADisabledGatewayIsFilledAndStaysDisabled) {
    SelectUnit("0A1B2C", "1", "10.0.0.10", "255.0.0.0", "10.0.0.1", "Lab", "1");
    // Ticks the box, which disables the address controls under rule 2. The copy must still reach
    // the gateway, and must not enable it.
    Click(IDC_NEW_DHCP);
    ASSERT_FALSE(dialog.GetDlgItem(IDC_NEW_GATEWAY)->IsWindowEnabled());
    Click(IDC_SEL_GATEWAY);
    EXPECT_EQ(Address(IDC_NEW_GATEWAY), (std::array<int, 5>{4, 10, 0, 0, 1}));
    EXPECT_FALSE(dialog.GetDlgItem(IDC_NEW_GATEWAY)->IsWindowEnabled());
}

// Rule 4: a click on the shown DHCP flag copies it into the check box, then runs rule 2.
struct DhcpFlagCase {
    const char* idx;
    const char* shown;
    int before;
    int after;
    std::array<bool, 4> enabled;
};

class CopyDhcpFlagTest : public FieldRulesTest,
                         public ::testing::WithParamInterface<DhcpFlagCase> {};

TEST_P(CopyDhcpFlagTest, ClickOnTheShownDhcpFlag) {
    const DhcpFlagCase& c = GetParam();
    SelectUnit("0A1B2C", c.shown, "10.0.0.10", "255.0.0.0", "10.0.0.1", "Lab", c.idx);
    // Sets the box after SelectUnit, which leaves m_bNewDhcp alone, and without a click, so rule 2
    // has not yet run when the shown flag is clicked.
    dialog.m_bNewDhcp = c.before;
    dialog.UpdateData(FALSE);
    Click(IDC_SEL_DHCP);
    // Both the member and the control are checked, since a value set in only one of them would be
    // lost at the next UpdateData.
    EXPECT_EQ(dialog.m_bNewDhcp, c.after);
    EXPECT_EQ(Check(), c.after);
    EXPECT_EQ(Enabled(), c.enabled);
}

// The "x" case starts ticked, so its 0 can only come from the click. With Idx "2" a shown "1" is
// not taken over: the box stays off, and the gateway and the box are disabled. The value 2 is
// kept, and disables the addresses just as a tick does.
INSTANTIATE_TEST_SUITE_P(
    Flags, CopyDhcpFlagTest,
    ::testing::Values(DhcpFlagCase{"1", "1", 0, 1, {false, false, false, true}},
                      DhcpFlagCase{"1", "0", 1, 0, {true, true, true, true}},
                      DhcpFlagCase{"-", "1", 0, 1, {false, false, false, true}},
                      DhcpFlagCase{"2", "0", 0, 0, {true, true, false, false}},
                      DhcpFlagCase{"2", "1", 0, 0, {true, true, false, false}},  // stays off
                      DhcpFlagCase{"1", "x", 1, 0, {true, true, true, true}},    // no number: 0
                      DhcpFlagCase{"1", "9", 0, 0, {true, true, true, true}},    // clamped to 0
                      DhcpFlagCase{"1", "2", 0, 2, {false, false, false, true}}));

TEST_F(FieldRulesTest, ANothingShownClickChangesNothing) {
    // Ticked through the member and not by a click, so rule 2 has not disabled the addresses. If a
    // click on the empty DHCP field ran the rule, the comparison of the enabling would fail.
    dialog.m_bNewDhcp = 1;
    dialog.UpdateData(FALSE);
    const std::array<bool, 4> before = Enabled();
    for (const int id : {IDC_SEL_DHCP, IDC_SEL_IP, IDC_SEL_NETMASK, IDC_SEL_GATEWAY}) {
        Click(id);
    }
    EXPECT_EQ(Check(), BST_CHECKED);
    EXPECT_EQ(Enabled(), before);
    for (const int id : ADDRESS_CONTROLS) {
        EXPECT_TRUE(Item<CIPAddressCtrl>(id).IsBlank()) << id;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FieldRulesTest, ClicksOnTheIdNameAndIdxDoNothing) {
    // The shown flag is "1" while the box is unticked, and the addresses are filled while the new
    // ones are blank, so a copy started by one of these clicks would be noticed.
    SelectUnit("0A1B2C", "1", "10.0.0.10", "255.0.0.0", "10.0.0.1", "Lab", "1");
    const std::array<bool, 4> before = Enabled();
    for (const int id : {IDC_SEL_ID, IDC_SEL_NAME, IDC_SEL_IDX}) {
        Click(id);
    }
    EXPECT_EQ(Check(), BST_UNCHECKED);
    EXPECT_EQ(Enabled(), before);
    for (const int id : ADDRESS_CONTROLS) {
        EXPECT_TRUE(Item<CIPAddressCtrl>(id).IsBlank()) << id;
    }
}

TEST_F(FieldRulesTest, ClearingTheSelectedUnitLeavesTheNewConfigurationAlone) {
    SelectUnit("0A1B2C", "0", "10.0.0.10", "255.0.0.0", "10.0.0.1", "Lab", "2");
    Click(IDC_SEL_IP);
    Click(IDC_NEW_DHCP);  // ticks it; with Idx "2" rule 2 then disables all four controls
    // The found units and the lines of the list box are separate stores. Both are filled by hand
    // here, because clearing must empty the second and keep the first.
    dialog.m_lstUnits = {"0A1B2C 0 10.0.0.10 2"};
    Item<CListBox>(IDC_UNIT_LIST).AddString("0A1B2C 0 10.0.0.10 255.0.0.0 10.0.0.1 Lab 2");
    // Taken right before the call, after the clicks have changed the enabling, so the last check
    // compares with the state that clearing found.
    const std::array<bool, 4> enabled = Enabled();

    dialog.ClearSelectedUnit();

    EXPECT_FALSE(dialog.GetDlgItem(IDC_SEND)->IsWindowEnabled());
    for (const std::string* shown :
         {&dialog.m_strSelId, &dialog.m_strSelDhcp, &dialog.m_strSelIp, &dialog.m_strSelNetmask,
          &dialog.m_strSelGateway, &dialog.m_strSelName, &dialog.m_strSelIdx}) {
        EXPECT_EQ(*shown, "");
    }
    // The members were checked above; this makes sure that the emptied texts also reached the
    // controls.
    for (const int id : {IDC_SEL_ID, IDC_SEL_DHCP, IDC_SEL_IP, IDC_SEL_NETMASK, IDC_SEL_GATEWAY,
                         IDC_SEL_NAME, IDC_SEL_IDX}) {
        EXPECT_EQ(dialog.GetDlgItem(id)->GetWindowText(), "") << id;
    }
    EXPECT_EQ(Item<CListBox>(IDC_UNIT_LIST).GetCount(), 0);
    // Kept: the working copies, the found units, the new configuration and its enabling.
    EXPECT_EQ(dialog.m_strUnitId, "0A1B2C");
    // Only the shown copies are cleared. The working copy of the Idx matters most here, as rule 2
    // reads it at the next click on the check box.
    EXPECT_EQ(dialog.m_strUnitIdx, "2");
    EXPECT_EQ(dialog.m_lstUnits.size(), 1u);
    EXPECT_EQ(dialog.m_bNewDhcp, 1);
    EXPECT_EQ(Check(), BST_CHECKED);
    EXPECT_EQ(Address(IDC_NEW_IP), (std::array<int, 5>{4, 10, 0, 0, 10}));
    EXPECT_EQ(Enabled(), enabled);
}

}  // namespace
}  // namespace quernet::test
