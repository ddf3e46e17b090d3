// Units that pad their addresses on the right: the extra blanks offset the next column only.

#include <gtest/gtest.h>

#include "DisplayRow.h"

namespace quernet::test {
namespace {

// Every character 7 pixels wide: the thresholds are passed at 10, 18, 36, 55 and 73 characters.
int MonoWidth(std::string_view text) {
    return static_cast<int>(text.size()) * 7;
}

TEST(PaddedColumns, BlanksAfterAnAddressStayInFrontOfTheNextColumnOnly) {
    // "10.0.0.5" and "10.0.0.1" leave 7 blanks each behind them, "255.0.0.0" 6.
    const std::string shown = MakeDisplayRow(
        "0A1B2C 0 10.0.0.5        255.0.0.0       10.0.0.1        Pump 1", MonoWidth);
    EXPECT_EQ(shown.find("10.0.0.5"), 18u);
    EXPECT_EQ(shown.find("255.0.0.0"), 36u + 7u);
    EXPECT_EQ(shown.find("10.0.0.1"), 55u + 6u);
    EXPECT_EQ(shown.find("Pump 1"), 73u + 7u);
}

}  // namespace
}  // namespace quernet::test
