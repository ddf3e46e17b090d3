/*
 * Tests how a unit's row becomes a line of the list and how such a line is cut back into fields.
 * MakeDisplayRow gets the row and a function that measures text, so the tests replace the font by
 * simple arithmetic and can predict each column's place. CutDisplayRow is tested on lines written
 * out by hand, not on the output of MakeDisplayRow.
 */
#include "DisplayRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quernet::test {
namespace {

// Every character 7 pixels wide: the thresholds 64, 119, 249, 379 and 509 are then passed at
// 10, 18, 36, 55 and 73 characters.
int MonoWidth(std::string_view text) {
    return static_cast<int>(text.size()) * 7;
}

std::string Row(std::string_view ip, std::string_view mask, std::string_view gw,
                std::string_view nameAndIdx) {
    // Right-aligned in its 15 characters, as a unit may send it.
    auto pad = [](std::string_view field) {
        return std::string(15 - field.size(), ' ') + std::string(field);
    };
    return "0A1B2C 0 " + pad(ip) + " " + pad(mask) + " " + pad(gw) + " " + std::string(nameAndIdx);
}

// Tests both sides of the limit: 41 characters are still hidden, 42 are the first to be shown.
TEST(DisplayRow, ShownOnlyWhenLongerThan41) {
    EXPECT_FALSE(IsShownUnitRow(std::string(41, 'x')));
    EXPECT_TRUE(IsShownUnitRow(std::string(42, 'x')));
}

TEST(DisplayRow, ColumnsStartPastTheirThresholds) {
    const std::string shown =
        MakeDisplayRow(Row("10.0.0.5", "255.0.0.0", "10.0.0.1", "Pump 3 1"), MonoWidth);
    // At 7 pixels a character, 9 characters make 63 and do not pass 64, while 10 make 70, so DHCP
    // starts at 10. The search for "0 " cannot hit the ID, whose 0 is followed by an A.
    EXPECT_EQ(shown.find("0 "), 10u);         // DHCP
    EXPECT_EQ(shown.find("10.0.0.5"), 18u);   // IP address
    EXPECT_EQ(shown.find("255.0.0.0"), 36u);  // netmask
    EXPECT_EQ(shown.find("10.0.0.1"), 55u);   // gateway
    EXPECT_EQ(shown.find("Pump 3 1"), 73u);   // name, Idx behind it unaligned
    EXPECT_EQ(shown.substr(0, 6), "0A1B2C");
}

// A proportional font: a blank is 3 pixels, other characters 4 to 10 by their code, so the
// number of blanks a step needs cannot be read off the width of one blank alone.
int ProportionalWidth(std::string_view text) {
    int width = 0;
    for (char c : text) {
        width += c == ' ' ? 3 : 4 + static_cast<unsigned char>(c) % 7;
    }
    return width;
}

TEST(DisplayRow, EachColumnStartsAtTheFirstPlacePastItsThreshold) {
    const std::string shown = MakeDisplayRow(
        "0A1B2C 1 192.168.100.100 255.255.255.0 10.0.0.1 WWWW mm 2", ProportionalWidth);
    // The ID and the blank behind it take 7 characters, so the search for the DHCP column starts
    // there.
    const std::size_t dhcp = 7 + shown.substr(7).find_first_not_of(' ');
    std::vector<std::size_t> starts = {dhcp};
    for (std::size_t column = 1; column < 5; ++column) {
        // Goes to the end of the current column and then to the next character that is not blank.
        // This works as long as no value before the name contains a blank.
        const std::size_t blank = shown.find(' ', starts.back());
        starts.push_back(shown.find_first_not_of(' ', blank));
    }
    const int thresholds[] = {64, 119, 249, 379, 509};
    for (std::size_t column = 0; column < 5; ++column) {
        const std::string_view front = std::string_view{shown}.substr(0, starts[column]);
        // The text in front of a column must be wider than the threshold, and one character less
        // must not be. Together the two checks allow exactly one place, so a blank too many fails
        // as well as one too few.
        EXPECT_GT(ProportionalWidth(front), thresholds[column]) << "column " << column;
        EXPECT_LE(ProportionalWidth(front.substr(0, front.size() - 1)), thresholds[column])
            << "column " << column;
    }
}

TEST(DisplayRow, ClosesUpBlanksLeadingTheAddressColumns) {
    // Right-aligned addresses: the blanks in front of each are removed whole.
    const std::string row = "0A1B2C 1        10.0.0.5       255.0.0.0        10.0.0.1 N 1";
    // A width of 1000 is past the last threshold, 509, from the start. No blanks are put in, and
    // only the closing up is left to see.
    const std::string shown = MakeDisplayRow(row, [](std::string_view) { return 1000; });
    EXPECT_EQ(shown, "0A1B2C 1 10.0.0.5 255.0.0.0 10.0.0.1 N 1");
}

TEST(DisplayRow, FortyTwoCharactersEndingInBlankIsClosedUpAndKept) {
    const std::string row = "0A1B2C 0 192.168.100.100 255.255.255.000  ";
    ASSERT_EQ(row.size(), 42u);
    ASSERT_TRUE(IsShownUnitRow(row));
    // The address and netmask end at 40 characters, and two blanks follow. One of them is removed,
    // which leaves 41. The length limit applies to the row as received, not to the finished line.
    const std::string shown = MakeDisplayRow(row, [](std::string_view) { return 1000; });
    EXPECT_EQ(shown, row.substr(0, 41));
}

TEST(DisplayRow, WideTextInFrontOfAColumnGetsNoBlank) {
    const std::string row = Row("10.0.0.5", "255.0.0.0", "10.0.0.1", "N 1");
    // At 100 pixels a character, the ID and its blank already measure 700, more than every
    // threshold.
    const std::string shown = MakeDisplayRow(
        row, [](std::string_view text) { return static_cast<int>(text.size()) * 100; });
    EXPECT_EQ(shown, "0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1 N 1");
}

TEST(DisplayRow, ExtraBlanksAfterAColumnStayInFrontOfTheNext) {
    // The gateway is followed by three blanks: the name step inserts after the first of them.
    const std::string shown =
        MakeDisplayRow(Row("10.0.0.5", "255.0.0.0", "10.0.0.1", "   Name 1"), MonoWidth);
    // Row adds its own separating blank before the three given here. The column is aligned at 73
    // and the three extra blanks push the name to 76.
    EXPECT_EQ(shown.find("Name 1"), 73u + 3u);
}

TEST(DisplayRow, RowWithoutBlankAfterAColumnKeepsItsAlignmentSoFar) {
    const std::string row = "0A1B2C 1 10.0.0.5_______________________________";
    const std::string shown = MakeDisplayRow(row, MonoWidth);
    EXPECT_EQ(shown.substr(0, 6), "0A1B2C");  // nothing put in front of the ID
    EXPECT_EQ(shown.find('1', 6), 10u);       // DHCP moved
    EXPECT_EQ(shown.find("10.0.0.5"), 18u);   // IP moved; no blank follows it, so nothing more
    // DHCP moves from 7 to 10, which adds 3 blanks. That takes the address from 9 to 12, and 6
    // more bring it to 18.
    EXPECT_EQ(shown.size(), row.size() + 3 + 6);
}

TEST(DisplayRow, BlankWithoutWidthCannotLoopForever) {
    const std::string row = Row("10.0.0.5", "255.0.0.0", "10.0.0.1", "N 1");
    // With a width of 0 no number of blanks ever passes a threshold, so the loop needs another way
    // to end. The line then comes out closed up, with no blanks added.
    const std::string shown = MakeDisplayRow(row, [](std::string_view) { return 0; });
    EXPECT_EQ(shown, "0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1 N 1");
}

TEST(DisplayRow, MakingTwiceGivesTheSameLine) {
    const std::string row = Row("10.0.0.5", "255.0.0.0", "10.0.0.1", "N 1");
    EXPECT_EQ(MakeDisplayRow(row, MonoWidth), MakeDisplayRow(row, MonoWidth));
}

// A line of the list and the seven fields that cutting it must give.
struct CutCase {
    const char* row;
    SelectedUnitFields fields;
};

class CutDisplayRowTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutDisplayRowTest, CutsTheSevenFields) {
    const auto cut = CutDisplayRow(GetParam().row);
    // The fields are read through the optional below, so an empty one has to end the test here.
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

// Blanks between columns vary in number and are dropped, but those inside a name stay: "Pump
// house 3   2" gives the name "Pump   house 3" and Idx "2". The last word is the Idx, so a lone
// "-" after the gateway leaves the name empty. Markup in a name is kept as plain characters.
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

// A line that stops at the gateway or earlier has no Idx, so there is no result at all rather than
// a partly filled one. The empty line is refused in the same way.
TEST(CutDisplayRow, RowEndingAfterAFieldIsRefused) {
    for (const char* row :
         {"0A1B2C 0 10.0.0.5 255.0.0.0 10.0.0.1", "0A1B2C 0 10.0.0.5", "0A1B", ""}) {
        EXPECT_FALSE(CutDisplayRow(row).has_value()) << row;
    }
}

}  // namespace
}  // namespace quernet::test
