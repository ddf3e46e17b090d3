/*
 * Checks both directions of the list's text lines: MakeDisplayRow spaces a unit's reply so that
 * its columns line up in a given font, and CutDisplayRow takes the fields back out of such a line.
 * The font enters only as a function that measures text, so the tests pass in simple width rules
 * and can state exact positions. The thresholds are pixel widths, and a column starts once the
 * text in front of it is wider than its threshold.
 */
#include "DisplayRow.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "UnitReplies.h"

namespace quernet::test {
namespace {

// Every character 7 pixels wide: the thresholds 64, 119, 249, 379 and 509 are then passed at
// 10, 18, 36, 55 and 73 characters.
int MonoWidth(std::string_view text) {
    // Reaching a threshold is not enough: 17 characters are exactly 119 pixels wide, so the second
    // column starts at 18.
    return static_cast<int>(text.size()) * 7;
}

/// The row of a first interface whose addresses the unit aligned right in their fields.
std::string RightAlignedRow(std::string name) {
    // The ID, the DHCP digit and the index are left to the helper's defaults, which appear in the
    // expected lines below as 0A1B2C, 0 and 1.
    return Row({.ip = "10.0.0.5",
                .netmask = "255.0.0.0",
                .gateway = "10.0.0.1",
                .name = std::move(name),
                .padding = Padding::Before});
}

// Tests both sides of the limit; the content does not matter, only the length.
TEST(DisplayRow, ShownOnlyWhenLongerThan41) {
    EXPECT_FALSE(IsShownUnitRow(std::string(41, 'x')));
    EXPECT_TRUE(IsShownUnitRow(std::string(42, 'x')));
}

// A proportional font: a blank is 3 pixels, other characters 4 to 10 by their code, so the
// number of blanks a step needs cannot be read off the width of one blank alone.
int ProportionalWidth(std::string_view text) {
    int width = 0;
    for (char c : text) {
        // By this rule '1' (code 49) is 4 pixels wide, 'W' (87) 7 and '0' (48) 10. The cast keeps
        // the remainder from going negative for characters above 127 where char is signed.
        width += c == ' ' ? 3 : 4 + static_cast<unsigned char>(c) % 7;
    }
    return width;
}

TEST(DisplayRow, EachColumnStartsAtTheFirstPlacePastItsThreshold) {
    const std::string shown = MakeDisplayRow(
        "0A1B2C 1 192.168.100.100 255.255.255.0 10.0.0.1 WWWW mm 2", ProportionalWidth);
    // Skips the six characters of the ID and the blank after it; the first character that is not a
    // blank begins the DHCP column.
    const std::size_t dhcp = 7 + shown.substr(7).find_first_not_of(' ');
    std::vector<std::size_t> starts = {dhcp};
    // Each later start is found by going to the next blank and then past all blanks. This relies
    // on the DHCP digit and the addresses having no blanks inside; the name may have some, since
    // only its start is needed.
    for (std::size_t column = 1; column < 5; ++column) {
        const std::size_t blank = shown.find(' ', starts.back());
        starts.push_back(shown.find_first_not_of(' ', blank));
    }
    const int thresholds[] = {64, 119, 249, 379, 509};
    for (std::size_t column = 0; column < 5; ++column) {
        const std::string_view front = std::string_view{shown}.substr(0, starts[column]);
        // The two checks together pin the start to one place: the text in front is past the
        // threshold, and with its last blank taken away it no longer is.
        EXPECT_GT(ProportionalWidth(front), thresholds[column]) << "column " << column;
        EXPECT_LE(ProportionalWidth(front.substr(0, front.size() - 1)), thresholds[column])
            << "column " << column;
    }
}

/// A line with each text starting at its place and blanks between.
std::string Placed(std::initializer_list<std::pair<std::size_t, std::string_view>> texts) {
    std::string line;
    for (const auto& [place, text] : texts) {
        // Pads with blanks up to the place: after the six-character ID, place 10 adds four. Places
        // must ascend and leave room for the text before them, because resize would cut a line
        // that is already longer.
        line.resize(place, ' ');
        line += text;
    }
    return line;
}

// At 100 pixels a character the ID alone is 600 wide, past the last threshold of 509, so no column
// needs any added blank.
int WideWidth(std::string_view text) {
    return static_cast<int>(text.size()) * 100;
}

// A raw row, the font's measuring function and the exact line expected.
struct ShownCase {
    const char* name;
    std::string row;
    TextWidth width;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayRowTest : public testing::TestWithParam<ShownCase> {};

TEST_P(DisplayRowTest, ShowsTheRowWithItsColumnsInPlace) {
    EXPECT_EQ(MakeDisplayRow(GetParam().row, GetParam().width), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DisplayRowTest,
    testing::Values(
        ShownCase{"ColumnsStartPastTheirThresholds", RightAlignedRow("Pump 3"), MonoWidth,
                  Placed({{0, "0A1B2C"},
                          {10, "0"},
                          {18, "10.0.0.5"},
                          {36, "255.0.0.0"},
                          {55, "10.0.0.1"},
                          {73, "Pump 3 1"}})},
        // Addresses padded on the right: their blanks offset the next column only.
        ShownCase{"BlanksAfterAnAddressStayInFrontOfTheNextColumnOnly",
                  "0A1B2C 0 10.0.0.5        255.0.0.0       10.0.0.1        Pump 1", MonoWidth,
                  Placed({{0, "0A1B2C"},
                          {10, "0"},
                          {18, "10.0.0.5"},
                          {36 + 7, "255.0.0.0"},
                          {55 + 6, "10.0.0.1"},
                          {73 + 7, "Pump 1"}})},
        ShownCase{"ExtraBlanksBeforeTheNameStayInFrontOfIt", RightAlignedRow("   Name"), MonoWidth,
                  Placed({{0, "0A1B2C"},
                          {10, "0"},
                          {18, "10.0.0.5"},
                          {36, "255.0.0.0"},
                          {55, "10.0.0.1"},
                          {73 + 3, "Name 1"}})},
        // Nothing in front of the ID; no blank after the IP address, so nothing more moves.
        ShownCase{
            "NoBlankAfterAColumnKeepsTheAlignmentSoFar",
            "0A1B2C 1 10.0.0.5_______________________________", MonoWidth,
            Placed({{0, "0A1B2C"}, {10, "1"}, {18, "10.0.0.5_______________________________"}})},
        // Right-aligned addresses in a font too wide for any step: their leading blanks go.
        ShownCase{"BlanksLeadingTheAddressColumnsAreClosedUp",
                  "0A1B2C 1        10.0.0.5       255.0.0.0        10.0.0.1 N 1", WideWidth,
                  "0A1B2C 1 10.0.0.5 255.0.0.0 10.0.0.1 N 1"},
        ShownCase{"FortyTwoCharactersEndingInBlanksAreClosedUpAndKept",
                  "0A1B2C 0 192.168.100.100 255.255.255.000  ", WideWidth,
                  "0A1B2C 0 192.168.100.100 255.255.255.000 "},
        ShownCase{"WideTextInFrontOfAColumnGetsNoBlank", RightAlignedRow("N"), WideWidth,
                  "0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1 N 1"},
        ShownCase{"BlankWithoutWidthCannotLoopForever", RightAlignedRow("N"),
                  [](std::string_view) { return 0; }, "0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1 N 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards against anything being carried over from one call to the next.
TEST(DisplayRow, MakingTwiceGivesTheSameLine) {
    const std::string row = RightAlignedRow("N");
    EXPECT_EQ(MakeDisplayRow(row, MonoWidth), MakeDisplayRow(row, MonoWidth));
}

struct CutCase {
    const char* row;
    SelectedUnitFields fields;
};

class CutDisplayRowTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutDisplayRowTest, CutsTheSevenFields) {
    const auto cut = CutDisplayRow(GetParam().row);
    // Must stop the test, since the fields below are read through the optional.
    ASSERT_TRUE(cut.has_value());
    const SelectedUnitFields& want = GetParam().fields;
    EXPECT_EQ(cut->id, want.id);
    EXPECT_EQ(cut->dhcp, want.dhcp);
    EXPECT_EQ(cut->ip, want.ip);
    EXPECT_EQ(cut->netmask, want.netmask);
    EXPECT_EQ(cut->gateway, want.gateway);
    EXPECT_EQ(cut->name, want.name);
    EXPECT_EQ(cut->idx, want.idx);
}

// The first five fields end at blanks, however many there are. The index is the last word, and the
// name is what lies between with its inner blanks kept: "Pump   house 3   2" gives "Pump   house
// 3" and "2". When a single word follows the gateway it is the index, and the name is empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, CutDisplayRowTest,
    testing::Values(
        CutCase{"0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1 Pump 1",
                {"0A1B2C", "0", "10.0.0.5", "255.0.0.0", "10.0.0.1", "Pump", "1"}},
        CutCase{"0A1B2C    1     10.0.0.5      255.0.0.0   10.0.0.1       Pump   house 3   2",
                {"0A1B2C", "1", "10.0.0.5", "255.0.0.0", "10.0.0.1", "Pump   house 3", "2"}},
        CutCase{"0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1     -",
                {"0A1B2C", "0", "10.0.0.5", "255.0.0.0", "10.0.0.1", "", "-"}},
        CutCase{"0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1 <b>x</b> 1",
                {"0A1B2C", "0", "10.0.0.5", "255.0.0.0", "10.0.0.1", "<b>x</b>", "1"}}));

// A line must go on after the gateway: even the row with five complete fields is refused, as are
// shorter ones and the empty text.
TEST(CutDisplayRow, RowEndingAfterAFieldIsRefused) {
    for (const char* row :
         {"0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1", "0A1B2C 0 10.0.0.5", "0A1B", ""}) {
        EXPECT_FALSE(CutDisplayRow(row).has_value()) << row;
    }
}

}  // namespace
}  // namespace quernet::test
