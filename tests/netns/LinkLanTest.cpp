// The link on the computer of a simulated LAN (tools/netlab/netlab --typical with an extra
// address on a unit host): what the address-in-use and reach checks of quernet-cli will see.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "FakeSockets.h"
#include "NetnsGuard.h"
#include "PosixLink.h"

namespace quernet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

class LinkLanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The computer's ports and a host's extra address are there only in netlab's root mode.
        const char* mode = std::getenv("NETLAB_MODE");
        if (!InPrivateNetworkNamespace() || mode == nullptr || std::string_view(mode) != "root") {
            GTEST_SKIP() << "needs the computer of a simulated LAN in root mode: run under "
                            "tools/netlab/netlab";
        }
    }

    PosixLink link;
};

// netlab --typical --host-address 10.0.0.77/24@h2: host 2 is the unit 3C4D5E at 10.0.0.57.
TEST_F(LinkLanTest, HostOnTheLinkAnswersForEachOfItsAddressesWithOneHardwareAddress) {
    const std::vector<ProbeTarget> targets{
        {"eth0", Ipv4(10, 0, 0, 77)}, {"eth0", Ipv4(10, 0, 0, 57)}, {"eth0", Ipv4(10, 0, 0, 78)}};

    const ProbeReport report = link.ProbeAddresses(targets, ADDRESS_PROBE_WAIT);

    ASSERT_EQ(report.probing, Probing::Done);
    ASSERT_THAT(report.answers, ElementsAre(Field(&ProbeAnswer::outcome, ProbeOutcome::InUse),
                                            Field(&ProbeAnswer::outcome, ProbeOutcome::InUse),
                                            Field(&ProbeAnswer::outcome, ProbeOutcome::Free)));
    EXPECT_EQ(report.answers[0].holder, report.answers[1].holder);
    EXPECT_NE(report.answers[0].holder, MacAddress{});
}

TEST_F(LinkLanTest, UnitsInTheComputersSubnetAreOnTheLinkAndTheForeignOneHasNoRoute) {
    const RouteLookup lab = link.RouteTo(Ipv4(10, 0, 0, 10), Ipv4(10, 0, 0, 1));
    const RouteLookup workshop = link.RouteTo(Ipv4(192, 168, 7, 20), Ipv4(10, 0, 0, 1));

    ASSERT_EQ(lab.outcome, RouteOutcome::Found);
    EXPECT_EQ(lab.route.interfaceName, "eth0");
    EXPECT_EQ(lab.route.gateway, std::nullopt);
    EXPECT_EQ(workshop.outcome, RouteOutcome::NoRoute);
    EXPECT_EQ(workshop.error, ENETUNREACH);
}

}  // namespace
}  // namespace quernet::test
