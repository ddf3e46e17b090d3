// ARP packets of the address-in-use probes: the bytes of a probe, what is read back, and which
// address a packet heard during the probes shows in use.

#include "ArpPacket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "FakeSockets.h"

namespace quernet::test {
namespace {

using ::testing::ElementsAreArray;

// A first byte of 0x02 marks an address as locally administered, so none of these belongs to a
// vendor's range.
const MacAddress OWN{{0x02, 0x00, 0x0a, 0x4d, 0x00, 0x01}};
const MacAddress OTHER{{0x02, 0x00, 0x0a, 0x4d, 0x00, 0x02}};
/// Another interface of this computer that probes too.
const MacAddress SIBLING{{0x02, 0x00, 0x0a, 0x4d, 0x00, 0x03}};

TEST(MacTextTest, IsLowerCaseHexPairsJoinedByColons) {
    EXPECT_EQ(MacText(OTHER), "02:00:0a:4d:00:02");
    EXPECT_EQ(MacText(MacAddress{{0xFF, 0xAB, 0x10, 0x01, 0x00, 0xC0}}), "ff:ab:10:01:00:c0");
}

// The 28 bytes are compared one by one, because the numbers must go out in network order whatever
// the byte order of the computer. The zero sender address keeps a probe from entering an address
// the interface does not hold yet into the ARP caches of others.
TEST(ArpPacketTest, ProbeIsARequestFromNoAddressForTheTarget) {
    const std::vector<std::uint8_t> expected{
        0x00, 0x01, 0x08, 0x00, 0x06, 0x04,  // Ethernet, IPv4, their lengths
        0x00, 0x01,                          // request
        0x02, 0x00, 0x0a, 0x4d, 0x00, 0x01,  // sender: this interface
        0x00, 0x00, 0x00, 0x00,              // from 0.0.0.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // target hardware address unknown
        0x0a, 0x00, 0x00, 0x05,              // 10.0.0.5
    };
    EXPECT_THAT(ArpBytes(ArpProbe(OWN, Ipv4(10, 0, 0, 5))), ElementsAreArray(expected));
}

TEST(ArpPacketTest, ReadsBackWhatItWritesAndIgnoresPadding) {
    const ArpPacket reply{ARP_REPLY, OTHER, Ipv4(10, 0, 0, 5), OWN, Ipv4(10, 0, 0, 1)};
    const auto bytes = ArpBytes(reply);
    std::vector<std::uint8_t> padded(bytes.begin(), bytes.end());
    // Adds 18 bytes to the packet's 28. They are not zero, so padding read as a field would show.
    padded.resize(46, 0xEE);  // an Ethernet frame's minimum payload

    for (const auto& in : {std::vector<std::uint8_t>(bytes.begin(), bytes.end()), padded}) {
        const auto read = ParseArp(in);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->operation, ARP_REPLY);
        EXPECT_EQ(read->senderMac, OTHER);
        EXPECT_EQ(read->senderAddress, Ipv4(10, 0, 0, 5));
        EXPECT_EQ(read->targetMac, OWN);
        EXPECT_EQ(read->targetAddress, Ipv4(10, 0, 0, 1));
    }
}

TEST(ArpPacketTest, RefusesWhatIsNotArpOfIpv4OverEthernet) {
    const auto good = ArpBytes(ArpProbe(OWN, Ipv4(10, 0, 0, 5)));
    struct Row {
        const char* name;
        std::size_t at;  // the byte changed, or the length cut to when `value` < 0
        int value;
    };
    // Bytes 0 and 1 hold the hardware type, 2 and 3 the protocol, 4 and 5 the two address lengths.
    // Changing byte 2 to 0x86 turns 0x0800 into 0x8600, which is no longer IPv4. Each row spoils
    // one thing, so no other check can hide a missing one.
    const Row rows[] = {
        {"one byte short", 27, -1},
        {"another hardware type", 1, 6},
        {"another protocol (IPv6)", 2, 0x86},
        {"a hardware address of another length", 4, 8},
        {"a protocol address of another length", 5, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> bytes(good.begin(), good.end());
        if (row.value < 0) {
            bytes.resize(row.at);
        } else {
            bytes[row.at] = static_cast<std::uint8_t>(row.value);
        }
        EXPECT_FALSE(ParseArp(bytes).has_value());
    }
}

// A sender address other than zero is the one claimed. With a zero sender only a request counts,
// and then for its target, since that is what a probe looks like; a reply from zero claims
// nothing. Packets sent from one of the computer's own hardware addresses are passed over first,
// or its own probes would make the address look taken.
TEST(ArpPacketTest, ClaimedAddressIsTheSendersOrThatOfAnotherHostsProbe) {
    constexpr Ipv4Address PROBED = Ipv4(10, 0, 0, 5);
    struct Row {
        const char* name;
        ArpPacket heard;
        std::optional<Ipv4Address> claimed;
    };
    const Row rows[] = {
        {"a holder's reply to the probe", {ARP_REPLY, OTHER, PROBED, OWN, 0}, PROBED},
        {"a holder asking for another host",
         {ARP_REQUEST, OTHER, PROBED, {}, Ipv4(10, 0, 0, 9)},
         PROBED},
        {"another host probing for the address", ArpProbe(OTHER, PROBED), PROBED},
        {"this interface's own probe", ArpProbe(OWN, PROBED), std::nullopt},
        {"this interface's own request",
         {ARP_REQUEST, OWN, PROBED, {}, Ipv4(10, 0, 0, 9)},
         std::nullopt},
        {"the probe of another interface of this computer on the same link",
         ArpProbe(SIBLING, PROBED), std::nullopt},
        {"a reply from no address", {ARP_REPLY, OTHER, 0, OWN, PROBED}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both own addresses are handed over; with OWN alone, the row of the sibling's probe would
        // report PROBED as in use.
        EXPECT_EQ(ClaimedAddress(row.heard, std::array{OWN, SIBLING}), row.claimed);
    }
}

}  // namespace
}  // namespace quernet::test
