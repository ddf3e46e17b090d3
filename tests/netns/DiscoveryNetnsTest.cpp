// Discovery runs at real speed against the kernel: units behind veth pairs answer the probe.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <array>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Discovery.h"
#include "PosixCalls.h"
#include "PosixSockets.h"
#include "RecordingObserver.h"
#include "TestNetns.h"
#include "UnitProtocol.h"
#include "UnitReplies.h"
#include "UnitSocket.h"

namespace quernet::test {
namespace {

using ::testing::ElementsAre;

const UnitAnswer NEAR_UNIT{
    .id = "00C0DE", .ip = "10.77.0.2", .gateway = "0.0.0.0", .name = "veth unit"};
const UnitAnswer FAR_UNIT{
    .id = "00BEEF", .ip = "10.78.0.2", .gateway = "0.0.0.0", .name = "far unit"};

/// A unit on UNIT_PORT in the peer namespace: answers the first probe with `datagrams`.
class Unit {
  public:
    Unit(const PeerNetns& peer, std::vector<std::string> datagrams)
        : socket_(peer.Run(OpenUnitSocket)),
          datagrams_(std::move(datagrams)),
          thread_([this] { AnswerOneProbe(); }) {}
    ~Unit() { Heard(); }

    bool Listening() const { return static_cast<bool>(socket_); }

    /// What the unit received, once it has answered or given up.
    const std::string& Heard() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return heard_;
    }

  private:
    void AnswerOneProbe() {
        if (!socket_) {
            return;
        }
        const int fd = socket_.Value().Fd();
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 2000) != 1) {
            return;
        }
        std::array<char, 64> probe{};
        const auto got = posix::RecvFrom(fd, probe);
        if (!got) {
            return;
        }
        heard_.assign(probe.data(), got.Value().stored);
        for (const std::string& datagram : datagrams_) {
            EXPECT_TRUE(posix::SendTo(fd, datagram, got.Value().from)) << "the unit's reply";
        }
    }

    ErrorOr<UdpSocket> socket_;
    std::vector<std::string> datagrams_;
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

    Unit unit(*peer, {std::string(MAX_REPLY_LEN + 45, 'X'), Reply(NEAR_UNIT)});
    ASSERT_TRUE(unit.Listening());

    EXPECT_EQ(FindUnits(sockets, observer, found), FindResult::UnitsFound);

    EXPECT_EQ(unit.Heard(), PROBE);
    EXPECT_THAT(found, ElementsAre(Row(NEAR_UNIT)));
    EXPECT_THAT(log, ::testing::Not(::testing::Contains(std::string(BOX_TCPIP))));
}

// Two interfaces with a unit behind each: every row comes with the unit's address and the
// interface it came in on, and a run limited to one interface probes only that one. Each run
// expects as many units as it can reach, so it ends as soon as they have answered.
struct Probed {
    const char* name;
    std::vector<std::string> only;
    bool nearUnitProbed;
};

void PrintTo(const Probed& row, std::ostream* os) {
    *os << row.name;
}

class DiscoveryOriginNetnsTest : public ::testing::TestWithParam<Probed> {};

TEST_P(DiscoveryOriginNetnsTest, TellsEachUnitsAddressAndTheInterfaceItAnsweredOn) {
    QUERNET_SKIP_UNLESS_PRIVATE_NETNS();
    const Probed& row = GetParam();
    const auto near = PeerNetns::Create("qa", "10.77.0.1/24", "qb", "10.77.0.2/24");
    const auto far = PeerNetns::Create("qc", "10.78.0.1/24", "qd", "10.78.0.2/24");
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    PosixSockets sockets;
    std::vector<std::string> log;
    RecordingObserver observer(log);
    UnitList found;
    std::map<std::string, ReplyOrigin> origins;
    FindOptions options;
    options.interfaces = row.only;
    options.expect = row.nearUnitProbed ? 2 : 1;
    options.onRow = [&](const std::string& unitRow, const ReplyOrigin& origin) {
        EXPECT_TRUE(origins.emplace(unitRow, origin).second) << "told twice: " << unitRow;
    };
    Unit nearUnit(*near, {Reply(NEAR_UNIT)});
    Unit farUnit(*far, {Reply(FAR_UNIT)});
    ASSERT_TRUE(nearUnit.Listening());
    ASSERT_TRUE(farUnit.Listening());

    EXPECT_EQ(FindUnits(sockets, observer, found, options), FindResult::UnitsFound);

    std::map<std::string, ReplyOrigin> expected{
        {Row(FAR_UNIT), ReplyOrigin{0x0A4E0002, {"qc", 0x0A4E0001}}}};
    if (row.nearUnitProbed) {
        expected.emplace(Row(NEAR_UNIT), ReplyOrigin{0x0A4D0002, {"qa", 0x0A4D0001}});
    }
    EXPECT_EQ(origins, expected);
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_EQ(nearUnit.Heard(), row.nearUnitProbed ? PROBE : "");
    EXPECT_EQ(farUnit.Heard(), PROBE);
}

INSTANTIATE_TEST_SUITE_P(Runs, DiscoveryOriginNetnsTest,
                         ::testing::Values(Probed{"EveryInterface", {}, true},
                                           Probed{"OnlyTheFarOne", {"qc"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
