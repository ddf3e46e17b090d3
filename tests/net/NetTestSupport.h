#pragma once
// What the discovery and command tests share: interfaces and a fixture with the fake sockets and
// a recording observer; the unit replies come from UnitReplies.h.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FakeSockets.h"
#include "RecordingObserver.h"
#include "UnitReplies.h"

namespace quernet::test {

inline constexpr Ipv4Address IF0 = Ipv4(10, 0, 0, 1);
inline constexpr Ipv4Address IF1 = Ipv4(192, 168, 1, 5);
inline constexpr Ipv4Address IF2 = Ipv4(127, 0, 0, 1);

class NetTest : public ::testing::Test {
  protected:
    NetTest() { sockets.interfaces = {{"eth0", IF0}, {"wlan0", IF1}, {"lo", IF2}}; }

    std::vector<std::string> Boxes() const { return sockets.Lines("box"); }

    /// The last `n` lines of the log.
    std::vector<std::string> LastLines(std::size_t n) const {
        return {sockets.log.end() - static_cast<std::ptrdiff_t>(std::min(n, sockets.log.size())),
                sockets.log.end()};
    }

    /// Every socket made has been closed, once.
    void ExpectAllClosed() const {
        EXPECT_THAT(sockets.OpenSockets(), ::testing::IsEmpty());
        EXPECT_EQ(sockets.Lines("close").size(), sockets.Made().size());
    }

    FakeSockets sockets;
    RecordingObserver observer{sockets.log};
};

}  // namespace quernet::test
