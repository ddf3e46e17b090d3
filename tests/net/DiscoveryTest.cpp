#include "Discovery.h"

#include <algorithm>
#include <cerrno>

#include "NetTestSupport.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string EARLIER_ROW = "row of an earlier run";

class FindUnitsTest : public NetTest {
  protected:
    int Find() { return FindUnits(sockets, observer, found); }

    /// The log from the first line that begins with `line` on.
    std::vector<std::string> LogFrom(std::string_view line) const {
        const auto first = std::find_if(sockets.log.begin(), sockets.log.end(),
                                        [&](const std::string& l) { return l.starts_with(line); });
        return {first, sockets.log.end()};
    }

    UnitList found{EARLIER_ROW};
};

// Failures while the endpoint set is opened: each has its box, closes what it made, and leaves
// the list of the previous run alone.
struct OpenFailure {
    const char* name;
    void (*script)(FakeSockets&);
    std::vector<std::string> boxes;
    std::size_t probes;  // datagrams that went out, short ones included
    std::size_t made;    // sockets made
};

void PrintTo(const OpenFailure& row, std::ostream* os) {
    *os << row.name;
}

class FindOpenFailureTest : public FindUnitsTest,
                            public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(FindOpenFailureTest, ShowsItsBoxClosesWhatItMadeAndFails) {
    const OpenFailure& row = GetParam();
    row.script(sockets);

    EXPECT_EQ(Find(), FIND_FAILED);

    EXPECT_EQ(Boxes(), row.boxes);
    EXPECT_EQ(sockets.sent.size(), row.probes);
    EXPECT_EQ(sockets.Made().size(), row.made);
    ExpectAllClosed();
    std::vector<std::string> boxThenCloses = row.boxes;
    for (const SocketHandle s : sockets.Made()) {
        boxThenCloses.push_back("close " + std::to_string(s));
    }
    EXPECT_EQ(LogFrom("box"), boxThenCloses);
    EXPECT_THAT(found, ElementsAre(EARLIER_ROW));
    EXPECT_THAT(sockets.Lines("cursor"), IsEmpty());
    EXPECT_THAT(sockets.Lines("bar"), IsEmpty());
    EXPECT_THAT(sockets.Lines("recvfrom"), IsEmpty());
}

const std::string BIND_98 = "box bind failed with error 98\n";
const std::string BIND_99 = "box bind failed with error 99\n";
const std::string TCPIP(BOX_TCPIP);

INSTANTIATE_TEST_SUITE_P(
    Rows, FindOpenFailureTest,
    ::testing::Values(
        OpenFailure{"FirstSocket",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::Socket, 1, EMFILE); },
                    {TCPIP},
                    0,
                    0},
        OpenFailure{"InterfaceQuery",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::InterfaceList, 1, EFAULT); },
                    {TCPIP},
                    0,
                    1},
        OpenFailure{"MoreThanTenInterfaces",
                    [](FakeSockets& s) { s.interfaces.assign(MAX_INTERFACES + 1, IF0); },
                    {TCPIP},
                    0,
                    1},
        OpenFailure{"SecondSocket",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::Socket, 2, ENFILE); },
                    {TCPIP},
                    1,
                    1},
        OpenFailure{"FirstBind",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::Bind, 1, EADDRINUSE); },
                    {BIND_98},
                    0,
                    1},
        OpenFailure{"ThirdBind",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::Bind, 3, EADDRNOTAVAIL); },
                    {BIND_99},
                    2,
                    3},
        OpenFailure{"ShortProbe", [](FakeSockets& s) { s.ShortSend(2, 2); }, {TCPIP}, 2, 2},
        OpenFailure{"ProbeError",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::SendTo, 1, ENETUNREACH); },
                    {TCPIP},
                    0,
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindUnitsTest, OpensEndpointsOneAfterAnotherEachSendingItsProbeBeforeTheNext) {
    sockets.Fail(FakeSockets::Call::Bind, 3, EADDRNOTAVAIL);

    Find();

    EXPECT_THAT(sockets.log,
                ElementsAre("socket 3", "nonblocking 3", "broadcast 3", "interfaces 3",
                            "bind 3 10.0.0.1", "sendto 3 10.0.0.1 -> 255.255.255.255:8001 [0 1 ]",
                            "socket 4", "nonblocking 4", "broadcast 4", "bind 4 192.168.1.5",
                            "sendto 4 192.168.1.5 -> 255.255.255.255:8001 [0 1 ]", "socket 5",
                            "nonblocking 5", "broadcast 5", "bind 5 127.0.0.1 failed 99", BIND_99,
                            "close 3", "close 4", "close 5"));
}

TEST_F(FindUnitsTest, SendsTheProbeFromEveryInterfaceInListOrder) {
    Find();

    ASSERT_EQ(sockets.sent.size(), 3u);
    const Ipv4Address from[] = {IF0, IF1, IF2};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sockets.sent[i].from, from[i]);
        EXPECT_EQ(sockets.sent[i].data, PROBE);
        EXPECT_EQ(sockets.sent[i].to, LIMITED_BROADCAST);
        EXPECT_EQ(sockets.sent[i].port, UNIT_PORT);
    }
}

// A receive error, in a pass or while a pause reads an arrival: box, every endpoint closed, bar
// hidden, cursor off, in this order; the rows read so far stay, unsorted.
struct ReceiveError {
    const char* name;
    int failingCall;  // counted over all recvfrom calls of the run
    const char* failedLine;
};

void PrintTo(const ReceiveError& row, std::ostream* os) {
    *os << row.name;
}

class FindReceiveErrorTest : public FindUnitsTest,
                             public ::testing::WithParamInterface<ReceiveError> {};

TEST_P(FindReceiveErrorTest, EndsTheRunAfterClosingEverything) {
    sockets.Queue(0, Reply(0xB0));
    sockets.Queue(0, Reply(0x1F));
    sockets.Queue(1, Reply(0x22), milliseconds{50});
    sockets.Fail(FakeSockets::Call::RecvFrom, GetParam().failingCall, ECONNREFUSED);

    EXPECT_EQ(Find(), FIND_FAILED);

    EXPECT_THAT(LogFrom(GetParam().failedLine),
                ElementsAre(GetParam().failedLine, BOX_TCPIP, "close 3", "close 4", "close 5",
                            "bar hide", "cursor off"));
    EXPECT_THAT(Boxes(), ElementsAre(BOX_TCPIP));
    EXPECT_THAT(found, ElementsAre(Row(0xB0), Row(0x1F)));
    ExpectAllClosed();
}

// Pass 1 reads socket 3 twice and finds it empty (calls 1 to 3), then finds 4 and 5 empty (calls
// 4 and 5); its pause wakes at 50 ms and reads 3 (call 6) and 4 (call 7).
INSTANTIATE_TEST_SUITE_P(Rows, FindReceiveErrorTest,
                         ::testing::Values(ReceiveError{"InAPass", 4, "recvfrom 4 failed 111"},
                                           ReceiveError{"InAPause", 7, "recvfrom 4 failed 111"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindUnitsTest, NoInterfaceListensThirtyPassesAndFindsNoUnits) {
    sockets.interfaces.clear();

    EXPECT_EQ(Find(), FIND_NO_UNITS);

    EXPECT_THAT(sockets.sent, IsEmpty());
    EXPECT_EQ(sockets.Made().size(), 1u);
    ExpectAllClosed();
    EXPECT_THAT(sockets.Lines("bar"), ::testing::Contains("bar show 0..3000 step 100"));
    EXPECT_EQ(sockets.Lines("bar step").size(), static_cast<std::size_t>(FIND_PASSES));
    EXPECT_EQ(sockets.Lines("wait").size(), static_cast<std::size_t>(FIND_PASSES));
    EXPECT_EQ(sockets.Now(), milliseconds{FIND_PASSES * FIND_PASS_MS});
    EXPECT_THAT(found, IsEmpty());
    EXPECT_THAT(LogFrom("close"), ElementsAre("close 3", "bar hide", "cursor off", BOX_NO_UNITS));
}

TEST_F(FindUnitsTest, ListensWithCursorAndBarAndOrdersWhatItFound) {
    sockets.Queue(2, Reply(0xB0));
    sockets.Queue(0, Reply(0x1F), milliseconds{730});

    EXPECT_EQ(Find(), FIND_UNITS_FOUND);

    EXPECT_THAT(found, ElementsAre(Row(0x1F), Row(0xB0)));
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_EQ(sockets.Lines("bar step").size(), static_cast<std::size_t>(FIND_PASSES));
    EXPECT_THAT(LogFrom("cursor on"), ::testing::Contains("bar show 0..3000 step 100"));
    EXPECT_THAT(LogFrom("close"),
                ElementsAre("close 3", "close 4", "close 5", "bar hide", "cursor off"));
    ExpectAllClosed();
}

// The window is three seconds from the probes, whenever the replies come within it.
struct Arrival {
    milliseconds delay;
    bool listed;
};

void PrintTo(const Arrival& arrival, std::ostream* os) {
    *os << arrival.delay.count() << " ms";
}

class FindWindowTest : public FindUnitsTest, public ::testing::WithParamInterface<Arrival> {};

TEST_P(FindWindowTest, ListsAReplyOnlyWithinThreeSeconds) {
    sockets.Queue(1, Reply(7), GetParam().delay);

    EXPECT_EQ(Find(), GetParam().listed ? FIND_UNITS_FOUND : FIND_NO_UNITS);

    EXPECT_EQ(found.size(), GetParam().listed ? 1u : 0u);
    EXPECT_EQ(sockets.Now(), milliseconds{3000}) << "an arrival does not shorten the window";
    EXPECT_EQ(sockets.Lines("bar step").size(), static_cast<std::size_t>(FIND_PASSES));
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, FindWindowTest,
    ::testing::Values(Arrival{milliseconds{0}, true}, Arrival{milliseconds{450}, true},
                      Arrival{milliseconds{2950}, true}, Arrival{milliseconds{2999}, true},
                      Arrival{milliseconds{3000}, false}, Arrival{milliseconds{3050}, false}));

// What a datagram's length does to it: empty ones and ones longer than a unit sends are passed
// over, and the run goes on.
struct Datagrams {
    const char* name;
    std::vector<std::string> datagrams;  // arriving in this order on one endpoint
    std::vector<std::string> rows;
};

void PrintTo(const Datagrams& row, std::ostream* os) {
    *os << row.name;
}

class FindLengthTest : public FindUnitsTest, public ::testing::WithParamInterface<Datagrams> {};

TEST_P(FindLengthTest, KeepsOnlyDatagramsOfOneTo255Bytes) {
    for (const std::string& datagram : GetParam().datagrams) {
        sockets.Queue(0, datagram);
    }

    EXPECT_EQ(Find(), GetParam().rows.empty() ? FIND_NO_UNITS : FIND_UNITS_FOUND);

    EXPECT_EQ(found, GetParam().rows);
    EXPECT_THAT(Boxes(), ::testing::Not(::testing::Contains(BOX_TCPIP)));
    ExpectAllClosed();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FindLengthTest,
    ::testing::Values(Datagrams{"ZeroBytesIgnored", {"", Reply(1)}, {Row(1)}},
                      Datagrams{"OnlyZeroBytes", {""}, {}},
                      Datagrams{"OversizeDroppedOthersListed",
                                {Reply(1), Reply(2, MAX_REPLY_LEN + 1), Reply(3)},
                                {Row(1), Row(3)}},
                      Datagrams{
                          "LongestListed", {Reply(4, MAX_REPLY_LEN)}, {Row(4, MAX_REPLY_LEN)}},
                      Datagrams{"OnlyOversize", {std::string(300, 'Y')}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Many units on one network: none is lost to a limit of one read per pass, whether they answer
// at once or spread over the window.
struct Crowd {
    const char* name;
    unsigned units;
    milliseconds first;
    milliseconds spacing;
};

void PrintTo(const Crowd& row, std::ostream* os) {
    *os << row.name;
}

class FindCrowdTest : public FindUnitsTest, public ::testing::WithParamInterface<Crowd> {};

TEST_P(FindCrowdTest, ListsEveryUnitThatAnswersOnOneEndpoint) {
    const Crowd& crowd = GetParam();
    std::vector<std::string> rows;
    for (unsigned n = 1; n <= crowd.units; ++n) {
        sockets.Queue(1, Reply(n), crowd.first + crowd.spacing * (n - 1));
        rows.push_back(Row(n));
    }

    EXPECT_EQ(Find(), FIND_UNITS_FOUND);

    EXPECT_THAT(found, ElementsAreArray(rows));
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, FindCrowdTest,
    ::testing::Values(Crowd{"FortyFiveAtOnce", 45, milliseconds{0}, milliseconds{0}},
                      Crowd{"NinetySpreadOverTheWindow", 90, milliseconds{5}, milliseconds{33}},
                      Crowd{"ThousandAtOnce", 1000, milliseconds{0}, milliseconds{0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindUnitsTest, FloodOnOneEndpointDoesNotKeepTheOthersWaiting) {
    for (unsigned n = 1; n <= 600; ++n) {
        sockets.Queue(0, Reply(n));
    }
    sockets.Queue(1, Reply(0xFFFF));

    EXPECT_EQ(Find(), FIND_UNITS_FOUND);

    const auto firstOnSecond = std::find(sockets.log.begin(), sockets.log.end(),
                                         "recvfrom 4 " + std::to_string(Reply(0xFFFF).size()));
    const auto readsBefore = std::count_if(sockets.log.begin(), firstOnSecond, [](const auto& l) {
        return l.starts_with("recvfrom 3 ");
    });
    EXPECT_LT(readsBefore, 600);
    EXPECT_EQ(found.size(), 601u);
}

TEST_F(FindUnitsTest, OneReplyOnTwoEndpointsIsListedOnce) {
    sockets.Queue(0, Reply(5));
    sockets.Queue(1, Reply(5), milliseconds{120});

    EXPECT_EQ(Find(), FIND_UNITS_FOUND);

    EXPECT_THAT(found, ElementsAre(Row(5)));
}

TEST_F(FindUnitsTest, NextRunWorksAfterAFailedBind) {
    sockets.Fail(FakeSockets::Call::Bind, 2, EADDRNOTAVAIL);
    ASSERT_EQ(Find(), FIND_FAILED);
    sockets.Queue(2, Reply(9));

    EXPECT_EQ(Find(), FIND_UNITS_FOUND);

    EXPECT_THAT(found, ElementsAre(Row(9)));
    EXPECT_THAT(Boxes(), ElementsAre(BIND_99));
    EXPECT_EQ(sockets.sent.size(), 1u + 3u);
    ExpectAllClosed();
}

}  // namespace
}  // namespace quernet::test
