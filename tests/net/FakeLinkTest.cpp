// The scripted link: what it answers for each script, and the record it keeps, alone and in the
// log of a FakeSockets.

#include "FakeLink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "FakeSockets.h"

namespace quernet::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The one hardware address scripted here. It must come back in the InUse answer, while the other
// answers carry an empty one.
const MacAddress HOLDER{{0x02, 0x00, 0x00, 0x00, 0x00, 0x20}};

// Scripts are keyed by destination alone; the source address passed to RouteTo shows up only in
// the log line. An unscripted destination gives NoRoute with ENETUNREACH, which is a different
// outcome from a lookup that itself fails.
TEST(FakeLinkTest, RoutesAreScriptedByDestinationAndOthersHaveNone) {
    FakeLink link;
    link.routes[Ipv4(10, 0, 0, 20)] = Route{Route::Kind::Unicast, 2, "eth0", {}, Ipv4(10, 0, 0, 1)};
    link.routes[Ipv4(10, 9, 0, 1)] = Route{Route::Kind::Unicast, 3, "", Ipv4(10, 0, 0, 254), {}};

    const RouteLookup direct = link.RouteTo(Ipv4(10, 0, 0, 20), Ipv4(10, 0, 0, 1));
    EXPECT_EQ(direct.outcome, RouteOutcome::Found);
    EXPECT_EQ(direct.route.interfaceName, "eth0");
    EXPECT_EQ(link.RouteTo(Ipv4(10, 9, 0, 1), 0).route.gateway, Ipv4(10, 0, 0, 254));
    const RouteLookup none = link.RouteTo(Ipv4(192, 168, 7, 20), Ipv4(10, 0, 0, 1));
    EXPECT_EQ(none.outcome, RouteOutcome::NoRoute);
    EXPECT_EQ(none.error, ENETUNREACH);
    link.routeQueryError = EMFILE;
    const RouteLookup failed = link.RouteTo(Ipv4(10, 0, 0, 20), Ipv4(10, 0, 0, 1));
    EXPECT_EQ(failed.outcome, RouteOutcome::QueryFailed);
    EXPECT_EQ(failed.error, EMFILE);

    // One line per lookup in call order, failed ones included. The numbers are Linux errno values,
    // 101 for ENETUNREACH and 24 for EMFILE, so these strings are tied to that platform.
    EXPECT_THAT(link.log, ElementsAre("route 10.0.0.20 from 10.0.0.1: dev eth0",
                                      "route 10.9.0.1 from 0.0.0.0: dev if3 via 10.0.0.254",
                                      "route 192.168.7.20 from 10.0.0.1: none 101",
                                      "route 10.0.0.20 from 10.0.0.1: failed 24"));
}

TEST(FakeLinkTest, ProbesAnswerPerTargetInOrderFromTheScript) {
    FakeLink link;
    link.holders[{"eth0", Ipv4(10, 0, 0, 50)}] = HOLDER;
    link.unprobed["tun0"] = ProbeAnswer{ProbeOutcome::NoArp, {}, 0};
    link.unprobed["eth1"] = ProbeAnswer{ProbeOutcome::Failed, {}, ENETDOWN};
    const std::vector<ProbeTarget> targets{{"eth0", Ipv4(10, 0, 0, 51)},
                                           {"eth0", Ipv4(10, 0, 0, 50)},
                                           {"eth9", Ipv4(10, 0, 0, 50)},
                                           {"tun0", Ipv4(10, 8, 0, 2)},
                                           {"eth1", Ipv4(10, 0, 1, 5)}};

    const ProbeReport report = link.ProbeAddresses(targets, ADDRESS_PROBE_WAIT);

    EXPECT_EQ(report.probing, Probing::Done);
    EXPECT_THAT(report.answers, ElementsAre(ProbeAnswer{ProbeOutcome::Free, {}, 0},
                                            ProbeAnswer{ProbeOutcome::InUse, HOLDER, 0},
                                            ProbeAnswer{ProbeOutcome::Free, {}, 0},
                                            ProbeAnswer{ProbeOutcome::NoArp, {}, 0},
                                            ProbeAnswer{ProbeOutcome::Failed, {}, ENETDOWN}));
    // The record takes in every target of the call, also those on tun0 and eth1 whose scripted
    // answers are NoArp and Failed.
    EXPECT_EQ(link.probed, targets);
    EXPECT_THAT(link.log, ElementsAre("probe eth0 10.0.0.51, eth0 10.0.0.50, eth9 10.0.0.50, tun0 "
                                      "10.8.0.2, eth1 10.0.1.5 within 1000ms"));
}

// Refusal concerns the whole call, not single targets: the answers stay empty instead of matching
// the targets one to one, so a caller has to look at probing before indexing them. The attempt is
// still logged, with its wait and a "not permitted" ending.
TEST(FakeLinkTest, ProbesNotPermittedAnswerNothingAndProbeNothing) {
    FakeLink link;
    link.probesPermitted = false;
    const std::vector<ProbeTarget> targets{{"eth0", Ipv4(10, 0, 0, 51)}};

    const ProbeReport report = link.ProbeAddresses(targets, 500ms);

    EXPECT_EQ(report.probing, Probing::NotPermitted);
    EXPECT_THAT(report.answers, IsEmpty());
    EXPECT_THAT(link.probed, IsEmpty());
    EXPECT_THAT(link.log, ElementsAre("probe eth0 10.0.0.51 within 500ms: not permitted"));
}

TEST(FakeLinkTest, ConnectionsEndAsScriptedAndOthersTimeOut) {
    FakeLink link;
    link.ports[{Ipv4(10, 0, 0, 20), 80}] = TcpAttempt{TcpOutcome::Connected, 0};
    link.ports[{Ipv4(10, 0, 0, 21), 80}] = TcpAttempt{TcpOutcome::Refused, ECONNREFUSED};
    link.ports[{Ipv4(10, 0, 0, 22), 80}] = TcpAttempt{TcpOutcome::Failed, EHOSTUNREACH};

    EXPECT_EQ(link.ConnectTcp(Ipv4(10, 0, 0, 20), 80, 2s).outcome, TcpOutcome::Connected);
    EXPECT_EQ(link.ConnectTcp(Ipv4(10, 0, 0, 21), 80, 2s).outcome, TcpOutcome::Refused);
    EXPECT_EQ(link.ConnectTcp(Ipv4(10, 0, 0, 22), 80, 2s).error, EHOSTUNREACH);
    EXPECT_EQ(link.ConnectTcp(Ipv4(10, 0, 0, 20), 8080, 2s),
              (TcpAttempt{TcpOutcome::TimedOut, ETIMEDOUT}));

    EXPECT_THAT(link.log, ElementsAre("connect 10.0.0.20:80 within 2000ms: connected",
                                      "connect 10.0.0.21:80 within 2000ms: refused",
                                      "connect 10.0.0.22:80 within 2000ms: failed 113",
                                      "connect 10.0.0.20:8080 within 2000ms: timed out"));
}

TEST(FakeLinkTest, SharesTheLogOfFakeSocketsSoTheirOrderShows) {
    FakeSockets sockets;
    // The link writes into the log owned by sockets, so sockets must be declared first in order to
    // outlive it.
    FakeLink link(sockets.log);
    const std::vector<ProbeTarget> targets{{"eth0", Ipv4(10, 0, 0, 51)}};

    static_cast<void>(link.ProbeAddresses(targets, 1s));
    const SocketHandle s = sockets.Socket();
    sockets.Close(s);
    static_cast<void>(link.RouteTo(Ipv4(10, 0, 0, 51), Ipv4(10, 0, 0, 1)));

    EXPECT_THAT(sockets.log, ElementsAre("probe eth0 10.0.0.51 within 1000ms", "socket 3",
                                         "close 3", "route 10.0.0.51 from 10.0.0.1: none 101"));
    // Comparing addresses shows that it is one log object, not two with equal contents.
    EXPECT_EQ(&link.log, &sockets.log);
}

}  // namespace
}  // namespace quernet::test
