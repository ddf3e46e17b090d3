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

// Sending again on the endpoints of an open set: every endpoint in order; one whose send fails is
// refused through the same path as in Open and left out from then on.
class EndpointSendTest : public NetTest {
  protected:
    /// The interface address of each datagram sent since `from` (an index into sent).
    std::vector<Ipv4Address> SentFrom(std::size_t from) const {
        std::vector<Ipv4Address> addresses;
        for (std::size_t i = from; i < sockets.sent.size(); ++i) {
            addresses.push_back(sockets.sent[i].from);
        }
        return addresses;
    }
};

TEST_F(EndpointSendTest, SendsFromEveryEndpointAndLeavesOutOneThatRefuses) {
    EndpointSet endpoints(sockets, observer);
    ASSERT_EQ(endpoints.Open("first"), EndpointSet::Opening::Open);
    sockets.Fail(FakeSockets::Call::SendTo, 5, EPERM);  // "second" from wlan0

    EXPECT_EQ(endpoints.Send("second"), EndpointSet::Sending::Sent);
    EXPECT_EQ(endpoints.Send("third"), EndpointSet::Sending::Sent);

    EXPECT_EQ(SentFrom(3), (std::vector<Ipv4Address>{IF0, IF2, IF0, IF2}));
    EXPECT_EQ(sockets.sent.back().data, "third");
    EXPECT_EQ(sockets.Lines("refused"), std::vector<std::string>{"refused wlan0 send 1"});
    EXPECT_EQ(endpoints.Interfaces().size(), 2U);
    EXPECT_THAT(Boxes(), IsEmpty()) << "the owner shows the box when it is done";
    endpoints.ShowRefusal();
    EXPECT_THAT(Boxes(), ::testing::ElementsAre(BOX_TCPIP));
}

TEST_F(EndpointSendTest, EveryEndpointRefusingIsAllRefused) {
    EndpointSet endpoints(sockets, observer);
    ASSERT_EQ(endpoints.Open("first"), EndpointSet::Opening::Open);
    for (int nth = 4; nth <= 6; ++nth) {
        sockets.Fail(FakeSockets::Call::SendTo, nth, ENETDOWN);
    }

    EXPECT_EQ(endpoints.Send("second"), EndpointSet::Sending::AllRefused);

    EXPECT_EQ(sockets.Lines("refused").size(), 3U);
    EXPECT_TRUE(endpoints.Endpoints().empty());
    endpoints.Close();
    ExpectAllClosed();
}

TEST_F(EndpointSendTest, SetWithoutInterfacesSendsNothingAndIsNotRefused) {
    sockets.interfaces.clear();
    EndpointSet endpoints(sockets, observer);
    ASSERT_EQ(endpoints.Open("first"), EndpointSet::Opening::Open);

    EXPECT_EQ(endpoints.Send("second"), EndpointSet::Sending::Sent);

    EXPECT_THAT(sockets.sent, IsEmpty());
}

}  // namespace
}  // namespace quernet::test
