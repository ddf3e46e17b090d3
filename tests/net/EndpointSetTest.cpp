#include "EndpointSet.h"

#include <cerrno>

#include "NetTestSupport.h"

namespace quernet::test {
namespace {

using ::testing::IsEmpty;

// Asking which interfaces there are: the list on a socket of its own, which is closed again
// whatever the answer; no box, nothing sent.
struct Query {
    const char* name;
    void (*script)(FakeSockets&);
    std::optional<std::vector<LocalInterface>> interfaces;
};

void PrintTo(const Query& row, std::ostream* os) {
    *os << row.name;
}

class QueryInterfacesTest : public NetTest, public ::testing::WithParamInterface<Query> {};

TEST_P(QueryInterfacesTest, AnswersAndClosesItsSocket) {
    GetParam().script(sockets);

    EXPECT_EQ(QueryInterfaces(sockets), GetParam().interfaces);

    EXPECT_THAT(sockets.OpenSockets(), IsEmpty());
    EXPECT_THAT(sockets.sent, IsEmpty());
    EXPECT_THAT(Boxes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QueryInterfacesTest,
    ::testing::Values(
        Query{"Listed", [](FakeSockets&) {},
              std::vector<LocalInterface>{{"eth0", IF0}, {"wlan0", IF1}, {"lo", IF2}}},
        Query{"NoSocket", [](FakeSockets& s) { s.Fail(FakeSockets::Call::Socket, 1, EMFILE); },
              std::nullopt},
        Query{"QueryFails",
              [](FakeSockets& s) { s.Fail(FakeSockets::Call::InterfaceList, 1, EFAULT); },
              std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
