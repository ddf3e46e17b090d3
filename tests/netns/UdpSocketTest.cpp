/*
 * Opens real UDP sockets through the kernel and checks what they are bound to, which options they
 * carry and when their descriptors are closed. The fixture skips each test outside a private
 * network namespace, so the fixed unit port cannot clash with other programs on the host. Leaks
 * and early closes show up as a change in the process's count of open descriptors, taken before
 * and after the step under test.
 */
#include "UdpSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "PosixCalls.h"
#include "TestFiles.h"
#include "TestNetns.h"
#include "UnitProtocol.h"
#include "UnitSocket.h"

namespace quernet::test {
namespace {

constexpr Ipv4Address LOOPBACK = 0x7F000001;

// A failed read is recorded as a test failure and yields -1. That value would pass a caller's "not
// 0" check, so the expectation here is what makes the test fail.
int IntOption(int fd, int option) {
    const auto value = posix::IntOption(fd, SOL_SOCKET, option);
    EXPECT_TRUE(value) << std::strerror(value.Error());
    return value ? value.Value() : -1;
}

class UdpSocketTest : public ::testing::Test {
  protected:
    void SetUp() override { QUERNET_SKIP_UNLESS_PRIVATE_NETNS(); }
};

TEST_F(UdpSocketTest, UnitSocketListensOnTheUnitPortSharedAndMayBroadcast) {
    const auto first = OpenUnitSocket();
    const auto second = OpenUnitSocket();

    ASSERT_TRUE(first) << std::strerror(first.Error());
    ASSERT_TRUE(second) << "a second unit on the same host: " << std::strerror(second.Error());
    const auto bound = posix::BoundTo(first.Value().Fd());
    ASSERT_TRUE(bound);
    // Address 0 is the wildcard: the socket receives on each local interface.
    EXPECT_EQ(bound.Value().address, 0u);
    EXPECT_EQ(bound.Value().port, UNIT_PORT);
    EXPECT_NE(IntOption(first.Value().Fd(), SO_REUSEADDR), 0);
    EXPECT_NE(IntOption(first.Value().Fd(), SO_BROADCAST), 0);
}

// A socket that could not be bound is closed again: a tool that retries must not run out of
// descriptors.
struct BindFailure {
    const char* name;
    UdpSocket::Options options;
    int error;
};

void PrintTo(const BindFailure& row, std::ostream* os) {
    *os << row.name;
}

class UdpSocketBindTest : public UdpSocketTest,
                          public ::testing::WithParamInterface<BindFailure> {};

TEST_P(UdpSocketBindTest, FailsWithTheErrorNumberAndLeavesNoDescriptorOpen) {
    // Holds the port, unshared, for the whole test, which is what makes the second row fail. It is
    // opened before the count, so its own descriptor is part of `before`.
    const auto taken = UdpSocket::Open({.address = LOOPBACK, .port = UNIT_PORT});
    ASSERT_TRUE(taken) << std::strerror(taken.Error());
    const std::ptrdiff_t before = OpenDescriptors();

    const auto opened = UdpSocket::Open(GetParam().options);

    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.Error(), GetParam().error);
    EXPECT_EQ(OpenDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, UdpSocketBindTest,
                         ::testing::Values(BindFailure{"AddressNobodyHas",
                                                       {.address = 0x0A630001, .broadcast = true},
                                                       EADDRNOTAVAIL},
                                           BindFailure{"PortTakenWithoutSharing",
                                                       {.address = LOOPBACK, .port = UNIT_PORT},
                                                       EADDRINUSE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdpSocketTest, MovedSocketIsClosedOnceByItsLastOwner) {
    const std::size_t before = OpenDescriptors();
    {
        // Declared outside the inner block so that it outlives both sockets it was moved from.
        std::optional<UdpSocket> last;
        {
            auto opened = UdpSocket::Open({.address = LOOPBACK});
            ASSERT_TRUE(opened);
            UdpSocket owner = std::move(opened.Value());
            last.emplace(std::move(owner));
        }  // the sockets moved from go first
        EXPECT_EQ(OpenDescriptors(), before + 1) << "closed by a socket it was moved from";
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace quernet::test
