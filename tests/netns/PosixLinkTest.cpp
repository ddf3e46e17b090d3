// The link on the kernel, with real sockets in namespaces the tests make: routes as the kernel
// has them, ARP probes answered (or not) across a veth pair, TCP connections that succeed, are
// refused, time out or fail, and a page read over HTTP. Everything sent stays on the test's own
// veth pairs.

#include "PosixLink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <linux/capability.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ArpPacket.h"
#include "FakeSockets.h"
#include "HttpGet.h"
#include "OwnedFd.h"
#include "PosixCalls.h"
#include "TestNetns.h"

namespace quernet::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// These must agree with the addresses PosixLinkTest::SetUp gives the pair. An Ipv4Address is a
// number in host byte order, so it can be added to, and it needs htonl on its way into a sockaddr.
constexpr Ipv4Address HERE = Ipv4(10, 78, 0, 1);
constexpr Ipv4Address THERE = Ipv4(10, 78, 0, 2);

/// The hardware address of interface `name` in the calling thread's namespace.
std::optional<MacAddress> HardwareAddress(const std::string& name) {
    // getifaddrs lists an interface once per address. The hardware address is in the entry of
    // family AF_PACKET, so an interface that also has an IPv4 address appears more than once under
    // the same name.
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        return std::nullopt;
    }
    // Owns the list from here on, so both the return inside the loop and the one after it free it.
    // The loop itself walks the raw pointer.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> entries(raw, &freeifaddrs);
    for (const ifaddrs* entry = raw; entry != nullptr; entry = entry->ifa_next) {
        // An entry may have no address at all, so the null check has to come before the family is
        // read.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET &&
            name == entry->ifa_name) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            MacAddress mac;
            // sll_addr has room for longer addresses than Ethernet's; the size of MacAddress
            // decides how much is taken.
            std::copy_n(link->sll_addr, mac.octets.size(), mac.octets.begin());
            return mac;
        }
    }
    return std::nullopt;
}

/// A TCP socket listening on `address`:`port` of the calling thread's namespace, or -1.
OwnedFd Listener(Ipv4Address address, std::uint16_t port) {
    OwnedFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    const int on = 1;
    // The calls run in this order and the first failure ends the chain. SO_REUSEADDR has to be set
    // before bind to have an effect on it.
    if (!fd.IsOpen() || setsockopt(fd.Fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd.Fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        listen(fd.Fd(), 8) != 0) {
        return OwnedFd();
    }
    return fd;
}

/// Accepts one connection on `listener` (within a bound), reads its request up to the blank
/// line, answers `response` and closes it. Returns the request.
std::string ServeOnce(int listener, const std::string& response) {
    // The bound keeps a client that failed to connect from hanging the test, which waits for this
    // function's result. The text returned instead of a request then fails the caller's checks.
    pollfd ready{listener, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) {
        return "no connection came";
    }
    const OwnedFd connection(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    std::string request;
    char buffer[512];
    // The request may arrive in pieces, so the whole text so far is searched, not just the newest
    // piece: a blank line split as "\r\n" and "\r\n" over two reads is still found.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{connection.Fd(), POLLIN, 0};
        // A timeout and a failed read both give -1 and a connection closed by the client gives 0.
        // Each of them ends the request as cut short.
        const ssize_t got =
            poll(&readable, 1, 10000) == 1 ? recv(connection.Fd(), buffer, sizeof buffer, 0) : -1;
        if (got <= 0) {
            return request + " (cut short)";
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // The client may stop reading at its limit and close early. MSG_NOSIGNAL turns that into an
    // error of send, where a SIGPIPE would end the whole test program; the error is dropped
    // because the test judges what the client got.
    static_cast<void>(send(connection.Fd(), response.data(), response.size(), MSG_NOSIGNAL));
    return request;
}

/// Link tests on one veth pair: `here` (10.78.0.1) in the test's namespace, `there`
/// (10.78.0.2) in the peer's.
class PosixLinkTest : public ::testing::Test {
  protected:
    // Prepare runs only once the pair exists, so overrides may use `peer` without a check. When a
    // fatal failure or a skip happens in SetUp, gtest does not run the test body.
    void SetUp() override {
        QUERNET_SKIP_UNLESS_PRIVATE_NETNS();
        peer = PeerNetns::Create("la", "10.78.0.1/24", "lb", "10.78.0.2/24");
        ASSERT_NE(peer, nullptr) << "could not build the veth pair";
        Prepare();
    }

    /// What a kind of test adds to the pair.
    virtual void Prepare() {}

    PosixLink link;
    std::unique_ptr<PeerNetns> peer;
};

// Routes.

class PosixLinkRouteTest : public PosixLinkTest {
  protected:
    // The links come first: the kernel accepts a gateway only if it can reach it directly, here
    // over la, and a route out of lc needs lc to exist. The last two routes name no interface, so
    // removing the links would leave them behind.
    void Prepare() override {
        second = PeerNetns::Create("lc", "10.79.0.1/24", "ld", "10.79.0.2/24");
        ASSERT_NE(second, nullptr) << "could not build the second veth pair";
        ASSERT_TRUE(Ip({"route", "add", "192.168.50.0/24", "via", "10.78.0.2"}));
        ASSERT_TRUE(Ip({"route", "add", "192.168.60.0/24", "dev", "lc"}));
        ASSERT_TRUE(Ip({"route", "add", "unreachable", "172.30.0.0/16"}));
        ASSERT_TRUE(Ip({"route", "add", "blackhole", "172.29.0.0/16"}));
    }

    // The other routes go with their links.
    void TearDown() override {
        // gtest calls TearDown even when Prepare stopped halfway. A route may then be missing, so
        // the results are not checked.
        Ip({"route", "del", "unreachable", "172.30.0.0/16"});
        Ip({"route", "del", "blackhole", "172.29.0.0/16"});
    }

    std::unique_ptr<PeerNetns> second;
};

// Each row is one question to RouteTo. A lookup that finds a route is compared in full, including
// the interface's index, while one that fails is compared by outcome and error number alone.
TEST_F(PosixLinkRouteTest, AnswersAsTheKernelRoutesFromTheGivenSource) {
    struct Row {
        const char* name;
        Ipv4Address destination;
        // 0 leaves the choice of source to the kernel.
        Ipv4Address source;
        RouteOutcome outcome;
        int error;
        Route::Kind kind;
        const char* interface;
        std::optional<Ipv4Address> gateway;
    };
    using Kind = Route::Kind;
    // The three kinds of missing route differ in their error number: ENETUNREACH where nothing
    // matches, EHOSTUNREACH for an unreachable route and EINVAL for a blackhole. A source this
    // computer does not have also ends as NoRoute.
    const Row rows[] = {
        {"a host on the link leaves by its veth without a gateway", THERE, HERE,
         RouteOutcome::Found, 0, Kind::Unicast, "la", std::nullopt},
        {"a foreign subnet routed through a gateway", Ipv4(192, 168, 50, 7), HERE,
         RouteOutcome::Found, 0, Kind::Unicast, "la", THERE},
        {"a subnet routed out of another interface", Ipv4(192, 168, 60, 5), HERE,
         RouteOutcome::Found, 0, Kind::Unicast, "lc", std::nullopt},
        {"the subnet's broadcast address", Ipv4(10, 78, 0, 255), HERE, RouteOutcome::Found, 0,
         Kind::Broadcast, "la", std::nullopt},
        {"an address of this computer", Ipv4(10, 79, 0, 1), HERE, RouteOutcome::Found, 0,
         Kind::Local, "lo", std::nullopt},
        {"the kernel chooses the source", THERE, 0, RouteOutcome::Found, 0, Kind::Unicast, "la",
         std::nullopt},
        {"no route at all", Ipv4(172, 31, 9, 9), HERE, RouteOutcome::NoRoute, ENETUNREACH,
         Kind::Unicast, "", std::nullopt},
        {"an unreachable route", Ipv4(172, 30, 1, 1), HERE, RouteOutcome::NoRoute, EHOSTUNREACH,
         Kind::Unicast, "", std::nullopt},
        {"a blackhole route", Ipv4(172, 29, 1, 1), HERE, RouteOutcome::NoRoute, EINVAL,
         Kind::Unicast, "", std::nullopt},
        {"a source that is not this computer's", THERE, Ipv4(10, 78, 0, 99), RouteOutcome::NoRoute,
         ENETUNREACH, Kind::Unicast, "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RouteLookup lookup = link.RouteTo(row.destination, row.source);
        EXPECT_EQ(lookup.outcome, row.outcome);
        EXPECT_EQ(lookup.error, row.error) << std::strerror(lookup.error);
        // Kind, interface and gateway in the rows without a route are fillers, since there is no
        // route to compare them with.
        if (row.outcome != RouteOutcome::Found) {
            continue;
        }
        const Route& route = lookup.route;
        EXPECT_EQ(route.kind, row.kind);
        EXPECT_EQ(route.interfaceName, row.interface);
        // The kernel numbers interfaces as they are made, so the index cannot be written in the
        // table; it is looked up by the expected name.
        const auto index = posix::InterfaceIndex(row.interface);
        ASSERT_TRUE(index);
        EXPECT_EQ(route.interfaceIndex, index.Value());
        EXPECT_EQ(route.gateway, row.gateway);
        // A given source comes back unchanged, even for the route out of lc, whose own address is
        // 10.79.0.1. With source 0 the kernel picks la's address for THERE, which is HERE.
        if (row.kind == Kind::Unicast) {
            EXPECT_EQ(route.preferredSource, row.source != 0 ? row.source : HERE);
        }
    }
}

// Address-in-use probes.

/// Drops the right to send raw frames (CAP_NET_RAW) from the calling thread while it lives, so
/// that it probes as a user without it would; the right is raised again afterwards.
class WithoutRawFrames {
  public:
    // Capabilities belong to a thread, and the 0 in header_ means the calling one, so other
    // threads keep theirs. If either call fails, dropped_ stays false and the destructor changes
    // nothing.
    WithoutRawFrames() {
        if (syscall(SYS_capget, &header_, data_) != 0) {
            return;
        }
        saved_ = data_[0].effective;
        // Only the effective set loses the bit. The permitted set keeps it, and that is what
        // allows the destructor to raise it again.
        data_[0].effective &= ~(1U << CAP_NET_RAW);
        dropped_ = syscall(SYS_capset, &header_, data_) == 0;
    }
    ~WithoutRawFrames() {
        if (dropped_) {
            // Tests run one after another on the same thread, so without this the later ones would
            // lack the right too.
            data_[0].effective = saved_;
            syscall(SYS_capset, &header_, data_);
        }
    }
    WithoutRawFrames(const WithoutRawFrames&) = delete;
    WithoutRawFrames& operator=(const WithoutRawFrames&) = delete;

    // A test has to check this before it probes: with the right still in place it would show
    // nothing about a user without it.
    bool Dropped() const { return dropped_; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface spreads the capabilities over several 32-bit words. CAP_NET_RAW
    // lies in the first; the others are written back as they were read.
    __user_cap_data_struct data_[_LINUX_CAPABILITY_U32S_3] = {};
    std::uint32_t saved_ = 0;
    bool dropped_ = false;
};

// Probe tests expect the peer's end of the pair to be named as the holder, so its hardware address
// is read before each test.
class PosixLinkProbeTest : public PosixLinkTest {
  protected:
    void Prepare() override {
        // lb exists only in the peer's namespace, so the lookup has to run there.
        const auto mac = peer->Run([] { return HardwareAddress("lb"); });
        ASSERT_TRUE(mac.has_value());
        holder = *mac;
    }

    /// An extra address of the peer, on its end of the pair.
    void PeerHolds(const std::string& cidr) {
        ASSERT_TRUE(peer->Run([&] { return Ip({"addr", "add", cidr, "dev", "lb"}); })) << cidr;
    }

    // Returns one answer per target, in the order of the targets, when probing was possible.
    ProbeReport Probe(const std::vector<ProbeTarget>& targets) {
        return link.ProbeAddresses(targets, ADDRESS_PROBE_WAIT);
    }

    MacAddress holder;
};

// Nine targets on five interfaces go into one call, so a target that cannot be probed must not
// spoil the answers of the others or shift their places. The last target repeats the first and
// gets its own answer.
TEST_F(PosixLinkProbeTest, NamesTheHolderOfEachAddressInUseAndWhyAnInterfaceWasNotProbed) {
    PeerHolds("10.78.0.50/24");
    ASSERT_TRUE(Ip({"link", "add", "le", "type", "veth", "peer", "name", "lf"}));  // down
    // Up, but its peer end is down: no carrier, and what is sent on it is lost without an error.
    ASSERT_TRUE(Ip({"link", "add", "lg", "type", "veth", "peer", "name", "lh"}));
    // Only this end is set up. lh stays down, and that is what leaves lg without carrier.
    ASSERT_TRUE(Ip({"link", "set", "lg", "up"}));

    const ProbeReport report = Probe({{"la", THERE},
                                      {"la", Ipv4(10, 78, 0, 50)},
                                      {"la", Ipv4(10, 78, 0, 77)},
                                      {"la", HERE},
                                      {"lo", Ipv4(127, 0, 0, 1)},
                                      {"nosuch0", THERE},
                                      {"le", THERE},
                                      {"lg", THERE},
                                      {"la", THERE}});

    // Deleting one end of a veth pair removes the other with it, so lf and lh go too. This comes
    // before the checks so that the links are gone whatever these find.
    Ip({"link", "del", "le"});
    Ip({"link", "del", "lg"});
    EXPECT_EQ(report.probing, Probing::Done);
    const ProbeAnswer inUse{ProbeOutcome::InUse, holder, 0};
    const ProbeAnswer free{ProbeOutcome::Free, {}, 0};
    EXPECT_THAT(report.answers,
                ElementsAreArray({
                    inUse,  // the peer's address
                    inUse,  // and its extra one
                    free,   // nobody's
                    free,   // this computer's own: it never answers itself, callers check those
                    ProbeAnswer{ProbeOutcome::NoArp, {}, 0},  // loopback
                    ProbeAnswer{ProbeOutcome::NoSuchInterface, {}, 0},
                    ProbeAnswer{ProbeOutcome::Failed, {}, ENETDOWN},  // a link that is down
                    ProbeAnswer{ProbeOutcome::Failed, {}, ENETDOWN},  // one without carrier
                    inUse,                                            // the first one again
                }))
        << "the holder is " << MacText(holder);
}

// Each end hears the other's probe for the same address. From another host that would count as a
// claim to it, as AnotherHostProbingForTheAddressMeanwhileHoldsIt shows; from an interface of this
// computer it must not, or both targets would come back as in use.
TEST_F(PosixLinkProbeTest, TwoInterfacesOfThisComputerOnOneLinkDoNotHoldWhatBothProbe) {
    // A veth pair with both ends here: one link, and each end hears what the other sends.
    ASSERT_TRUE(Ip({"link", "add", "lp", "type", "veth", "peer", "name", "lq"}));
    ASSERT_TRUE(Ip({"link", "set", "lp", "up"}));
    ASSERT_TRUE(Ip({"link", "set", "lq", "up"}));
    constexpr Ipv4Address WANTED = Ipv4(10, 78, 0, 99);

    const ProbeReport report = Probe({{"lp", WANTED}, {"lq", WANTED}});

    // Takes lq along, the other end of the pair.
    Ip({"link", "del", "lp"});
    EXPECT_EQ(report.probing, Probing::Done);
    EXPECT_THAT(report.answers, ElementsAreArray({ProbeAnswer{ProbeOutcome::Free, {}, 0},
                                                  ProbeAnswer{ProbeOutcome::Free, {}, 0}}));
}

// The same two addresses are asked for on both links, and each is held on just one. If answers
// were matched by address without regard to the interface, the last two targets would come back as
// in use instead of free.
TEST_F(PosixLinkProbeTest, EachAddressIsProbedOnTheLinkItWasAskedFor) {
    const auto second = PeerNetns::Create("lc", "10.79.0.1/24", "ld", "10.79.0.2/24");
    ASSERT_NE(second, nullptr) << "could not build the second veth pair";
    // The two peers have different hardware addresses, so the answers also show which of them
    // replied.
    const auto secondHolder = second->Run([] { return HardwareAddress("ld"); });
    ASSERT_TRUE(secondHolder.has_value());
    constexpr Ipv4Address THERE_TOO = Ipv4(10, 79, 0, 2);

    // Each link's address asked for on both links, the links taking turns.
    const ProbeReport report =
        Probe({{"la", THERE}, {"lc", THERE_TOO}, {"la", THERE_TOO}, {"lc", THERE}});

    const ProbeAnswer free{ProbeOutcome::Free, {}, 0};
    EXPECT_EQ(report.probing, Probing::Done);
    EXPECT_THAT(report.answers,
                ElementsAreArray({ProbeAnswer{ProbeOutcome::InUse, holder, 0},
                                  ProbeAnswer{ProbeOutcome::InUse, *secondHolder, 0}, free, free}));
}

// Two runs overlap on the same interface with different addresses, one held and one free in each.
// Both hear the traffic of la, so each has to pick out the answers to its own targets.
TEST_F(PosixLinkProbeTest, ProbesStartedAheadAnswerWhileTheCallerProbesToo) {
    PeerHolds("10.78.0.50/24");
    std::future<ProbeReport> ahead =
        link.StartProbes({{"la", THERE}, {"la", Ipv4(10, 78, 0, 77)}}, ADDRESS_PROBE_WAIT);
    // The calling thread is busy with its own probes here and asks for the first report only
    // afterwards.
    const ProbeReport meanwhile = Probe({{"la", Ipv4(10, 78, 0, 50)}, {"la", Ipv4(10, 78, 0, 78)}});
    const ProbeReport report = ahead.get();

    const ProbeAnswer inUse{ProbeOutcome::InUse, holder, 0};
    const ProbeAnswer free{ProbeOutcome::Free, {}, 0};
    EXPECT_EQ(report.probing, Probing::Done);
    EXPECT_THAT(report.answers, ElementsAreArray({inUse, free}));
    EXPECT_THAT(meanwhile.answers, ElementsAreArray({inUse, free}));
}

// With this many targets, replies and probes have to be handled in bulk: every held address must
// be found, and every other one must be reported free, not failed.
TEST_F(PosixLinkProbeTest, ThousandsOfAddressesAreProbedInOneWait) {
    constexpr std::size_t TARGETS = 4000;
    std::vector<ProbeTarget> targets;
    for (std::size_t i = 0; i < TARGETS; ++i) {
        targets.push_back({"la", Ipv4(10, 78, 1, 1) + static_cast<Ipv4Address>(i)});
    }
    // 20 addresses spread over the first 250 targets.
    std::set<std::size_t> held;
    // 97 and 250 have no common factor, so the 20 values differ: i = 2 gives 194, i = 3 gives 291
    // % 250 = 41. All are below 250, so the last octet made from them below stays in range.
    for (std::size_t i = 0; i < 20; ++i) {
        held.insert(97 * i % 250);
    }
    for (const std::size_t target : held) {
        PeerHolds("10.78.1." + std::to_string(target + 1) + "/32");
    }

    const ProbeReport report = Probe(targets);

    ASSERT_EQ(report.probing, Probing::Done);
    // Checked with ASSERT because the loop below indexes the answers by target.
    ASSERT_EQ(report.answers.size(), TARGETS);
    std::vector<std::size_t> inUse;
    std::size_t free = 0;
    for (std::size_t i = 0; i < TARGETS; ++i) {
        // The whole answer is compared, holder included. An address in use by someone else lands
        // neither in inUse nor in the count of free ones and fails the test.
        if (report.answers[i] == ProbeAnswer{ProbeOutcome::InUse, holder, 0}) {
            inUse.push_back(i);
        }
        free += report.answers[i].outcome == ProbeOutcome::Free ? 1 : 0;
    }
    // Both sides are in ascending order, the set by its nature and inUse because the loop runs
    // upwards.
    EXPECT_THAT(inUse, ElementsAreArray(held));
    EXPECT_EQ(free, TARGETS - held.size());
}

// The rival does not own the address; it only asks for it as this side does. Two hosts about to
// take the same address must notice each other, so its probe counts as a holder's answer.
TEST_F(PosixLinkProbeTest, AnotherHostProbingForTheAddressMeanwhileHoldsIt) {
    constexpr Ipv4Address WANTED = Ipv4(10, 78, 0, 99);
    // The peer probes for the address itself, over and over, until this side's probing ends.
    const auto socket = peer->Run([] {
        // A socket stays in the namespace it was opened in. Opened here, it sends out of lb even
        // though the thread using it later runs in the test's namespace; the index is lb's number
        // in the peer's namespace as well.
        const auto index = posix::InterfaceIndex("lb");
        const auto fd = posix::PacketSocket(ETH_P_ARP);
        return std::pair(index ? index.Value() : 0, OwnedFd(fd ? fd.Value() : -1));
    });
    ASSERT_TRUE(socket.second.IsOpen());
    std::atomic<bool> done = false;
    std::thread rival([&] {
        // The probe carries the peer's own hardware address as its sender, which is why the report
        // is expected to name `holder`.
        const auto probe = ArpBytes(ArpProbe(holder, WANTED));
        const std::array<std::uint8_t, 6> broadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        // Repeated every 10 ms, since a single frame could pass before the other side listens. For
        // the same reason a failed send needs no handling.
        while (!done) {
            static_cast<void>(posix::SendBatchToLink(socket.second.Fd(), probe, probe.size(),
                                                     socket.first, ETH_P_ARP, broadcast));
            std::this_thread::sleep_for(10ms);
        }
    });

    const ProbeReport report = Probe({{"la", WANTED}, {"la", Ipv4(10, 78, 0, 98)}});

    // Has to come before join, which would otherwise wait for a loop that does not end. The thread
    // is joined before the checks.
    done = true;
    rival.join();
    EXPECT_EQ(report.probing, Probing::Done);
    EXPECT_THAT(report.answers, ElementsAreArray({ProbeAnswer{ProbeOutcome::InUse, holder, 0},
                                                  ProbeAnswer{ProbeOutcome::Free, {}, 0}}));
}

TEST_F(PosixLinkProbeTest, IsNotPermittedWithoutTheRightToSendRawFrames) {
    // A named object, so that the right stays dropped until the end of the test. It is destroyed
    // before the fixture's members, so the peer is taken down with the right back in place.
    const WithoutRawFrames without;
    ASSERT_TRUE(without.Dropped()) << std::strerror(errno);

    const ProbeReport report = Probe({{"la", THERE}, {"la", Ipv4(10, 78, 0, 77)}});

    EXPECT_EQ(report.probing, Probing::NotPermitted);
    // Without the right there is no answer per target but none at all, so callers must look at
    // `probing` before they index the answers.
    EXPECT_TRUE(report.answers.empty());
}

// TCP.

class PosixLinkTcpTest : public PosixLinkTest {
  protected:
    void Prepare() override {
        listener = peer->Run([] { return Listener(THERE, 8080); });
        ASSERT_TRUE(listener.IsOpen()) << std::strerror(errno);
    }

    // Declared in the derived class, so it is destroyed before the base class's `peer`.
    OwnedFd listener;
};

TEST_F(PosixLinkTcpTest, ConnectsOrSaysWhyNot) {
    // A neighbour whose hardware address nobody has: what is sent to it is lost without a word.
    ASSERT_TRUE(Ip({"neigh", "add", "10.78.0.9", "lladdr", "02:00:00:00:00:09", "dev", "la", "nud",
                    "permanent"}));
    struct Row {
        const char* name;
        Ipv4Address address;
        std::uint16_t port;
        std::chrono::milliseconds timeout;
        TcpAttempt expected;
    };
    // The peer's kernel refuses port 8081 because nothing listens there, and the last address
    // matches no route, so those rows end at once and their 10 s are just a bound. The silent host
    // takes its whole timeout, which is why that one is short.
    const Row rows[] = {
        {"a port that listens", THERE, 8080, 10s, {TcpOutcome::Connected, 0}},
        {"a port that does not", THERE, 8081, 10s, {TcpOutcome::Refused, ECONNREFUSED}},
        {"a host that never answers",
         Ipv4(10, 78, 0, 9),
         80,
         300ms,
         {TcpOutcome::TimedOut, ETIMEDOUT}},
        {"a host there is no route to",
         Ipv4(172, 31, 9, 9),
         80,
         10s,
         {TcpOutcome::Failed, ENETUNREACH}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares the outcome and the error number together.
        EXPECT_EQ(link.ConnectTcp(row.address, row.port, row.timeout), row.expected);
    }
}

// The page is the raw response, headers included. 4096 is more than its length, so the whole text
// is expected; 12 cuts it to "HTTP/1.0 200".
TEST_F(PosixLinkTcpTest, HttpGetReadsTheResponseUpToItsLimit) {
    const std::string response = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>00A0B0</p>";
    for (const std::size_t limit : {std::size_t{4096}, std::size_t{12}}) {
        SCOPED_TRACE(limit);
        // HttpGet blocks the calling thread, so the server needs one of its own. Without
        // std::launch::async it could be put off until get(), after the client has given up.
        auto server = std::async(std::launch::async, ServeOnce, listener.Fd(), response);

        const auto page = HttpGet(THERE, 8080, 10s, limit);

        // Collected before the first ASSERT, so the server has finished with the listener by then.
        const std::string request = server.get();
        ASSERT_TRUE(page) << std::strerror(page.Error());
        EXPECT_EQ(page.Value(), response.substr(0, limit));
        EXPECT_THAT(request, StartsWith("GET / HTTP/1.0\r\n"));
        EXPECT_THAT(request, HasSubstr("\r\nHost: 10.78.0.2\r\n"));
    }
}

// Connecting succeeds here, so the 300 ms have to bound the wait for the response too, not just
// the connection.
TEST_F(PosixLinkTcpTest, HttpGetOfAServerThatNeverAnswersTimesOut) {
    // The kernel completes the connection; nobody accepts it or answers.
    const auto page = HttpGet(THERE, 8080, 300ms, 4096);

    EXPECT_EQ(page.Error(), ETIMEDOUT);
}

}  // namespace
}  // namespace quernet::test
