#include <gtest/gtest.h>

#include <array>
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

struct EnteredAddressCase {
    std::string text;
    std::optional<std::array<unsigned, 4>> fields;
};

class EnteredAddressTest : public testing::TestWithParam<EnteredAddressCase> {};

TEST_P(EnteredAddressTest, ReadsTheFieldsAsWritten) {
    EXPECT_EQ(ParseEnteredAddress(GetParam().text), GetParam().fields) << GetParam().text;
}

using Fields = std::array<unsigned, 4>;

INSTANTIATE_TEST_SUITE_P(
    Texts, EnteredAddressTest,
    testing::Values(
        EnteredAddressCase{"10.20.30.40", Fields{10, 20, 30, 40}},
        EnteredAddressCase{"192.168.001.010", Fields{192, 168, 1, 10}},
        EnteredAddressCase{"0.0.0.0", Fields{0, 0, 0, 0}},
        EnteredAddressCase{"300.1.2.999", Fields{300, 1, 2, 999}},  // as written
        EnteredAddressCase{"1000.1.1.1", std::nullopt},             // four digits
        EnteredAddressCase{"0001.1.1.1", std::nullopt}, EnteredAddressCase{"", std::nullopt},
        EnteredAddressCase{"1.2.3", std::nullopt}, EnteredAddressCase{"1.2.3.4.5", std::nullopt},
        EnteredAddressCase{"1..2.3", std::nullopt}, EnteredAddressCase{"a.1.1.1", std::nullopt},
        EnteredAddressCase{" 1.2.3.4", std::nullopt}, EnteredAddressCase{"1.2.3.4\n", std::nullopt},
        EnteredAddressCase{"1.2.3.-4", std::nullopt}));

TEST(DottedAddressTest, WritesEachFieldInDecimal) {
    EXPECT_EQ(DottedAddress(0), "0.0.0.0");
    EXPECT_EQ(DottedAddress(0xC0A8010AU), "192.168.1.10");
    EXPECT_EQ(DottedAddress(0xFFFFFFFFU), "255.255.255.255");
}

TEST(DottedAddressTest, BothParsersReadBackWhatItWrites) {
    std::mt19937 random(13);
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t address = random();
        const std::string text = DottedAddress(address);
        EXPECT_EQ(ParseUnitAddress(text), address) << text;
        const Fields fields{address >> 24, (address >> 16) & 0xFFU, (address >> 8) & 0xFFU,
                            address & 0xFFU};
        EXPECT_EQ(ParseEnteredAddress(text), fields) << text;
    }
}

}  // namespace
}  // namespace quernet::test
