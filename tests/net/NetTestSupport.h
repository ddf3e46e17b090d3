#pragma once
// What the discovery and command tests share: interfaces, unit replies and a fixture with the
// fake sockets and a recording observer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "FakeSockets.h"
#include "RecordingObserver.h"

namespace quernet::test {

inline constexpr Ipv4Address IF0 = Ipv4(10, 0, 0, 1);
inline constexpr Ipv4Address IF1 = Ipv4(192, 168, 1, 5);
inline constexpr Ipv4Address IF2 = Ipv4(127, 0, 0, 1);

/// The ID of unit n: six upper-case hexadecimal digits.
inline std::string Id(unsigned n) {
    char id[16];
    std::snprintf(id, sizeof id, "%06X", n);
    return id;
}

/// A unit's main text, with its name filled up to `length` characters.
inline std::string MainText(unsigned n, std::size_t length = 0) {
    std::string text = Id(n) + " 0 10.0.0.50       255.0.0.0       10.0.0.254      unit";
    text.resize(std::max(text.size(), length), 'x');
    return text;
}

/// What follows the main text of a reply from a unit's first interface: NUL, " 0", NUL.
inline const std::string INDEX_PART("\0 0\0", 4);

/// A reply from the first interface of unit n, `length` bytes long when that is given.
inline std::string Reply(unsigned n, std::size_t length = 0) {
    return MainText(n, length - std::min(length, INDEX_PART.size())) + INDEX_PART;
}

/// The row a run keeps for Reply(n, length).
inline std::string Row(unsigned n, std::size_t length = 0) {
    return MainText(n, length - std::min(length, INDEX_PART.size())) + " 1";
}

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
