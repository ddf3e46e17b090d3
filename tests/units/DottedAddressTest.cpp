/*
 * Checks both directions between a 32-bit address and its dotted text. A table of texts pins what
 * ParseUnitAddress refuses and how it reduces oversized fields, and DottedAddress is checked on
 * fixed values. A random run then feeds what DottedAddress writes back to ParseUnitAddress, so the
 * two must agree that the first field is the top byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "DottedAddress.h"

namespace quernet::test {
namespace {

struct UnitAddressCase {
    std::string text;
    std::optional<std::uint32_t> address;
};

class UnitAddressTest : public testing::TestWithParam<UnitAddressCase> {};

TEST_P(UnitAddressTest, ReadsTheAddressAUnitWrote) {
    EXPECT_EQ(ParseUnitAddress(GetParam().text), GetParam().address) << GetParam().text;
}

// A field may have more than three digits, and only its low eight bits count: 300 gives 300 - 256
// = 44, or 0x2C. The twenty nines give 0xFF, because 10^20 is a multiple of 256.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnitAddressTest,
    testing::Values(
        UnitAddressCase{"192.168.1.10", 0xC0A8010AU},
        UnitAddressCase{"192.168.001.010", 0xC0A8010AU},  // zero-filled, base ten
        UnitAddressCase{"255.255.255.255", 0xFFFFFFFFU},
        UnitAddressCase{"256.1.2.300", 0x0001022CU},  // low eight bits
        UnitAddressCase{"0000000000000000000001.2.3.4", 0x01020304U},
        UnitAddressCase{"99999999999999999999.0.0.0", 0xFF000000U},
        UnitAddressCase{"", std::nullopt}, UnitAddressCase{"1.2.3", std::nullopt},
        UnitAddressCase{"1.2.3.4.5", std::nullopt}, UnitAddressCase{"1.2.3.4.", std::nullopt},
        UnitAddressCase{"1..2.3", std::nullopt}, UnitAddressCase{"a.b.c.d", std::nullopt},
        UnitAddressCase{" 1.2.3.4", std::nullopt}, UnitAddressCase{"1.2.3.4 ", std::nullopt},
        UnitAddressCase{"+1.2.3.4", std::nullopt}, UnitAddressCase{"1.2.3.-4", std::nullopt}));

TEST(DottedAddressTest, WritesEachFieldInDecimal) {
    EXPECT_EQ(DottedAddress(0), "0.0.0.0");
    EXPECT_EQ(DottedAddress(0xC0A8010AU), "192.168.1.10");
    EXPECT_EQ(DottedAddress(0xFFFFFFFFU), "255.255.255.255");
}

TEST(DottedAddressTest, UnitAddressesReadBackWhatItWrites) {
    // The fixed seed gives the same 1000 addresses on each run, so a failure can be repeated.
    std::mt19937 random(13);
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t address = random();
        const std::string text = DottedAddress(address);
        EXPECT_EQ(ParseUnitAddress(text), address) << text;
    }
}

}  // namespace
}  // namespace quernet::test
