// The command line's address rules for a new fixed configuration, one row per rule; the window's
// rules of "Send" stay as they are.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AddressEntry.h"
#include "AddressRules.h"
#include "DottedAddress.h"

namespace quernet::test {
namespace {

using Rules = std::vector<AddressRule>;

// One fixed configuration and the rules it breaks; an empty list means that every rule holds.
struct RuleCase {
    const char* name;
    const char* ip;
    const char* netmask;
    const char* gateway;
    bool secondInterface;
    // Compared as a vector, so the order counts as well as the content: rows that break several
    // rules must list them in the order in which they are reported.
    Rules broken;
    bool windowSends = false;  // the window's "Send" takes these addresses as they are
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressRulesTest : public testing::TestWithParam<RuleCase> {};

TEST_P(AddressRulesTest, NamesEveryRuleBroken) {
    const RuleCase& c = GetParam();
    // The parsed addresses are dereferenced without a check, so each row must hold addresses that
    // ParseUnitAddress can read. Malformed text belongs in the tests of the parser.
    const FixedSetting setting{*ParseUnitAddress(c.ip), *ParseUnitAddress(c.netmask),
                               *ParseUnitAddress(c.gateway), c.secondInterface};
    EXPECT_EQ(BrokenAddressRules(setting), c.broken);
    if (c.windowSends) {
        NewAddresses texts;
        EXPECT_EQ(ReadNewAddresses(ParseAddressEntry(c.ip), ParseAddressEntry(c.netmask),
                                   ParseAddressEntry(c.gateway), texts),
                  WrongEntry::None);
        // The comparison works only for an IP address written without leading zeros, as those are
        // dropped when the text is rebuilt.
        EXPECT_EQ(texts.ip, c.ip);
    }
}

// Names for the secondInterface flag, so that the rows below do not carry a bare true or false.
constexpr bool FIRST = false;
constexpr bool SECOND = true;
const char* const MASK = "255.255.255.0";

INSTANTIATE_TEST_SUITE_P(
    Settings, AddressRulesTest,
    testing::Values(
        RuleCase{"EveryRuleHolds", "10.0.0.99", MASK, "10.0.0.254", FIRST, {}},
        RuleCase{"NoGatewayHolds", "10.0.0.99", MASK, "0.0.0.0", FIRST, {}},
        RuleCase{"NetmaskNotContiguous",
                 "10.0.0.99",
                 "255.0.255.0",
                 "0.0.0.0",
                 FIRST,
                 {AddressRule::NetmaskContiguous}},
        RuleCase{
            "NetmaskZero", "10.0.0.99", "0.0.0.0", "0.0.0.0", FIRST, {AddressRule::NetmaskNotZero}},
        RuleCase{"NetmaskAllOnes",
                 "10.0.0.99",
                 "255.255.255.255",
                 "0.0.0.0",
                 FIRST,
                 {AddressRule::NetmaskNotAllOnes}},
        RuleCase{"IpInZeroNetwork",
                 "0.0.0.5",
                 "255.0.0.0",
                 "0.0.0.0",
                 FIRST,
                 {AddressRule::IpNotZeroNetwork}},
        RuleCase{
            "IpLoopback", "127.0.0.5", "255.0.0.0", "0.0.0.0", FIRST, {AddressRule::IpNotLoopback}},
        RuleCase{"IpMulticast", "224.0.0.5", MASK, "0.0.0.0", FIRST, {AddressRule::IpNotMulticast}},
        RuleCase{"IpNetworkAddress",
                 "10.0.0.0",
                 MASK,
                 "10.0.0.254",
                 FIRST,
                 {AddressRule::IpNotNetworkAddress}},
        RuleCase{"IpBroadcastAddress",
                 "10.0.0.255",
                 MASK,
                 "10.0.0.254",
                 FIRST,
                 {AddressRule::IpNotBroadcastAddress}},
        RuleCase{"PointToPointSubnetHasNeitherNetworkNorBroadcast",
                 "10.0.0.4",
                 "255.255.255.254",
                 "10.0.0.5",
                 FIRST,
                 {}},
        RuleCase{"GatewayOutsideTheSubnet",
                 "10.0.0.99",
                 MASK,
                 "10.0.1.254",
                 FIRST,
                 {AddressRule::GatewayInSubnet}},
        RuleCase{
            "GatewayIsTheIp", "10.0.0.99", MASK, "10.0.0.99", FIRST, {AddressRule::GatewayNotIp}},
        RuleCase{"GatewayOnASecondInterface",
                 "10.0.1.99",
                 MASK,
                 "10.0.0.254",
                 SECOND,
                 {AddressRule::NoGatewayOnSecondInterface}},
        RuleCase{"WindowRulesUnchanged",
                 "0.0.0.0",
                 "255.255.255.1",
                 "255.255.255.255",
                 FIRST,
                 {AddressRule::NetmaskContiguous, AddressRule::IpNotZeroNetwork},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
