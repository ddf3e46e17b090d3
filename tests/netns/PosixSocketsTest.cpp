/*
 * Runs PosixSockets against the kernel, on loopback and on a veth pair whose far end is in a
 * namespace of its own. The fixture makes the pair for each test, hands out bound, non-blocking
 * sockets through Endpoint and closes those it has recorded before the pair goes. Most tests send
 * a datagram, wait with WaitReadable, which returns how much of the pause is left, and then read
 * with RecvFrom, which also fills in the fixture's `source`. Others cover the interface list,
 * error numbers, signals during a wait and the size of the receive buffer.
 */
#include "PosixSockets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <csignal>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "PosixCalls.h"
#include "TestNetns.h"
#include "UdpSocket.h"
#include "UnitProtocol.h"
#include "UnitSocket.h"

namespace quernet::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using Clock = std::chrono::steady_clock;

constexpr Ipv4Address LOOPBACK = 0x7F000001;
constexpr Ipv4Address VETH_HERE = 0x0A4D0001;   // 10.77.0.1
constexpr Ipv4Address VETH_THERE = 0x0A4D0002;  // 10.77.0.2

/// The port the system gave a bound socket.
std::uint16_t PortOf(SocketHandle s) {
    // The tests bind to an address without naming a port, so a sender has to ask for it here. On
    // failure the test is marked as failed and 0 is returned.
    const auto bound = posix::BoundTo(s);
    EXPECT_TRUE(bound) << std::strerror(bound.Error());
    return bound ? bound.Value().port : 0;
}

class PosixSocketsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QUERNET_SKIP_UNLESS_PRIVATE_NETNS();
        peer = PeerNetns::Create("qa", "10.77.0.1/24", "qb", "10.77.0.2/24");
        ASSERT_NE(peer, nullptr) << "could not build the veth pair";
    }

    void TearDown() override {
        // Runs after a failed ASSERT as well, so a test may return early without closing what it
        // gave to Keep.
        for (const SocketHandle s : made) {
            sockets.Close(s);
        }
    }

    /// A socket set up as an endpoint is, bound to `address`.
    SocketHandle Endpoint(Ipv4Address address) {
        // Non-blocking, so a read with nothing waiting reports SOCKET_WOULD_BLOCK and does not
        // hang the test. Without the broadcast option the kernel refuses to send to
        // 255.255.255.255.
        const SocketHandle s = Keep(sockets.Socket());
        EXPECT_TRUE(sockets.SetNonBlocking(s));
        EXPECT_TRUE(sockets.AllowBroadcast(s));
        EXPECT_TRUE(sockets.Bind(s, address));
        return s;
    }

    // Records the socket for TearDown. A socket the test closes itself must not go through here,
    // or it would be closed a second time, when its number may belong to another one.
    SocketHandle Keep(SocketHandle s) {
        EXPECT_NE(s, INVALID_SOCKET);
        made.push_back(s);
        return s;
    }

    PosixSockets sockets;
    Ipv4Address source = 0;  // where the last datagram received came from
    std::vector<SocketHandle> made;
    std::unique_ptr<PeerNetns> peer;  // destroyed after TearDown closed the sockets
};

// Three rules are checked together: an interface that is down is left out, an address is listed
// once, and the first interface in the kernel's order keeps it. So qa stays and qd, made later
// with the same address, does not appear.
TEST_F(PosixSocketsTest, InterfaceListHasLoopbackAndUpInterfacesOnceEachInKernelOrder) {
    // qc is down; qd is up but carries qa's address again.
    ASSERT_TRUE(Ip({"link", "add", "qc", "type", "veth", "peer", "name", "qd"}));
    ASSERT_TRUE(Ip({"addr", "add", "10.78.0.1/24", "dev", "qc"}));
    ASSERT_TRUE(Ip({"addr", "add", "10.77.0.1/32", "dev", "qd"}));
    ASSERT_TRUE(Ip({"link", "set", "qd", "up"}));

    const auto list = sockets.InterfaceList(Keep(sockets.Socket()));

    // Removes qd as well. It comes before the ASSERT, which could return and leave the pair
    // behind.
    Ip({"link", "del", "qc"});
    ASSERT_TRUE(list.has_value());
    EXPECT_THAT(*list,
                ElementsAre(LocalInterface{"lo", LOOPBACK}, LocalInterface{"qa", VETH_HERE}));
}

class InterfaceLimitTest : public PosixSocketsTest,
                           public ::testing::WithParamInterface<std::size_t> {};

// Loopback and qa's address count, as every alias does.
TEST_P(InterfaceLimitTest, ListsAddressesUpToTheBoundAndFailsAboveIt) {
    const std::size_t total = GetParam();
    // Starts at 2 for the two addresses already there, so a total of 11 adds nine. The number is
    // split over two octets to go past 255: 300 would become 10.79.1.44.
    for (std::size_t extra = 2; extra < total; ++extra) {
        ASSERT_TRUE(
            Ip({"addr", "add",
                "10.79." + std::to_string(extra >> 8) + '.' + std::to_string(extra & 0xFF) + "/16",
                "dev", "qa"}));
    }

    const auto list = sockets.InterfaceList(Keep(sockets.Socket()));

    // The bound itself is still allowed. One address more gives no list at all, not a shortened
    // one, so a caller cannot mistake part of the interfaces for the whole.
    if (total <= MAX_INTERFACES) {
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->size(), total);
    } else {
        EXPECT_FALSE(list.has_value());
        EXPECT_EQ(sockets.LastError(), ENOBUFS);
    }
}

INSTANTIATE_TEST_SUITE_P(Totals, InterfaceLimitTest,
                         ::testing::Values(11, 12, MAX_INTERFACES, MAX_INTERFACES + 1));

// Follows one exchange both ways: the probe must arrive with the endpoint's own address and port
// as its sender, as the unit sends its reply to exactly those.
TEST_F(PosixSocketsTest, LimitedBroadcastLeavesByTheBoundInterfaceAndTheReplyComesBack) {
    const SocketHandle endpoint = Endpoint(VETH_HERE);
    // Opened before the probe is sent, since a datagram for a port nobody has open is lost.
    const auto unit = peer->Run(OpenUnitSocket);
    ASSERT_TRUE(unit) << std::strerror(unit.Error());
    const int unitFd = unit.Value().Fd();

    ASSERT_EQ(sockets.SendTo(endpoint, PROBE, LIMITED_BROADCAST, UNIT_PORT),
              static_cast<long>(PROBE.size()));

    pollfd ready{unitFd, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 2000), 1) << "the probe did not reach the far end";
    std::array<char, 16> probe{};
    const auto received = posix::RecvFrom(unitFd, probe);
    ASSERT_TRUE(received);
    const posix::Endpoint from = received.Value().from;
    EXPECT_EQ(std::string_view(probe.data(), received.Value().stored), PROBE);
    EXPECT_EQ(from.address, VETH_HERE);
    EXPECT_EQ(from.port, PortOf(endpoint));

    const std::string_view reply = "unit reply";
    ASSERT_TRUE(posix::SendTo(unitFd, reply, from));
    const std::array<SocketHandle, 1> watched{endpoint};
    // More than 0 means that it woke for the datagram; 0 would mean that the pause ran out.
    EXPECT_GT(sockets.WaitReadable(watched, 2000ms), 0ms);
    std::array<char, MAX_REPLY_LEN> buffer{};
    const long got = sockets.RecvFrom(endpoint, buffer, source);
    ASSERT_EQ(got, static_cast<long>(reply.size()));
    EXPECT_EQ(std::string_view(buffer.data(), reply.size()), reply);
    EXPECT_EQ(source, VETH_THERE);
}

class DatagramLengthTest : public PosixSocketsTest,
                           public ::testing::WithParamInterface<std::size_t> {};

// A datagram longer than the buffer is cut, but its real length is returned, so a caller can tell
// a cut one from one that just fits. An empty datagram returns 0, which differs from SOCKET_ERROR.
TEST_P(DatagramLengthTest, ReceiveReportsTheRealLengthAndKeepsWhatFits) {
    const std::size_t length = GetParam();
    const SocketHandle receiver = Endpoint(LOOPBACK);
    const SocketHandle sender = Endpoint(LOOPBACK);
    std::string datagram(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // A repeating alphabet, so text that was shifted or taken from the wrong place does not
        // match.
        datagram[i] = static_cast<char>('A' + i % 26);
    }
    ASSERT_EQ(sockets.SendTo(sender, datagram, LOOPBACK, PortOf(receiver)),
              static_cast<long>(length));
    const std::array<SocketHandle, 1> watched{receiver};
    ASSERT_GT(sockets.WaitReadable(watched, 2000ms), 0ms);

    // One byte more than RecvFrom is told about. It stays zero unless something is written past
    // the end.
    std::array<char, MAX_REPLY_LEN + 1> buffer{};
    const long got = sockets.RecvFrom(receiver, std::span(buffer).first(MAX_REPLY_LEN), source);

    EXPECT_EQ(got, static_cast<long>(length));
    EXPECT_EQ(source, LOOPBACK);
    const std::size_t kept = std::min(length, MAX_REPLY_LEN);
    EXPECT_EQ(std::string_view(buffer.data(), kept), datagram.substr(0, kept));
    EXPECT_EQ(buffer[MAX_REPLY_LEN], '\0') << "nothing written past the buffer";
    // The part that did not fit is gone with its datagram; it must not come back as a second one.
    EXPECT_EQ(sockets.RecvFrom(receiver, buffer, source), SOCKET_ERROR);
    EXPECT_EQ(sockets.LastError(), SOCKET_WOULD_BLOCK);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DatagramLengthTest,
                         ::testing::Values(0, 1, MAX_REPLY_LEN, MAX_REPLY_LEN + 1, 300, 4000));

// Datagrams are taken from the kernel several at a time: those taken and not yet read still
// wait, in order, each for its own socket.
TEST_F(PosixSocketsTest, DatagramsTakenTogetherAreReadOneByOneAndStillWait) {
    // The first read may bring a2 and a3 out of the kernel along with a1. From then on the kernel
    // has nothing to report for this socket, so WaitReadable has to count what was already taken.
    const SocketHandle first = Endpoint(LOOPBACK);
    const SocketHandle second = Endpoint(LOOPBACK);
    const SocketHandle sender = Endpoint(LOOPBACK);
    for (const std::string text : {"a1", "a2", "a3"}) {
        ASSERT_EQ(sockets.SendTo(sender, text, LOOPBACK, PortOf(first)), 2);
    }
    ASSERT_EQ(sockets.SendTo(sender, "b1", LOOPBACK, PortOf(second)), 2);
    std::array<char, MAX_REPLY_LEN> buffer{};
    // Turns a failed read into "none", so that texts and the empty case compare alike.
    auto read = [&](SocketHandle s) {
        const long length = sockets.RecvFrom(s, buffer, source);
        return length < 0 ? std::string("none") : std::string(buffer.data(), length);
    };
    const std::array<SocketHandle, 1> watchFirst{first};

    EXPECT_EQ(read(first), "a1");
    // Far less than the pause left: it did not wait, as nothing is left in the kernel.
    EXPECT_GT(sockets.WaitReadable(watchFirst, 5000ms), 4000ms) << "a2 and a3 still wait";
    // Reading another socket in between must neither drop nor reorder what is kept for the first.
    EXPECT_EQ(read(second), "b1");
    EXPECT_EQ(read(first), "a2");
    EXPECT_EQ(read(first), "a3");
    EXPECT_EQ(read(first), "none");
    EXPECT_EQ(sockets.LastError(), SOCKET_WOULD_BLOCK);
    // With everything read the wait has to run its full time again and return 0.
    EXPECT_EQ(sockets.WaitReadable(watchFirst, 50ms), 0ms);
}

TEST_F(PosixSocketsTest, AClosedSocketsUnreadDatagramsAreNotHandedToTheNextOne) {
    const SocketHandle sender = Endpoint(LOOPBACK);
    // Not given to Keep, because the test closes it and the next socket gets the same number.
    const SocketHandle closed = sockets.Socket();
    ASSERT_TRUE(sockets.SetNonBlocking(closed));
    ASSERT_TRUE(sockets.Bind(closed, LOOPBACK));
    ASSERT_EQ(sockets.SendTo(sender, "old", LOOPBACK, PortOf(closed)), 3);
    // Two datagrams, so that one is still unread, in the kernel or already taken from it, when the
    // socket is closed after a single read.
    ASSERT_EQ(sockets.SendTo(sender, "old", LOOPBACK, PortOf(closed)), 3);
    std::array<char, MAX_REPLY_LEN> buffer{};
    ASSERT_EQ(sockets.RecvFrom(closed, buffer, source), 3);
    sockets.Close(closed);

    const SocketHandle next = Endpoint(LOOPBACK);

    // The test depends on the number being reused: with a different one, datagrams wrongly kept
    // under the old handle would go unnoticed.
    ASSERT_EQ(next, closed) << "the system gives the lowest free handle";
    EXPECT_EQ(sockets.RecvFrom(next, buffer, source), SOCKET_ERROR);
    EXPECT_EQ(sockets.LastError(), SOCKET_WOULD_BLOCK);
}

TEST_F(PosixSocketsTest, WaitReadableWakesWhenADatagramArrives) {
    const SocketHandle receiver = Endpoint(LOOPBACK);
    const SocketHandle sender = Endpoint(LOOPBACK);
    // Read before the thread starts, so the thread has nothing to do but sleep and send.
    const std::uint16_t port = PortOf(receiver);
    std::thread later([&] {
        std::this_thread::sleep_for(100ms);
        sockets.SendTo(sender, "late", LOOPBACK, port);
    });

    const std::array<SocketHandle, 1> watched{receiver};
    const auto left = sockets.WaitReadable(watched, 5000ms);
    later.join();

    // An arrival after 100 ms leaves about 4900 ms of the 5000. The lower bound is far below that
    // to allow for a loaded machine, yet still rules out a wait that slept through the datagram.
    EXPECT_GT(left, 2000ms) << "it waited past the arrival";
    EXPECT_LE(left, 4900ms) << "it returned before the arrival";
    std::array<char, 8> buffer{};
    EXPECT_EQ(sockets.RecvFrom(receiver, buffer, source), 4);
}

// A pause taken up again with what is left after each of thousands of arrivals ends when the
// whole pause is over, not a rounding later for each arrival: a millisecond lost or gained per
// wake would show as a quarter of a millisecond per wake at least, however late a loaded machine
// lets the last wake come.
TEST_F(PosixSocketsTest, APauseResumedAfterEveryArrivalEndsOnTime) {
    const SocketHandle receiver = Endpoint(LOOPBACK);
    const SocketHandle sender = Endpoint(LOOPBACK);
    const std::uint16_t port = PortOf(receiver);
    std::thread flood([&] {
        for (int i = 0; i < 3000; ++i) {
            sockets.SendTo(sender, "reply", LOOPBACK, port);
            std::this_thread::sleep_for(100us);
        }
    });

    const std::array<SocketHandle, 1> watched{receiver};
    std::array<char, 8> buffer{};
    int wakes = 0;
    const auto start = Clock::now();
    // What one wait leaves is the length of the next. The time is kept in microseconds, as
    // rounding to milliseconds at each wake would add up over thousands of them.
    for (std::chrono::microseconds left = 400ms; left > 0ms; ++wakes) {
        left = sockets.WaitReadable(watched, left);
        // Reads until nothing is left; otherwise the next wait would return at once for an old
        // datagram and not for a new arrival.
        while (sockets.RecvFrom(receiver, buffer, source) > 0) {
        }
    }
    // Taken before the join, so the time the sender still needs is not counted.
    const auto paused = Clock::now() - start;
    flood.join();

    // An error per wake only shows if there were many wakes.
    ASSERT_GT(wakes, 100) << "the pause should have woken for the arrivals";
    EXPECT_GE(paused, 400ms);
    // The allowance grows with the wakes: 1000 of them may add up to 250 ms, while a whole
    // millisecond gained at each would add 1000 ms.
    EXPECT_LT(paused - 400ms, wakes * 250us) << "after " << wakes << " wakes";
}

// A handler has to exist, even an empty one. An ignored signal would not interrupt a system call,
// and the default action of SIGUSR1 would end the program.
void Ignore(int) {}

/// Interrupts the calling thread with signals that do not restart system calls, three times,
/// 30 ms apart, then sends `late` from `sender` to `port` on loopback unless it is empty.
class Interrupter {
  public:
    Interrupter(PosixSockets& sockets, SocketHandle sender, std::uint16_t port,
                const std::string& late) {
        // Zeroed, so SA_RESTART is not set and an interrupted call returns EINTR. The handler is
        // installed before the thread that sends the signals starts.
        struct sigaction action {};
        action.sa_handler = Ignore;
        sigaction(SIGUSR1, &action, &previous_);
        // pthread_self() is evaluated in the capture, so it names the thread that builds this
        // object; inside the body it would name the new one. `late` is copied, but `sockets` is
        // held by reference and must outlive the thread.
        thread_ = std::thread([&sockets, sender, port, late, target = pthread_self()] {
            for (int i = 0; i < 3; ++i) {
                std::this_thread::sleep_for(30ms);
                pthread_kill(target, SIGUSR1);
            }
            // The signals come at about 30, 60 and 90 ms, so this datagram follows at about 120
            // ms.
            if (!late.empty()) {
                std::this_thread::sleep_for(30ms);
                sockets.SendTo(sender, late, LOOPBACK, port);
            }
        });
    }
    ~Interrupter() {
        // The join comes first. With the old handler back while signals are still due, the next
        // one could end the program.
        thread_.join();
        sigaction(SIGUSR1, &previous_, nullptr);
    }

  private:
    struct sigaction previous_ {};
    std::thread thread_;
};

TEST_F(PosixSocketsTest, WaitReadableWaitsOutTheWholePauseThroughSignals) {
    const SocketHandle receiver = Endpoint(LOOPBACK);
    const std::array<SocketHandle, 1> watched{receiver};
    const auto start = Clock::now();
    // A value the wait is not expected to return, so the check below cannot pass on a leftover.
    std::chrono::microseconds left{-1};
    {
        // With an empty text nothing is sent, so the invalid socket and port 0 go unused. All
        // three signals fall well within the 200 ms; a wait that ended at the first would be back
        // after about 30.
        const Interrupter signals(sockets, INVALID_SOCKET, 0, "");
        left = sockets.WaitReadable(watched, 200ms);
    }

    EXPECT_EQ(left, 0ms);
    EXPECT_GE(Clock::now() - start, 200ms);
}

TEST_F(PosixSocketsTest, WaitReadableStillWakesForAnArrivalAfterSignals) {
    const SocketHandle receiver = Endpoint(LOOPBACK);
    const SocketHandle sender = Endpoint(LOOPBACK);
    const std::array<SocketHandle, 1> watched{receiver};
    std::chrono::microseconds left{-1};
    {
        // The datagram is due about 120 ms into the wait, after the last signal. The wait has to
        // resume and still watch the socket, not just sleep out the rest.
        const Interrupter signals(sockets, sender, PortOf(receiver), "late");
        left = sockets.WaitReadable(watched, 5000ms);
    }

    EXPECT_GT(left, 2000ms);
    std::array<char, 8> buffer{};
    EXPECT_EQ(sockets.RecvFrom(receiver, buffer, source), 4);
}

TEST_F(PosixSocketsTest, WaitReadableWithoutSocketsIsAPause) {
    const auto start = Clock::now();
    // An empty list is valid: there is nothing to wake for, so it waits the whole time and returns
    // 0.
    EXPECT_EQ(sockets.WaitReadable({}, 50ms), 0ms);
    EXPECT_GE(Clock::now() - start, 50ms);
}

TEST_F(PosixSocketsTest, FailedBindReportsTheSystemsErrorNumber) {
    const SocketHandle s = Keep(sockets.Socket());

    EXPECT_FALSE(sockets.Bind(s, 0x0A630001));  // 10.99.0.1 is nobody's here

    EXPECT_EQ(sockets.LastError(), EADDRNOTAVAIL);
}

TEST_F(PosixSocketsTest, SocketOptionsThatCannotBeSetAreReportedWithTheirErrorNumber) {
    // Opened before the other one is closed; opened afterwards it would be given that one's
    // number, and the closed handle would be valid again.
    const SocketHandle open = Keep(sockets.Socket());
    const SocketHandle closed = sockets.Socket();
    ASSERT_NE(closed, INVALID_SOCKET);
    sockets.Close(closed);

    EXPECT_FALSE(sockets.SetNonBlocking(closed));
    EXPECT_EQ(sockets.LastError(), EBADF);
    // Fails with EADDRNOTAVAIL, as in the test above. The second EBADF must therefore come from
    // AllowBroadcast and cannot be left over from SetNonBlocking.
    EXPECT_FALSE(sockets.Bind(open, 0x0A630001));  // another error number in between
    EXPECT_FALSE(sockets.AllowBroadcast(closed));
    EXPECT_EQ(sockets.LastError(), EBADF);
}

TEST_F(PosixSocketsTest, SocketsGetAsLargeAReceiveBufferAsAUserMay) {
    // What any socket may get: the kernel caps a request at net.core.rmem_max, which kernels
    // before 6.10 do not show inside a network namespace, and grants twice that for its own
    // bookkeeping.
    const auto plain = UdpSocket::Open({});
    ASSERT_TRUE(plain) << std::strerror(plain.Error());
    // Asks for far more than the limit, so the kernel grants its maximum. Half of the largest int
    // leaves room for the doubling.
    ASSERT_TRUE(posix::SetIntOption(plain.Value().Fd(), SOL_SOCKET, SO_RCVBUF,
                                    std::numeric_limits<int>::max() / 2));
    const auto mayHave = posix::IntOption(plain.Value().Fd(), SOL_SOCKET, SO_RCVBUF);
    ASSERT_TRUE(mayHave) << std::strerror(mayHave.Error());

    const SocketHandle s = Keep(sockets.Socket());
    const auto size = posix::IntOption(s, SOL_SOCKET, SO_RCVBUF);
    ASSERT_TRUE(size) << std::strerror(size.Error());
    // Up to 8 MiB the socket must have as much as the system allows, and beyond that 8 MiB are
    // enough. With a limit of 212992 the plain socket gets 425984, and that is then the least
    // expected here.
    EXPECT_GE(size.Value(), std::min(mayHave.Value(), 8 * 1024 * 1024));
}

}  // namespace
}  // namespace quernet::test
