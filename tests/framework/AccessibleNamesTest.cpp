// The names a screen reader hears: own texts, labels in front, groups, values.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "AccessibleNames.h"

namespace quernet::test {
namespace {

using enum ControlKind;

constexpr int IDC_A = 200;
constexpr int IDC_B = 201;
constexpr int IDC_C = 202;
// The two IDs meant for statics that show a value. Whether such a static counts as one is decided
// by the valueIds of the case, not by the ID itself.
constexpr int IDC_VALUE = 203;
constexpr int IDC_VALUE2 = 204;

// One template with the names expected for it. The numbers in each item are x, y, width and
// height, and they decide which label or group an item is named after.
struct Case {
    const char* name;
    std::vector<DialogItem> items;
    // A static listed here is named after its label and never serves as a label; one left out
    // keeps its own text as its name.
    std::set<int> valueIds;
    // One name for each item, in the order of items; an empty string where an item has none.
    std::vector<std::string> expected;
};

// A label keeps its colon in its own name but loses it when it names another item: "Units: " is
// itself "Units:", while the list inside it becomes "Units". That list, from x = 5 to 95, has two
// headings above it, at 5 and 40, so neither names it and the group does.
const Case CASES[] = {
    {"OwnTextWithoutAccessKeysOrOuterBlanks",
     {{PushButton, IDC_A, "&Send", 0, 0, 40, 14},
      {PushButton, IDC_B, "Fish && &Chips ", 50, 0, 40, 14},
      {Static, IDC_STATIC, "R&&D: ", 0, 20, 40, 8}},
     {},
     {"Send", "Fish & Chips", "R&D:"}},
    {"NoPrefixStaticKeepsItsAmpersands",
     {{Static, IDC_STATIC, "A & B", 0, 0, 40, 8, SS_NOPREFIX}},
     {},
     {"A & B"}},
    {"BlankCheckBoxTakesTheLabelLeftOfItColonDropped",
     {{Static, IDC_STATIC, "&Enabled:", 0, 0, 30, 8}, {CheckBox, IDC_A, "   ", 35, 0, 10, 8}},
     {},
     {"Enabled:", "Enabled"}},
    {"EachFieldTakesTheLabelAboveItNotTheLastInTemplateOrder",
     {{Static, IDC_STATIC, "DHCP", 0, 0, 20, 8},
      {Static, IDC_STATIC, "IP Address", 30, 0, 40, 8},
      {CheckBox, IDC_A, "", 0, 10, 20, 10},
      {IpAddress, IDC_B, "", 30, 10, 60, 10}},
     {},
     {"DHCP", "IP Address", "DHCP", "IP Address"}},
    {"NearestLabelWins",
     {{Static, IDC_STATIC, "Far", 0, 0, 20, 8},
      {Static, IDC_STATIC, "Near", 0, 20, 20, 8},
      {ListBox, IDC_A, "", 0, 30, 20, 20}},
     {},
     {"Far", "Near", "Near"}},
    {"ValueIsNamedAfterItsLabelAndNeverLabelsItsNeighbour",
     {{Static, IDC_STATIC, "ID", 0, 0, 20, 8},
      {Static, IDC_STATIC, "Name", 30, 0, 20, 8},
      {Static, IDC_VALUE, "0A1B2C", 0, 10, 25, 8},
      {Static, IDC_VALUE2, "Lab", 30, 10, 25, 8}},
     {IDC_VALUE, IDC_VALUE2},
     {"ID", "Name", "ID", "Name"}},
    {"StaticNotExchangedIsALabelWithItsOwnText",
     {{Static, IDC_STATIC, "ID", 0, 0, 20, 8}, {Static, IDC_VALUE, "Static", 0, 10, 25, 8}},
     {},
     {"ID", "Static"}},
    {"ColumnHeadingsNameNoneAndTheGroupNamesTheList",
     {{GroupBox, IDC_STATIC, "Units: ", 0, 0, 100, 60},
      {Static, IDC_STATIC, "ID", 5, 10, 20, 8},
      {Static, IDC_STATIC, "Name", 40, 10, 20, 8},
      {ListBox, IDC_A, "", 5, 20, 90, 30}},
     {},
     {"Units:", "ID", "Name", "Units"}},
    {"ALabelOfAnotherGroupIsNotInFront",
     {{Static, IDC_STATIC, "Outside", 5, 0, 40, 8},
      {GroupBox, IDC_STATIC, "Progress", 0, 10, 100, 30},
      {Progress, IDC_A, "", 5, 20, 90, 6}},
     {},
     {"Outside", "Progress", "Progress"}},
    {"TheInnermostGroupNamesIt",
     {{GroupBox, IDC_STATIC, "Outer", 0, 0, 100, 100},
      {GroupBox, IDC_STATIC, "Inner:", 5, 5, 90, 40},
      {Progress, IDC_A, "", 10, 20, 80, 6}},
     {},
     {"Outer", "Inner:", "Inner"}},
    {"BelowOrRightIsNotInFront",
     {{IpAddress, IDC_A, "", 0, 0, 40, 10},
      {Static, IDC_STATIC, "Below", 0, 20, 40, 8},
      {Static, IDC_STATIC, "Right", 50, 0, 40, 8}},
     {},
     {"", "Below", "Right"}},
    {"IconsAndButtonsWithoutLabelsHaveNoName",
     {{Icon, IDC_STATIC, "", 0, 0, 20, 20}, {PushButton, IDC_C, "", 30, 0, 20, 10}},
     {},
     {"", ""}},
};

// GoogleTest finds this function through the namespace of Case and prints the case's name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class AccessibleNamesTest : public ::testing::TestWithParam<Case> {};

TEST_P(AccessibleNamesTest, NamesEachItemInTemplateOrder) {
    const Case& c = GetParam();
    // The names are worked out from the template data alone, so no dialog is opened.
    const DialogTemplate dialogTemplate{"Test", 120, 120, 0, c.items};
    EXPECT_EQ(AccessibleNames(dialogTemplate, c.valueIds), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AccessibleNamesTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
