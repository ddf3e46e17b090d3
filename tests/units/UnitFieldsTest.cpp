// The fields of a unit row as the unit reported them.

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "UnitFields.h"

namespace quernet::test {
namespace {

// Runs of blanks between the address fields are padding and are dropped, but the double blank
// inside the name must survive. The name ends before the last blank, and what follows that blank
// is the index.
TEST(CutUnitRow, RowAsUnitsSendIt) {
    const UnitFields unit = CutUnitRow(
        "0A1B2C 0 10.0.0.10       255.255.255.0   10.0.0.254      Lab bench  with blanks 2");
    EXPECT_TRUE(unit.complete);
    EXPECT_EQ(unit.id, "0A1B2C");
    EXPECT_EQ(unit.dhcp, "0");
    EXPECT_EQ(unit.ip, "10.0.0.10");
    EXPECT_EQ(unit.netmask, "255.255.255.0");
    EXPECT_EQ(unit.gateway, "10.0.0.254");
    EXPECT_EQ(unit.name, "Lab bench  with blanks");
    EXPECT_EQ(unit.idx, "2");
}

// Complete means that the fields up to the gateway were found: an empty name does not clear it, a
// missing netmask does. The fields cut before the gap keep their values, and the index is still
// taken from the end of the row.
TEST(CutUnitRow, RowWithoutNameOrFields) {
    const UnitFields noName = CutUnitRow("000001 1 1.2.3.4 5.6.7.8 9.9.9.9    -");
    EXPECT_TRUE(noName.complete);
    EXPECT_EQ(noName.name, "");
    EXPECT_EQ(noName.idx, "-");

    // The IP address is the last field followed by a blank: the netmask is where the row ends.
    const UnitFields missing = CutUnitRow("000002 0 10.0.0.5 1");
    EXPECT_FALSE(missing.complete);
    EXPECT_EQ(missing.id, "000002");
    EXPECT_EQ(missing.dhcp, "0");
    EXPECT_EQ(missing.ip, "10.0.0.5");
    EXPECT_EQ(missing.netmask, "");
    EXPECT_EQ(missing.idx, "1");
}

struct AddressCase {
    const char* text;
    std::optional<std::uint32_t> address;
};

class ReadUnitAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ReadUnitAddressTest, ReadsFourOctets) {
    EXPECT_EQ(ReadUnitAddress(GetParam().text), GetParam().address) << GetParam().text;
}

// Stricter than ParseUnitAddress: 256 is refused instead of being reduced to 0, and so is a field
// of four digits, even 0001. Zero-filled fields of three digits are read in base ten, so 010 is 10
// (0x0A), not octal 8.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadUnitAddressTest,
    testing::Values(AddressCase{"10.0.0.1", 0x0A000001U},
                    AddressCase{"192.168.001.010", 0xC0A8010AU},
                    AddressCase{"255.255.255.255", 0xFFFFFFFFU}, AddressCase{"0.0.0.0", 0U},
                    AddressCase{"10.0.0", std::nullopt}, AddressCase{"10.0.0.1.", std::nullopt},
                    AddressCase{"10..0.1", std::nullopt}, AddressCase{"10.0.0.256", std::nullopt},
                    AddressCase{"10.0.0.0001", std::nullopt},
                    AddressCase{"10.0.0.1 ", std::nullopt}, AddressCase{"", std::nullopt},
                    AddressCase{"a.b.c.d", std::nullopt}));

}  // namespace
}  // namespace quernet::test
