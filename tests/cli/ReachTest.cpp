// Whether this computer reaches a unit, told by the kernel's route alone, and what makes a unit
// reachable: an address of its subnet that nobody holds, or a route to the unit alone.

#include <cerrno>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "FakeLink.h"
#include "FakeSockets.h"
#include "UnitReach.h"

namespace quernet::test {
namespace {

using cli::Reach;

// Runs the reach verdict and its advice against a FakeLink whose routes, address holders and
// errors a test can set, and whose log shows what was asked. ReachOfAddress turns the route to
// UNIT_IP into a ReachAt, AdviseReach turns that into a reason and perhaps a command, and
// WriteReachAdvice prints both. Picking free addresses, probing them and composing the commands
// have tests of their own. LAN and COMPUTER together decide which address the advice can offer, so
// a change to either can shift the expected commands.
const Ipv4Address UNIT_IP = Ipv4(192, 168, 7, 20);
const Ipv4Address NETMASK_24 = Ipv4(255, 255, 255, 0);
const MacAddress HOST_MAC{{0x02, 0x00, 0x0a, 0x00, 0x00, 0x4d}};

cli::FoundUnit Unit(const std::string& id, const std::string& ip, const std::string& gateway) {
    return {id + " 0 " + ip + " 255.255.255.0 " + gateway + " Name 1", "eth0", Ipv4(10, 0, 0, 1),
            Ipv4(10, 0, 0, 50)};
}

const std::vector<cli::FoundUnit> LAN{
    Unit("00A0B0", "192.168.7.20", "192.168.7.254"),  // its gateway is taken, as a host's
    Unit("0A1B2C", "192.168.7.253", "0.0.0.0"),
    Unit("5E6F70", "10.0.0.12", "0.0.0.0"),
};
const std::vector<LocalInterface> COMPUTER{{"eth0", Ipv4(10, 0, 0, 1)},
                                           {"eth1", Ipv4(192, 168, 7, 252)}};

// A route without a gateway is on the link: the destination is reached directly through the
// interface.
Route Via(const char* interface, std::optional<Ipv4Address> gateway = std::nullopt,
          Route::Kind kind = Route::Kind::Unicast) {
    Route route;
    route.kind = kind;
    route.interfaceName = interface;
    route.gateway = gateway;
    return route;
}

struct ReachCase {
    const char* name;
    std::optional<Route> route;  // none: the kernel has none
    // An errno for the fake's route query, 0 for none. EMFILE makes the verdict Unknown even
    // though that row also sets a direct route.
    int queryError = 0;
    Reach reach;
    std::string make;  // the fix's command; empty when none
    std::string why;   // a part of why it cannot be reached
};

class ReachRules : public testing::TestWithParam<ReachCase> {};

TEST_P(ReachRules, FromTheRouteAlone) {
    const ReachCase& c = GetParam();
    FakeLink link;
    if (c.route) {
        link.routes[UNIT_IP] = *c.route;
    }
    link.routeQueryError = c.queryError;
    const cli::ReachAt at = cli::ReachOfAddress(&link, LAN[0], UNIT_IP);
    EXPECT_EQ(at.reach, c.reach) << cli::ReachWord(at.reach);
    ASSERT_FALSE(link.log.empty());
    EXPECT_TRUE(link.log.front().starts_with("route 192.168.7.20 from 10.0.0.1:"))
        << link.log.front();
    if (c.reach == Reach::Direct) {
        return;
    }
    const cli::ReachAdvice advice =
        cli::AdviseReach(&link, at, UNIT_IP, NETMASK_24, LAN[0], LAN, COMPUTER);
    // No fix counts as an empty command, which is how the Local and Unknown rows say that nothing
    // is to be offered.
    EXPECT_EQ(advice.fix ? advice.fix->make : "", c.make);
    EXPECT_NE(advice.why.find(c.why), std::string::npos) << advice.why;
    if (!c.make.empty()) {
        EXPECT_FALSE(advice.how.empty());
    }
}

// The kind of fix follows from the route. On the link of eth1, the subnet already belongs to that
// interface, so a /32 route moves this one unit to eth0. With a gateway, or with no route at all,
// eth0 gets an address in the subnet instead. COMPUTER has eth1 in that subnet in every row, so
// its list alone does not decide this.
INSTANTIATE_TEST_SUITE_P(
    Routes, ReachRules,
    testing::Values(
        ReachCase{"OnTheLinkOfItsInterfaceIsDirect", Via("eth0"), 0, Reach::Direct, "", ""},
        ReachCase{"ThroughAGatewayOnItsInterface", Via("eth0", Ipv4(10, 0, 0, 254)), 0,
                  Reach::Gateway, "sudo ip address add 192.168.7.251/24 dev eth0",
                  "through the gateway 10.0.0.254"},
        ReachCase{"SubnetOnAnotherInterfaceGetsARouteToTheUnitAlone", Via("eth1"), 0,
                  Reach::OtherInterface, "sudo ip route add 192.168.7.20/32 dev eth0",
                  "leaves by eth1, but the unit answered on eth0"},
        ReachCase{"DefaultRouteElsewhereGetsAnAddress", Via("wlan0", Ipv4(192, 168, 1, 1)), 0,
                  Reach::OtherInterface, "sudo ip address add 192.168.7.251/24 dev eth0",
                  "leaves by wlan0 through the gateway 192.168.1.1"},
        ReachCase{"NoRouteGetsAnAddress", std::nullopt, 0, Reach::None,
                  "sudo ip address add 192.168.7.251/24 dev eth0", "has no route to 192.168.7.20"},
        ReachCase{"AnAddressOfThisComputerHasNoFix", Via("lo", std::nullopt, Route::Kind::Local), 0,
                  Reach::None, "", "an address of this computer"},
        ReachCase{"KernelNotAskedIsUnknown", Via("eth0"), EMFILE, Reach::Unknown, "",
                  "could not be asked"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwnAddress, HighestFirstAndNoneTaken) {
    const std::unordered_set<Ipv4Address> taken{Ipv4(192, 168, 7, 254), Ipv4(192, 168, 7, 252),
                                                Ipv4(10, 0, 0, 1)};
    EXPECT_EQ(cli::OwnAddressCandidates(UNIT_IP, NETMASK_24, taken, 3),
              (std::vector<Ipv4Address>{Ipv4(192, 168, 7, 253), Ipv4(192, 168, 7, 251),
                                        Ipv4(192, 168, 7, 250)}));
}

struct SparelessCase {
    const char* name;
    Ipv4Address netmask;
    std::unordered_set<Ipv4Address> taken;
};

class SparelessSubnet : public testing::TestWithParam<SparelessCase> {};

// Up to eight are asked for, so an empty answer comes from the subnet and not from the limit.
TEST_P(SparelessSubnet, HasNoCandidate) {
    EXPECT_TRUE(
        cli::OwnAddressCandidates(UNIT_IP, GetParam().netmask, GetParam().taken, 8).empty());
}

// A /32 and a /31 have no host address to spare, and a mask with a gap describes no range. In the
// /30, .20 is the network address and .23 the broadcast address, so .21 and .22 are the only
// hosts, and both are taken.
INSTANTIATE_TEST_SUITE_P(
    Netmasks, SparelessSubnet,
    testing::Values(SparelessCase{"HostRoute", Ipv4(255, 255, 255, 255), {}},
                    SparelessCase{"PointToPoint", Ipv4(255, 255, 255, 254), {}},
                    SparelessCase{"NotContiguous", Ipv4(255, 0, 255, 0), {}},
                    SparelessCase{"EveryHostTaken",
                                  Ipv4(255, 255, 255, 252),
                                  {Ipv4(192, 168, 7, 21), Ipv4(192, 168, 7, 22)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwnAddress, ProbedOnceAndTheFirstNobodyAnswersForIsChosen) {
    FakeLink link;
    link.holders[{"eth0", Ipv4(192, 168, 7, 254)}] = HOST_MAC;
    const std::vector<Ipv4Address> candidates{Ipv4(192, 168, 7, 254), Ipv4(192, 168, 7, 253)};
    const cli::OwnAddressChoice choice = cli::ChooseOwnAddress(candidates, "eth0", &link);
    EXPECT_EQ(choice.address, Ipv4(192, 168, 7, 253));
    EXPECT_TRUE(choice.probed);
    // A single log entry with both candidates: they share one probe and its 1000 ms, rather than
    // waiting that long for each.
    EXPECT_EQ(link.log, std::vector<std::string>{
                            "probe eth0 192.168.7.254, eth0 192.168.7.253 within 1000ms"});
}

TEST(OwnAddress, WithoutTheRightToProbeTheFirstIsChosenUnprobed) {
    FakeLink link;
    link.probesPermitted = false;
    // A host does hold .254, but without a probe that stays unknown, so the first candidate is
    // still chosen. The false in probed lets the advice say so.
    link.holders[{"eth0", Ipv4(192, 168, 7, 254)}] = HOST_MAC;
    const std::vector<Ipv4Address> candidates{Ipv4(192, 168, 7, 254), Ipv4(192, 168, 7, 253)};
    const cli::OwnAddressChoice choice = cli::ChooseOwnAddress(candidates, "eth0", &link);
    EXPECT_EQ(choice.address, Ipv4(192, 168, 7, 254));
    EXPECT_FALSE(choice.probed);
}

TEST(OwnAddress, NoneWhenAHostAnswersForEveryCandidate) {
    FakeLink link;
    link.holders[{"eth0", Ipv4(192, 168, 7, 254)}] = HOST_MAC;
    const std::vector<Ipv4Address> candidates{Ipv4(192, 168, 7, 254)};
    EXPECT_FALSE(cli::ChooseOwnAddress(candidates, "eth0", &link).address);
}

struct FixCase {
    const char* name;
    std::string interface;
    std::string make;
    std::string undo;
};

class FixCommands : public testing::TestWithParam<FixCase> {};

// The commands are meant for a shell, so the interface name must not be able to add to them.
// Quoted, br$(x) stays a plain word instead of running x. A name with a control byte gives a line
// that starts with #, which a shell ignores, and no undo.
TEST_P(FixCommands, NameTheInterfaceAsOneShellWord) {
    const cli::ReachFix fix = cli::AddressFix(Ipv4(192, 168, 7, 254), 24, GetParam().interface);
    EXPECT_EQ(fix.make, GetParam().make);
    EXPECT_EQ(fix.undo, GetParam().undo);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FixCommands,
    testing::Values(FixCase{"Plain", "eth0", "sudo ip address add 192.168.7.254/24 dev eth0",
                            "sudo ip address del 192.168.7.254/24 dev eth0"},
                    FixCase{"Quoted", "br$(x)", "sudo ip address add 192.168.7.254/24 dev 'br$(x)'",
                            "sudo ip address del 192.168.7.254/24 dev 'br$(x)'"},
                    FixCase{"NotPrintable", "eth\x1b[2J",
                            "# not printed: the interface name eth\\x1B[2J cannot be written "
                            "safely in a command; give the interface an address in the unit's "
                            "subnet by hand",
                            ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the whole text. No route is set, which gives the reason, and the refused probe adds the
// remark in brackets. The sentences carry the caller's prefix while the command lines do not, so
// those can be pasted as they stand; the undo is behind a # and does not run with them.
TEST(ReachAdviceText, SaysWhyThenTheCommandAndItsUndo) {
    FakeLink link;
    link.probesPermitted = false;
    const cli::ReachAt at = cli::ReachOfAddress(&link, LAN[0], UNIT_IP);
    std::ostringstream out;
    cli::WriteReachAdvice(out, "quernet-cli: open: ", "00A0B0 at 192.168.7.20",
                          cli::AdviseReach(&link, at, UNIT_IP, NETMASK_24, LAN[0], LAN, COMPUTER));
    EXPECT_EQ(out.str(),
              "quernet-cli: open: 00A0B0 at 192.168.7.20 cannot be reached: this computer has no "
              "route to 192.168.7.20 (Network is unreachable): it has no address in the unit's "
              "subnet on eth0\n"
              "quernet-cli: open: to reach it, give this computer an address in its subnet that "
              "no unit reports (the link was not probed for hosts that hold it: as root it is), "
              "changing nothing else:\n"
              "  sudo ip address add 192.168.7.251/24 dev eth0\n"
              "  # to take it away again: sudo ip address del 192.168.7.251/24 dev eth0\n");
}

}  // namespace
}  // namespace quernet::test
