// The ranges plan hands addresses out from: how a range is written, and which of its addresses a
// unit may be given.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AddressPool.h"
#include "DottedAddress.h"
#include "FakeSockets.h"

namespace quernet::test {
namespace {

using cli::AddressPool;
using cli::AddressRange;
using cli::ParseAddressRange;

// One text and what parsing it must give. A null first address marks a text that must be refused,
// and the test then looks at neither last nor netmask.
struct RangeCase {
    const char* name;
    const char* text;
    const char* first;    // nullptr: refused
    const char* last;     // nullptr: refused
    const char* netmask;  // nullptr: none comes with the range
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(AddressRangeTest, ReadsFirstLastOrASubnet) {
    const RangeCase& c = GetParam();
    std::string error;
    const std::optional<AddressRange> range = ParseAddressRange(c.text, error);
    // A refusal has two halves: no range, and a message that says why.
    if (c.first == nullptr) {
        EXPECT_FALSE(range);
        EXPECT_FALSE(error.empty());
        return;
    }
    ASSERT_TRUE(range) << error;
    EXPECT_EQ(DottedAddress(range->first), c.first);
    EXPECT_EQ(DottedAddress(range->last), c.last);
    // Both sides become optional texts, so that "no netmask" compares equal to "no netmask" and
    // neither an empty optional nor a null pointer is ever read.
    EXPECT_EQ(range->netmask ? std::optional(DottedAddress(*range->netmask)) : std::nullopt,
              c.netmask ? std::optional<std::string>(c.netmask) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AddressRangeTest,
    testing::Values(RangeCase{"FirstToLast", "10.0.0.100-10.0.0.199", "10.0.0.100", "10.0.0.199",
                              nullptr},
                    RangeCase{"OneAddress", "10.0.0.7-10.0.0.7", "10.0.0.7", "10.0.0.7", nullptr},
                    RangeCase{"SubnetWithoutNetworkAndBroadcast", "10.0.0.77/24", "10.0.0.1",
                              "10.0.0.254", "255.255.255.0"},
                    RangeCase{"PointToPointSubnetHasBothAddresses", "10.0.0.4/31", "10.0.0.4",
                              "10.0.0.5", "255.255.255.254"},
                    RangeCase{"LastAboveFirst", "10.0.0.9-10.0.0.8", nullptr, nullptr, nullptr},
                    RangeCase{"OneAddressAlone", "10.0.0.9", nullptr, nullptr, nullptr},
                    RangeCase{"PrefixTooLong", "10.0.0.0/33", nullptr, nullptr, nullptr},
                    RangeCase{"PrefixNotANumber", "10.0.0.0/2x", nullptr, nullptr, nullptr},
                    RangeCase{"ThreeNumbers", "10.0.0-10.0.0.9", nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

/// Every address the pool hands out, as text, until it is used up.
std::vector<std::string> Drain(AddressPool& pool) {
    std::vector<std::string> given;
    // Ends when Next() gives no address, so a pool that never runs out would hang the test here.
    while (const auto address = pool.Next()) {
        given.push_back(DottedAddress(*address));
    }
    return given;
}

// Both texts must be valid addresses, as the parsed results are used unchecked. The range carries
// no netmask of its own; the tests hand the pool its mask separately.
AddressRange Range(const char* first, const char* last) {
    return {*ParseUnitAddress(first), *ParseUnitAddress(last), std::nullopt};
}

const Ipv4Address MASK_24 = Ipv4(255, 255, 255, 0);

// Six addresses less the held .101 and .104 leave four. Three are held, but the count of passed
// ones is 2, because .50 is never reached.
TEST(AddressPool, HandsOutEachFreeAddressOnceInOrder) {
    AddressPool pool(Range("10.0.0.100", "10.0.0.105"), MASK_24);
    pool.Hold(Ipv4(10, 0, 0, 101));
    pool.Hold(Ipv4(10, 0, 0, 104));
    pool.Hold(Ipv4(10, 0, 0, 50));  // outside the range: changes nothing
    EXPECT_EQ(Drain(pool),
              (std::vector<std::string>{"10.0.0.100", "10.0.0.102", "10.0.0.103", "10.0.0.105"}));
    EXPECT_EQ(pool.Next(), std::nullopt) << "used up stays used up";
    EXPECT_EQ(pool.PassedHeld(), 2U);
    EXPECT_EQ(pool.PassedUnusable(), 0U);
}

TEST(AddressPool, PassesOverWhatNoUnitMayHaveAcrossSubnets) {
    // The broadcast address of 10.0.0.0/24 and the network address of 10.0.1.0/24.
    AddressPool pool(Range("10.0.0.253", "10.0.1.2"), MASK_24);
    EXPECT_EQ(Drain(pool),
              (std::vector<std::string>{"10.0.0.253", "10.0.0.254", "10.0.1.1", "10.0.1.2"}));
    EXPECT_EQ(pool.PassedUnusable(), 2U);
}

// Both addresses of the range are counted as unusable and none is given. The range ends at the
// highest 32-bit value, so a loop that runs while the address is at most the last one would never
// end.
TEST(AddressPool, EndsAtTheLastAddressThereIs) {
    // Counting on past 255.255.255.255 would start again at 0.0.0.0 and hand out 1.0.0.0.
    AddressPool pool(Range("255.255.255.254", "255.255.255.255"), Ipv4(255, 0, 0, 0));
    EXPECT_EQ(pool.Next(), std::nullopt);
    EXPECT_EQ(pool.PassedUnusable(), 2U);
}

}  // namespace
}  // namespace quernet::test
