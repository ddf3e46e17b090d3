// A discovery run at real speed against the kernel: a unit behind a veth pair answers the probe.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>

#include "Discovery.h"
#include "PosixSockets.h"
#include "RecordingObserver.h"
#include "TestNetns.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

using ::testing::ElementsAre;

const std::string MAIN_TEXT = "00C0DE 0 10.77.0.2        255.255.255.0   0.0.0.0         veth unit";

/// A unit on UNIT_PORT in the peer namespace: answers the first probe with an oversize datagram
/// and then its reply.
class Unit {
  public:
    explicit Unit(const PeerNetns& peer)
        : socket_(peer.Run([] {
              const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
              sockaddr_in any{};
              any.sin_family = AF_INET;
              any.sin_port = htons(UNIT_PORT);
              return bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 ? s : -1;
          })),
          thread_([this] { AnswerOneProbe(); }) {}
    ~Unit() {
        Heard();
        close(socket_);
    }

    bool Listening() const { return socket_ >= 0; }

    /// What the unit received, once it has answered or given up.
    const std::string& Heard() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return heard_;
    }

  private:
    void AnswerOneProbe() {
        pollfd ready{socket_, POLLIN, 0};
        if (socket_ < 0 || poll(&ready, 1, 2000) != 1) {
            return;
        }
        std::array<char, 64> probe{};
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const auto got = recvfrom(socket_, probe.data(), probe.size(), 0,
                                  reinterpret_cast<sockaddr*>(&from), &length);
        heard_.assign(probe.data(), static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        const std::string oversize(MAX_REPLY_LEN + 45, 'X');
        const std::string reply = MAIN_TEXT + std::string("\0 0\0", 4);
        for (const std::string& datagram : {oversize, reply}) {
            sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from),
                   length);
        }
    }

    int socket_;
    std::string heard_;
    std::thread thread_;
};

TEST(DiscoveryNetnsTest, FindsTheUnitBehindAVethPairAndPassesOverAnOversizeDatagram) {
    QUERNET_SKIP_UNLESS_PRIVATE_NETNS();
    const auto peer = PeerNetns::Create("qa", "10.77.0.1/24", "qb", "10.77.0.2/24");
    ASSERT_NE(peer, nullptr);
    PosixSockets sockets;
    std::vector<std::string> log;
    RecordingObserver observer(log);
    UnitList found;

    Unit unit(*peer);
    ASSERT_TRUE(unit.Listening());

    EXPECT_EQ(FindUnits(sockets, observer, found), FIND_UNITS_FOUND);

    EXPECT_EQ(unit.Heard(), PROBE);
    EXPECT_THAT(found, ElementsAre(MAIN_TEXT + " 1"));
    EXPECT_THAT(log, ::testing::Not(::testing::Contains(std::string(BOX_TCPIP))));
}

}  // namespace
}  // namespace quernet::test
