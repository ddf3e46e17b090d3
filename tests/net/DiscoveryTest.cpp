/*
 * Runs FindUnits on fake sockets whose clock moves only as the run waits, so that whole windows
 * are checked to the millisecond. A test sets up interfaces, failures and queued replies, calls
 * Find, and then reads the result, the list `found`, the boxes and the order of the log. The tests
 * follow a run through opening and probing, listening in passes of 100 ms, and closing, and then
 * through the options that filter, shorten or steer it. Replies are queued by the interface's
 * place in the list, from 0, while the log shows socket numbers, which start at 3.
 */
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
using ::testing::Pair;

// Stands in the list before each run, so that a test can tell a list left alone from one that was
// cleared.
const std::string EARLIER_ROW = "row of an earlier run";

class FindUnitsTest : public NetTest {
  protected:
    FindResult Find(const FindOptions& options = {}) {
        return FindUnits(sockets, observer, found, options);
    }

    /// The log from the first line that begins with `line` on.
    std::vector<std::string> LogFrom(std::string_view line) const {
        // Without a match the iterator is the end of the log and the result is empty, which makes
        // a comparison with expected lines fail instead of reading past the end.
        const auto first = std::find_if(sockets.log.begin(), sockets.log.end(),
                                        [&](const std::string& l) { return l.starts_with(line); });
        return {first, sockets.log.end()};
    }

    UnitList found{EARLIER_ROW};
};

// Failures that end the run before it listens: the first socket, the interface query, and
// every interface refusing. Each has its box, closes what it made, and leaves the list of the
// previous run alone.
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

    EXPECT_EQ(Find(), FindResult::Failed);

    EXPECT_EQ(Boxes(), row.boxes);
    EXPECT_EQ(sockets.sent.size(), row.probes);
    EXPECT_EQ(sockets.Made().size(), row.made);
    ExpectAllClosed();
    // The log from the first box on must be just this: the box, then one close for each socket
    // made, in order. Anything else logged after the box breaks the comparison.
    std::vector<std::string> boxThenCloses = row.boxes;
    for (const SocketHandle s : sockets.Made()) {
        boxThenCloses.push_back("close " + std::to_string(s));
    }
    EXPECT_EQ(LogFrom("box"), boxThenCloses);
    // The list is emptied only once a run gets as far as listening, so a user whose run could not
    // start still sees the earlier rows.
    EXPECT_THAT(found, ElementsAre(EARLIER_ROW));
    // Cursor and bar belong to the listening part; had they been switched on here, something would
    // also have to switch them off.
    EXPECT_THAT(sockets.Lines("cursor"), IsEmpty());
    EXPECT_THAT(sockets.Lines("bar"), IsEmpty());
    EXPECT_THAT(sockets.Lines("recvfrom"), IsEmpty());
}

const std::string BIND_98 = "box bind failed with error 98\n";
const std::string BIND_99 = "box bind failed with error 99\n";
const std::string TCPIP(BOX_TCPIP);

// The box shown is that of the first refusal: in the row where every bind fails it names 98,
// although the two later binds fail with 99. Unlike the sending of a command, a failed interface
// query shows a box here.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindOpenFailureTest,
    ::testing::Values(
        OpenFailure{"FirstSocket",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::Socket, 1, EMFILE); },
                    {TCPIP},
                    0,
                    0},
        OpenFailure{"FirstSocketStaysBlocking",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::SetNonBlocking, 1, EINVAL); },
                    {TCPIP},
                    0,
                    1},
        OpenFailure{
            "FirstSocketWithoutBroadcast",
            [](FakeSockets& s) { s.Fail(FakeSockets::Call::AllowBroadcast, 1, ENOPROTOOPT); },
            {TCPIP},
            0,
            1},
        OpenFailure{"InterfaceQuery",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::InterfaceList, 1, EFAULT); },
                    {TCPIP},
                    0,
                    1},
        OpenFailure{"MoreInterfacesThanTheBound",
                    [](FakeSockets& s) {
                        s.interfaces.assign(MAX_INTERFACES + 1, {"eth0", IF0});
                    },
                    {TCPIP},
                    0,
                    1},
        OpenFailure{"EveryBind",
                    [](FakeSockets& s) {
                        s.Fail(FakeSockets::Call::Bind, 1, EADDRINUSE);
                        s.Fail(FakeSockets::Call::Bind, 2, EADDRNOTAVAIL);
                        s.Fail(FakeSockets::Call::Bind, 3, EADDRNOTAVAIL);
                    },
                    {BIND_98},
                    0,
                    3},
        OpenFailure{"EveryInterfaceAtAnotherStep",
                    [](FakeSockets& s) {
                        // Calls are counted by kind, not by interface. eth0 binds (bind 1) and
                        // fails to send; wlan0 gets no socket and so never binds; lo therefore
                        // makes bind 2, which fails. That leaves two sockets made and the box of
                        // the failed send.
                        s.Fail(FakeSockets::Call::SendTo, 1, EPERM);
                        s.Fail(FakeSockets::Call::Socket, 2, ENFILE);
                        s.Fail(FakeSockets::Call::Bind, 2, EADDRNOTAVAIL);
                    },
                    {TCPIP},
                    0,
                    2},
        OpenFailure{"OnlyInterfaceShortProbe",
                    [](FakeSockets& s) {
                        // The probe is four bytes and the send reports two. The short datagram
                        // still counts in `probes`, but its endpoint may not listen, and with no
                        // other interface the run fails.
                        s.interfaces.resize(1);
                        s.ShortSend(1, 2);
                    },
                    {TCPIP},
                    1,
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

// Some interfaces refuse (their socket cannot be made, bound or sent on): the run goes on with
// the others, lists what they heard, and shows the box of the first refusal once, after the run.
// A unit answers on every interface; only the endpoints that sent listen.
struct Refusal {
    const char* name;
    void (*script)(FakeSockets&);
    std::vector<std::string> refused;
    std::string box;
    std::vector<Ipv4Address> probed;
    std::vector<unsigned> units;  // listed, in order
};

void PrintTo(const Refusal& row, std::ostream* os) {
    *os << row.name;
}

class FindRefusalTest : public FindUnitsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FindRefusalTest, GoesOnWithTheOtherInterfacesAndTellsOnceAfterwards) {
    const Refusal& row = GetParam();
    row.script(sockets);
    // Replies wait at the refused interfaces as well; their units must stay out of the list.
    for (unsigned endpoint = 0; endpoint < 3; ++endpoint) {
        sockets.Queue(endpoint, Reply(0x10 + endpoint), milliseconds{200});
    }

    EXPECT_EQ(Find(), FindResult::UnitsFound);

    EXPECT_EQ(sockets.Lines("refused"), row.refused);
    std::vector<Ipv4Address> probed;
    for (const FakeSockets::Sent& sent : sockets.sent) {
        // A short send is recorded too, so only those that report the full length of the probe
        // count as probed.
        if (sent.result == static_cast<long>(PROBE.size())) {
            probed.push_back(sent.from);
        }
    }
    EXPECT_EQ(probed, row.probed);
    std::vector<std::string> rows;
    for (const unsigned unit : row.units) {
        rows.push_back(Row(unit));
    }
    EXPECT_EQ(found, rows);
    EXPECT_THAT(Boxes(), ElementsAre(row.box));
    // In a run that went on, the box waits until the bar is hidden and the cursor restored; in a
    // run that could not start it comes before the closes.
    EXPECT_EQ(LastLines(3), (std::vector<std::string>{"bar hide", "cursor off", row.box}));
    EXPECT_EQ(sockets.Lines("bar step").size(), static_cast<std::size_t>(FIND_PASSES));
    ExpectAllClosed();
}

// The number at the end of a refusal line is the error number, such as 23 for ENFILE or 98 for
// EADDRINUSE. A short send has no error of its own and is logged with 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindRefusalTest,
    ::testing::Values(
        Refusal{"SendOnTheFirst",
                [](FakeSockets& s) { s.Fail(FakeSockets::Call::SendTo, 1, EPERM); },
                {"refused eth0 send 1"},
                TCPIP,
                {IF1, IF2},
                {0x11, 0x12}},
        Refusal{"SecondSocket",
                [](FakeSockets& s) { s.Fail(FakeSockets::Call::Socket, 2, ENFILE); },
                {"refused wlan0 socket 23"},
                TCPIP,
                {IF0, IF2},
                {0x10, 0x12}},
        Refusal{"SecondSocketStaysBlocking",
                [](FakeSockets& s) { s.Fail(FakeSockets::Call::SetNonBlocking, 2, EINVAL); },
                {"refused wlan0 socket 22"},
                TCPIP,
                {IF0, IF2},
                {0x10, 0x12}},
        Refusal{"FirstBind",
                [](FakeSockets& s) { s.Fail(FakeSockets::Call::Bind, 1, EADDRINUSE); },
                {"refused eth0 bind 98"},
                BIND_98,
                {IF1, IF2},
                {0x11, 0x12}},
        Refusal{"LastBind",
                [](FakeSockets& s) { s.Fail(FakeSockets::Call::Bind, 3, EADDRNOTAVAIL); },
                {"refused lo bind 99"},
                BIND_99,
                {IF0, IF1},
                {0x10, 0x11}},
        Refusal{"ShortProbe",
                [](FakeSockets& s) { s.ShortSend(2, 2); },
                {"refused wlan0 send 0"},
                TCPIP,
                {IF0, IF2},
                {0x10, 0x12}},
        Refusal{"TwoRefuseTheFirstBoxOnly",
                [](FakeSockets& s) {
                    // eth0 was bound before its send failed, so bind 2 is that of wlan0. The box
                    // is chosen by the order of the interfaces, which makes it the one of the send
                    // and not of the bind.
                    s.Fail(FakeSockets::Call::SendTo, 1, EPERM);
                    s.Fail(FakeSockets::Call::Bind, 2, EADDRNOTAVAIL);
                },
                {"refused eth0 send 1", "refused wlan0 bind 99"},
                TCPIP,
                {IF2},
                {0x12}}),
    [](const auto& info) { return std::string(info.param.name); });

// The run itself succeeded, so the result is NoUnits and not Failed. The refusal is told first,
// since it may be the reason why nothing was found.
TEST_F(FindUnitsTest, RefusalWithNoUnitOnTheOthersShowsItsBoxThenNoUnitsFound) {
    sockets.Fail(FakeSockets::Call::SendTo, 1, EPERM);

    EXPECT_EQ(Find(), FindResult::NoUnits);

    EXPECT_THAT(Boxes(), ElementsAre(BOX_TCPIP, BOX_NO_UNITS));
    EXPECT_THAT(found, IsEmpty());
}

// The interface query uses the first socket, before that socket is bound. The refused socket 4 is
// not closed on the spot: no close line appears before listening starts, and the closes at the end
// of a run include it.
TEST_F(FindUnitsTest, OpensEndpointsOneAfterAnotherEachSendingItsProbeBeforeTheNext) {
    sockets.Fail(FakeSockets::Call::Bind, 2, EADDRNOTAVAIL);

    Find();

    // The line that turns the cursor on ends the opening part, so everything before it is the
    // whole sequence of opening calls.
    const auto listening = std::find(sockets.log.begin(), sockets.log.end(), "cursor on");
    EXPECT_THAT(
        std::vector<std::string>(sockets.log.begin(), listening),
        ElementsAre("socket 3", "nonblocking 3", "broadcast 3", "interfaces 3", "bind 3 10.0.0.1",
                    "sendto 3 10.0.0.1 -> 255.255.255.255:8001 [0 1 ]", "socket 4", "nonblocking 4",
                    "broadcast 4", "bind 4 192.168.1.5 failed 99", "refused wlan0 bind 99",
                    "socket 5", "nonblocking 5", "broadcast 5", "bind 5 127.0.0.1",
                    "sendto 5 127.0.0.1 -> 255.255.255.255:8001 [0 1 ]"));
}

// A computer with container and VM bridges and aliases: every address up to the bound gets its
// endpoint, and a unit behind the last one is found.
class FindManyInterfacesTest : public FindUnitsTest,
                               public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FindManyInterfacesTest, ProbesEveryAddressAndFindsTheUnitBehindTheLast) {
    const std::size_t count = GetParam();
    sockets.interfaces.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // Counting up from IF0 gives each endpoint an address of its own, so the sender of the
        // last probe can be told from the others.
        sockets.interfaces.push_back({"br" + std::to_string(i), IF0 + static_cast<Ipv4Address>(i)});
    }
    // The only reply waits at the last endpoint; a run that dropped interfaces at the end of the
    // list would find nothing.
    sockets.Queue(count - 1, Reply(0x42), milliseconds{100});

    EXPECT_EQ(Find(), FindResult::UnitsFound);

    EXPECT_EQ(sockets.sent.size(), count);
    EXPECT_EQ(sockets.sent.back().from, sockets.interfaces.back().address);
    EXPECT_THAT(found, ElementsAre(Row(0x42)));
    EXPECT_THAT(Boxes(), IsEmpty());
    ExpectAllClosed();
}

// The bound itself has to work, while one address more fails the run, as the table of opening
// failures shows.
INSTANTIATE_TEST_SUITE_P(Counts, FindManyInterfacesTest, ::testing::Values(11, 12, MAX_INTERFACES));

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

// The closes come right after the box, and only then are the bar and cursor put back. The earlier
// row is gone because listening had begun, and 0xB0 stays ahead of 0x1F because a failed run does
// not sort. Row 0x22 is missing in both cases, since the read on its socket is the one that fails.
TEST_P(FindReceiveErrorTest, EndsTheRunAfterClosingEverything) {
    sockets.Queue(0, Reply(0xB0));
    sockets.Queue(0, Reply(0x1F));
    sockets.Queue(1, Reply(0x22), milliseconds{50});
    sockets.Fail(FakeSockets::Call::RecvFrom, GetParam().failingCall, ECONNREFUSED);

    EXPECT_EQ(Find(), FindResult::Failed);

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

// Having no interface is no error: the one socket made for the query is closed, and the run still
// waits its whole window of 30 times 100 ms, with one wait and one step of the bar for each pass.
TEST_F(FindUnitsTest, NoInterfaceListensThirtyPassesAndFindsNoUnits) {
    sockets.interfaces.clear();

    EXPECT_EQ(Find(), FindResult::NoUnits);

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

TEST_F(FindUnitsTest, RepliesThatComeOneByOneAreLetGatherAndReadTogether) {
    constexpr unsigned REPLIES = 40;
    for (unsigned n = 0; n < REPLIES; ++n) {
        // The replies lie 10 microseconds apart, from 10 ms to 10.39 ms, all within the first
        // pass.
        sockets.Queue(0, Reply(n), milliseconds{10} + n * std::chrono::microseconds{10});
    }

    EXPECT_EQ(Find(), FindResult::UnitsFound);

    EXPECT_EQ(found.size(), REPLIES);
    // A wake for each reply would be 40 more; a pass ends in one wait each.
    EXPECT_LE(sockets.Lines("wait").size(), static_cast<std::size_t>(FIND_PASSES) + 8)
        << "replies read one wake each";
}

TEST_F(FindUnitsTest, ListensWithCursorAndBarAndOrdersWhatItFound) {
    // The larger key comes first and on the last interface, so neither the order of arrival nor
    // that of the interfaces gives the expected list; only sorting by key does.
    sockets.Queue(2, Reply(0xB0));
    sockets.Queue(0, Reply(0x1F), milliseconds{730});

    EXPECT_EQ(Find(), FindResult::UnitsFound);

    EXPECT_THAT(found, ElementsAre(Row(0x1F), Row(0xB0)));
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_EQ(sockets.Lines("bar step").size(), static_cast<std::size_t>(FIND_PASSES));
    EXPECT_THAT(LogFrom("cursor on"), ::testing::Contains("bar show 0..3000 step 100"));
    EXPECT_THAT(LogFrom("close"),
                ElementsAre("close 3", "close 4", "close 5", "bar hide", "cursor off"));
    ExpectAllClosed();
}

// The window is its passes of 100 ms from the probes (three seconds unless asked otherwise),
// whenever the replies come within it.
struct Arrival {
    int passes;
    milliseconds delay;
    bool listed;
};

void PrintTo(const Arrival& arrival, std::ostream* os) {
    *os << arrival.passes << " passes, " << arrival.delay.count() << " ms";
}

class FindWindowTest : public FindUnitsTest, public ::testing::WithParamInterface<Arrival> {};

TEST_P(FindWindowTest, ListsAReplyOnlyWithinTheWindow) {
    const Arrival& arrival = GetParam();
    sockets.Queue(1, Reply(7), arrival.delay);
    FindOptions options;  // the rows of three seconds run with the default, as the window does
    if (arrival.passes != FIND_PASSES) {
        options.passes = arrival.passes;
    }

    // One check serves both sides of the limit, because a reply that comes too late leaves the
    // same result as silence.
    EXPECT_EQ(Find(options), arrival.listed ? FindResult::UnitsFound : FindResult::NoUnits);

    EXPECT_EQ(found.size(), arrival.listed ? 1u : 0u);
    EXPECT_EQ(sockets.Now(), milliseconds{arrival.passes * 100})
        << "an arrival does not shorten the window";
    EXPECT_EQ(sockets.Lines("bar step").size(), static_cast<std::size_t>(arrival.passes));
    EXPECT_THAT(sockets.Lines("bar show"),
                ElementsAre("bar show 0.." + std::to_string(arrival.passes * 100) + " step 100"));
}

// The end of the window does not belong to it: with 30 passes a reply at 2999 ms is listed and one
// at 3000 ms is not. The rows with 50 and 4 passes move that edge to 5000 and 400 ms, which shows
// that it follows the option.
INSTANTIATE_TEST_SUITE_P(
    Arrivals, FindWindowTest,
    ::testing::Values(Arrival{30, milliseconds{0}, true}, Arrival{30, milliseconds{450}, true},
                      Arrival{30, milliseconds{2950}, true}, Arrival{30, milliseconds{2999}, true},
                      Arrival{30, milliseconds{3000}, false},
                      Arrival{30, milliseconds{3050}, false}, Arrival{50, milliseconds{4999}, true},
                      Arrival{50, milliseconds{5000}, false}, Arrival{4, milliseconds{399}, true},
                      Arrival{4, milliseconds{400}, false}));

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

// All datagrams of a row go to one endpoint, so one that is passed over must not stop the reading
// of those behind it.
TEST_P(FindLengthTest, KeepsOnlyDatagramsOfOneTo255Bytes) {
    for (const std::string& datagram : GetParam().datagrams) {
        sockets.Queue(0, datagram);
    }

    EXPECT_EQ(Find(), GetParam().rows.empty() ? FindResult::NoUnits : FindResult::UnitsFound);

    EXPECT_EQ(found, GetParam().rows);
    // An odd length is no receive error. The box for no units may still appear, so only the other
    // one is ruled out.
    EXPECT_THAT(Boxes(), ::testing::Not(::testing::Contains(BOX_TCPIP)));
    ExpectAllClosed();
}

// MAX_REPLY_LEN is the last length kept: the reply of just that length is listed whole, and one
// byte more drops the datagram instead of cutting it.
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
    // The units are numbered upwards, so the expected rows are already in the order the run sorts
    // them into.
    for (unsigned n = 1; n <= crowd.units; ++n) {
        sockets.Queue(1, Reply(n), crowd.first + crowd.spacing * (n - 1));
        rows.push_back(Row(n));
    }

    EXPECT_EQ(Find(), FindResult::UnitsFound);

    EXPECT_THAT(found, ElementsAreArray(rows));
}

// In the spread crowd unit n answers at 5 + 33 * (n - 1) ms, the 90th at 2942 ms, just inside the
// window of 3000 ms. The crowds that answer at once show that reading goes on until the endpoint
// is empty.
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
    // Its number lies outside 1 to 600, so it cannot be taken for a repeat of a queued reply.
    sockets.Queue(1, Reply(0xFFFF));

    EXPECT_EQ(Find(), FindResult::UnitsFound);

    // If the second endpoint were never read, find would give the end of the log; the count below
    // would then reach 600 and the test would fail.
    const auto firstOnSecond = std::find(sockets.log.begin(), sockets.log.end(),
                                         "recvfrom 4 " + std::to_string(Reply(0xFFFF).size()));
    const auto readsBefore = std::count_if(sockets.log.begin(), firstOnSecond, [](const auto& l) {
        return l.starts_with("recvfrom 3 ");
    });
    // Fewer than 600 reads before the other endpoint's turn means that the reads on one endpoint
    // are limited per turn. The size of the list then shows that what was left over is read later
    // and not lost.
    EXPECT_LT(readsBefore, 600);
    EXPECT_EQ(found.size(), 601u);
}

// Duplicates are told by the row and not by the endpoint, so a unit heard on two interfaces gives
// one row.
TEST_F(FindUnitsTest, OneReplyOnTwoEndpointsIsListedOnce) {
    sockets.Queue(0, Reply(5));
    sockets.Queue(1, Reply(5), milliseconds{120});

    EXPECT_EQ(Find(), FindResult::UnitsFound);

    EXPECT_THAT(found, ElementsAre(Row(5)));
}

TEST_F(FindUnitsTest, TellsEachKeptRowOnceWithItsSenderAndTheInterfaceItCameIn) {
    constexpr Ipv4Address UNIT_A = Ipv4(10, 0, 0, 50);
    constexpr Ipv4Address UNIT_B = Ipv4(192, 168, 1, 60);
    sockets.Queue(1, Reply(0xB), milliseconds{10}, UNIT_B);
    sockets.Queue(0, Reply(0xA), milliseconds{20}, UNIT_A);
    sockets.Queue(1, Reply(0xA), milliseconds{30}, UNIT_A);  // A heard on wlan0 as well
    std::vector<std::pair<std::string, ReplyOrigin>> told;
    FindOptions options;
    // The row is copied into `told` during the call, and the capture by reference is sound because
    // the run ends before `told` goes out of scope.
    options.onRow = [&](const std::string& row, const ReplyOrigin& origin) {
        told.emplace_back(row, origin);
    };

    EXPECT_EQ(Find(options), FindResult::UnitsFound);

    // The calls come in the order of arrival, 0xB before 0xA, while the finished list is sorted.
    // For the unit heard twice the origin is that of the first reply.
    EXPECT_THAT(told, ElementsAre(Pair(Row(0xB), ReplyOrigin{UNIT_B, {"wlan0", IF1}}),
                                  Pair(Row(0xA), ReplyOrigin{UNIT_A, {"eth0", IF0}})));
    EXPECT_THAT(found, ElementsAre(Row(0xA), Row(0xB)));
}

// Only the named interfaces are probed and listened on, each with every address it has, in the
// order of the interface list.
struct Filter {
    const char* name;
    std::vector<std::string> only;
    std::vector<Ipv4Address> probed;
    std::vector<unsigned> units;  // whose replies are listed
};

void PrintTo(const Filter& row, std::ostream* os) {
    *os << row.name;
}

class FindFilterTest : public FindUnitsTest, public ::testing::WithParamInterface<Filter> {};

// A second address of eth0, placed third in the list, so that the addresses of one name are not
// neighbours.
constexpr Ipv4Address ALIAS = Ipv4(10, 0, 1, 1);

TEST_P(FindFilterTest, ProbesOnlyTheNamedInterfaces) {
    const Filter& filter = GetParam();
    sockets.interfaces = {{"eth0", IF0}, {"wlan0", IF1}, {"eth0", ALIAS}, {"lo", IF2}};
    for (unsigned endpoint = 0; endpoint < 4; ++endpoint) {
        // The first argument is the place in the interface list, not among the sockets opened:
        // with only wlan0 named its reply is still the one queued at 1.
        sockets.Queue(endpoint, Reply(0x10 + endpoint));
    }
    FindOptions options;
    options.interfaces = filter.only;

    EXPECT_EQ(Find(options), filter.units.empty() ? FindResult::NoUnits : FindResult::UnitsFound);

    std::vector<Ipv4Address> probed;
    for (const FakeSockets::Sent& sent : sockets.sent) {
        EXPECT_EQ(sent.data, PROBE);
        probed.push_back(sent.from);
    }
    EXPECT_EQ(probed, filter.probed);
    // As many binds as probes: an interface that is left out is not even bound, so it cannot hear
    // a reply.
    EXPECT_EQ(sockets.Lines("bind").size(), filter.probed.size());
    std::vector<std::string> rows;
    for (const unsigned unit : filter.units) {
        rows.push_back(Row(unit));
    }
    EXPECT_EQ(found, rows);
    ExpectAllClosed();
}

// No names means every interface. The order of the names does not matter: naming lo before eth0
// still probes IF0, ALIAS and then IF2. A name that fits no interface gives a run that finds
// nothing, not a failure.
INSTANTIATE_TEST_SUITE_P(
    Filters, FindFilterTest,
    ::testing::Values(
        Filter{"NoneNamedProbesEvery", {}, {IF0, IF1, ALIAS, IF2}, {0x10, 0x11, 0x12, 0x13}},
        Filter{"One", {"wlan0"}, {IF1}, {0x11}},
        Filter{"EveryAddressInListOrder", {"lo", "eth0"}, {IF0, ALIAS, IF2}, {0x10, 0x12, 0x13}},
        Filter{"UnknownNameProbesNone", {"eth9"}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that expects N unit interfaces ends as soon as the Nth distinct one has answered; a
// unit heard again does not count twice.
struct EarlyEnd {
    const char* name;
    std::size_t expect;
    milliseconds ends;
    std::vector<unsigned> units;  // listed, in order
};

void PrintTo(const EarlyEnd& row, std::ostream* os) {
    *os << row.name;
}

class FindEarlyEndTest : public FindUnitsTest, public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(FindEarlyEndTest, EndsWhenEnoughUnitInterfacesHaveAnswered) {
    const EarlyEnd& row = GetParam();
    // Unit 3 answers at 100 ms and again at 200 ms on another interface, unit 2 at 700 ms and unit
    // 1 at 1500 ms. Expecting two therefore ends the run at 700 ms, since counting replies instead
    // of units would end it at 200 ms.
    sockets.Queue(0, Reply(3), milliseconds{100});
    sockets.Queue(1, Reply(3), milliseconds{200});
    sockets.Queue(1, Reply(2), milliseconds{700});
    sockets.Queue(2, Reply(1), milliseconds{1500});
    FindOptions options;
    options.expect = row.expect;

    EXPECT_EQ(Find(options), FindResult::UnitsFound);

    // The clock stands at the arrival that completed the count, so no further wait followed it.
    EXPECT_EQ(sockets.Now(), row.ends);
    std::vector<std::string> rows;
    for (const unsigned unit : row.units) {
        rows.push_back(Row(unit));
    }
    EXPECT_EQ(found, rows);
    EXPECT_THAT(Boxes(), IsEmpty());
    // An early end goes through the same closing steps, in the same order, as a full window.
    EXPECT_THAT(LogFrom("close"),
                ElementsAre("close 3", "close 4", "close 5", "bar hide", "cursor off"));
}

// Zero stands for no expectation and not for an expectation met at once. A number that is not
// reached does no harm either: the run lasts its 3000 ms and lists the three units it heard.
INSTANTIATE_TEST_SUITE_P(
    Expectations, FindEarlyEndTest,
    ::testing::Values(
        EarlyEnd{"One", 1, milliseconds{100}, {3}},
        EarlyEnd{"TwoNotCountingARepeat", 2, milliseconds{700}, {2, 3}},
        EarlyEnd{"Three", 3, milliseconds{1500}, {1, 2, 3}},
        EarlyEnd{"MoreThanAnswerListensTheWholeWindow", 4, milliseconds{3000}, {1, 2, 3}},
        EarlyEnd{"NoneExpectedListensTheWholeWindow", 0, milliseconds{3000}, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The caller decides after each pass, told how many replies it read (a repeat too): listen on,
// probe again from every endpoint, or end. A probe again is answered in the same run, and a unit
// heard twice is listed once.
TEST_F(FindUnitsTest, CallerProbesAgainAndEndsTheRun) {
    sockets.interfaces.resize(2);
    sockets.Queue(0, Reply(1), milliseconds{50});
    std::vector<std::pair<int, std::size_t>> passes;
    FindOptions options;
    // Called for a new row only, so the repeat queued here does not queue another one in turn.
    options.onRow = [&](const std::string& row, const ReplyOrigin&) {
        if (row == Row(1)) {
            sockets.Queue(1, Reply(1), milliseconds{10});
        }
    };
    // Passes count from 0 and take 100 ms each. Pass 0 reads the reply at 50 ms and its repeat,
    // two in all. After pass 1, at 200 ms, a reply is queued 150 ms ahead, so it falls into pass
    // 3, after which the run ends at 400 ms.
    options.afterPass = [&](int pass, std::size_t replies) {
        passes.emplace_back(pass, replies);
        if (pass == 1) {
            sockets.Queue(0, Reply(2), milliseconds{150});  // the reply to the next probe
            return AfterPass::ProbeAgain;
        }
        // Reads the list the run is filling: it grows as rows are kept, not only at the end.
        return found.size() == 2 ? AfterPass::End : AfterPass::ListenOn;
    };

    EXPECT_EQ(Find(options), FindResult::UnitsFound);

    EXPECT_EQ(passes, (std::vector<std::pair<int, std::size_t>>{{0, 2}, {1, 0}, {2, 0}, {3, 1}}));
    EXPECT_EQ(sockets.Now(), milliseconds{400});
    EXPECT_EQ(found, (std::vector<std::string>{Row(1), Row(2)}));
    EXPECT_EQ(sockets.sent.size(), 2U * 2) << "the probe and the probe again, on both";
    EXPECT_EQ(sockets.sent[2].data, PROBE);
    EXPECT_THAT(Boxes(), IsEmpty());
    ExpectAllClosed();
}

TEST_F(FindUnitsTest, ProbeAgainThatEveryEndpointRefusesEndsTheRunAsAFailure) {
    sockets.interfaces.resize(2);
    // Sends 1 and 2 are the opening probes on the two interfaces, so 3 and 4 are the probe sent
    // again after the first pass.
    sockets.Fail(FakeSockets::Call::SendTo, 3, EPERM);
    sockets.Fail(FakeSockets::Call::SendTo, 4, EPERM);
    FindOptions options;
    options.afterPass = [](int, std::size_t) { return AfterPass::ProbeAgain; };

    // When every endpoint refuses the repeated probe, the run ends as a failure instead of
    // listening out its window. Both refusals are logged, but they share one box.
    EXPECT_EQ(Find(options), FindResult::Failed);

    EXPECT_EQ(sockets.Lines("refused"),
              (std::vector<std::string>{"refused eth0 send 1", "refused wlan0 send 1"}));
    EXPECT_THAT(Boxes(), ElementsAre(BOX_TCPIP));
    EXPECT_EQ(sockets.Now(), milliseconds{100}) << "after the first pass";
    ExpectAllClosed();
}

TEST_F(FindUnitsTest, NextRunWorksAfterEveryBindFailed) {
    for (int bind = 1; bind <= 3; ++bind) {
        sockets.Fail(FakeSockets::Call::Bind, bind, EADDRNOTAVAIL);
    }
    ASSERT_EQ(Find(), FindResult::Failed);
    // Queued only after the failed run. The scripted failures cover binds 1 to 3, so the second
    // run opens all its endpoints and hears this unit on the third.
    sockets.Queue(2, Reply(9));

    EXPECT_EQ(Find(), FindResult::UnitsFound);

    EXPECT_THAT(found, ElementsAre(Row(9)));
    // The one box is that of the first run. The three probes counted below are all from the
    // second, since an endpoint that could not bind sends nothing.
    EXPECT_THAT(Boxes(), ElementsAre(BIND_99));
    EXPECT_EQ(sockets.sent.size(), 3u);
    ExpectAllClosed();
}

}  // namespace
}  // namespace quernet::test
