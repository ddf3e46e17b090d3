// Which entries of the interface table get an endpoint, and the reason given for each that does
// not: the rule the endpoint sets follow and doctor reports.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSockets.h"
#include "InterfaceChoice.h"

namespace quernet::test {
namespace {

// The flags are positional and all bool, so reordering the members of InterfaceState would still
// compile and silently change these cases. NO_CARRIER differs from BROADCAST in the second flag
// only, DOWN in the first two.
constexpr InterfaceState BROADCAST{true, true, true, false, false};
constexpr InterfaceState LOOPBACK{true, true, false, false, true};
constexpr InterfaceState TUN{true, false, false, true, false};
constexpr InterfaceState DOWN{false, false, true, false, false};
constexpr InterfaceState NO_CARRIER{true, false, true, false, false};

TEST(InterfaceChoiceTest, EachEntryIsProbedOrGivesItsReason) {
    struct Row {
        const char* name;
        InterfaceEntry entry;
        std::optional<NotProbed> choice;
    };
    const Row rows[] = {
        {"loopback is probed like any other", {"lo", LOOPBACK, Ipv4(127, 0, 0, 1), 8}, {}},
        {"a card with an address", {"eth0", BROADCAST, Ipv4(10, 0, 0, 1), 24}, {}},
        {"an alias of it", {"eth0", BROADCAST, Ipv4(10, 0, 0, 201), 24}, {}},
        {"the interface as such", {"eth0", BROADCAST, std::nullopt, 0}, NotProbed::NoAddress},
        {"a port without carrier is still probed", {"eth3", NO_CARRIER, Ipv4(10, 0, 3, 1), 24}, {}},
        {"a port that is down", {"eth1", DOWN, Ipv4(10, 0, 1, 1), 24}, NotProbed::Down},
        {"a tun interface", {"tun0", TUN, Ipv4(10, 8, 0, 2), 32}, NotProbed::NotBroadcast},
        {"an address already probed elsewhere",
         {"br0", BROADCAST, Ipv4(10, 0, 0, 1), 24},
         NotProbed::SameAddress},
    };
    std::vector<InterfaceEntry> table;
    for (const Row& row : rows) {
        table.push_back(row.entry);
    }
    const std::vector<std::optional<NotProbed>> choices = ChooseInterfaces(table);
    // Choices come back one per entry in table order. This must be an ASSERT, since the loop below
    // uses the same index into rows.
    ASSERT_EQ(choices.size(), std::size(rows));
    for (std::size_t i = 0; i < choices.size(); ++i) {
        EXPECT_EQ(choices[i], rows[i].choice) << rows[i].name;
    }
}

TEST(InterfaceChoiceTest, AddressesBeyondTheBoundAreMarked) {
    std::vector<InterfaceEntry> table;
    // The bound is inclusive to get one address more than MAX_INTERFACES.
    for (std::size_t i = 0; i <= MAX_INTERFACES; ++i) {
        table.push_back({"eth0", BROADCAST,
                         Ipv4(10, 0, static_cast<std::uint8_t>(i / 250),
                              static_cast<std::uint8_t>(1 + i % 250)),
                         16});
    }
    // This entry also lies past the bound, but it is down, so it tells which of the two reasons
    // wins.
    table.push_back({"eth1", DOWN, Ipv4(10, 9, 0, 1), 24});
    const std::vector<std::optional<NotProbed>> choices = ChooseInterfaces(table);
    // Indexes start at zero, so this is the last address that still fits and the next one is the
    // first over the limit.
    EXPECT_EQ(choices[MAX_INTERFACES - 1], std::nullopt);
    EXPECT_EQ(choices[MAX_INTERFACES], NotProbed::OverLimit);
    EXPECT_EQ(choices.back(), NotProbed::Down) << "a reason of its own comes first";
}

}  // namespace
}  // namespace quernet::test
