/*
 * Pins the command that sets a unit's address down to its bytes and its socket calls. Tables feed
 * ConfigCommand values to BuildCommandText and compare the whole text, or expect no text when the
 * ID is refused. The sending tests script interfaces and failures into the fake `sockets` first,
 * then call SendConfigCommand once or twice, and last read the result, the boxes, the datagrams
 * and the log. Failures are addressed by kind of call and its number, counted from 1, so a script
 * depends on the order in which the sender opens its sockets.
 */
#include "ConfigCommand.h"

#include <cerrno>
#include <optional>

#include "NetTestSupport.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Held as a std::string so that the rows below can join it to a literal with +.
const std::string TOKEN(TRAILER_TOKEN);

// The command's values stand in the order ID, DHCP flag, address, mask, gateway, Idx.
struct CommandText {
    const char* name;
    ConfigCommand command;
    std::string text;  // every byte that goes out
};

// GoogleTest finds this by argument lookup and shows the row's name in place of a dump of its
// bytes.
void PrintTo(const CommandText& row, std::ostream* os) {
    *os << row.name;
}

class CommandTextTest : public ::testing::TestWithParam<CommandText> {};

// The builder gives an optional, and an empty one equals no string, so a refused command fails
// here too.
TEST_P(CommandTextTest, IsExactly) {
    EXPECT_EQ(BuildCommandText(GetParam().command), GetParam().text);
}

// Idx '2' picks the form with 6: address, mask and token, with neither the DHCP flag nor the
// gateway. '1', '-' and NUL all pick the form with 5, where a flag of 1 ends the text and 0 is
// followed by the three padded addresses.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTextTest,
    ::testing::Values(
        CommandText{"Dhcp", {"0A1B2C", 1, "", "", "", '1'}, "0A1B2C 5 1"},
        CommandText{"Fixed",
                    {"0A1B2C", 0, "192.168.1.10", "255.255.255.0", "192.168.1.1", '1'},
                    "0A1B2C 5 0 192.168.01.10 255.255.255.00 192.168.01.01"},
        CommandText{"SecondInterface",
                    {"0A1B2C", 0, "192.168.2.10", "255.255.255.0", "0.0.0.0", '2'},
                    "0A1B2C 6 192.168.02.10 255.255.255.00 " + TOKEN},
        CommandText{"SecondInterfaceIgnoresDhcp",
                    {"0A1B2C", 1, "10.0.0.9", "255.0.0.0", "10.0.0.1", '2'},
                    "0A1B2C 6 10.00.00.09 255.00.00.00 " + TOKEN},
        CommandText{"DhcpSendsNoAddresses",
                    {"0A1B2C", 1, "10.0.0.9", "255.0.0.0", "10.0.0.1", '1'},
                    "0A1B2C 5 1"},
        CommandText{"OneDigitOctetsPadded",
                    {"ABCDEF", 0, "1.2.3.4", "255.0.0.0", "1.2.3.1", '1'},
                    "ABCDEF 5 0 01.02.03.04 255.00.00.00 01.02.03.01"},
        CommandText{"ThreeDigitOctetsKept",
                    {"ABCDEF", 0, "255.255.255.255", "255.255.255.255", "100.200.250.199", '1'},
                    "ABCDEF 5 0 255.255.255.255 255.255.255.255 100.200.250.199"},
        CommandText{"BlankGateway",
                    {"ABCDEF", 0, "10.1.2.3", "255.255.0.0", "0.0.0.0", '1'},
                    "ABCDEF 5 0 10.01.02.03 255.255.00.00 00.00.00.00"},
        CommandText{"IdxDash",
                    {"ABCDEF", 0, "10.1.2.3", "255.0.0.0", "0.0.0.0", '-'},
                    "ABCDEF 5 0 10.01.02.03 255.00.00.00 00.00.00.00"},
        CommandText{"IdxNul", {"ABCDEF", 1, "", "", "", '\0'}, "ABCDEF 5 1"},
        CommandText{"IdxNulFixed",
                    {"ABCDEF", 0, "10.1.2.3", "255.0.0.0", "0.0.0.0", '\0'},
                    "ABCDEF 5 0 10.01.02.03 255.00.00.00 00.00.00.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PadAddressOctetsTest, MakesThreeZerosOfAnEmptyText) {
    std::string text;
    PadAddressOctets(text);
    EXPECT_EQ(text, "000");
}

TEST(PadAddressOctetsTest, PadsOneDigitOctetsOnceOnly) {
    const struct {
        const char* dotted;
        const char* padded;
    } cases[] = {
        {"1.2.3.4", "01.02.03.04"},          {"0.0.0.0", "00.00.00.00"},
        {"192.168.1.10", "192.168.01.10"},   {"10.0.0.1", "10.00.00.01"},
        {"255.255.255.0", "255.255.255.00"}, {"255.255.255.255", "255.255.255.255"},
        {"12.34.56.78", "12.34.56.78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dotted);
        std::string text = c.dotted;
        PadAddressOctets(text);
        EXPECT_EQ(text, c.padded);
        PadAddressOctets(text);
        EXPECT_EQ(text, c.padded) << "padding again changes nothing";
    }
}

// IDs that would let a reply put fields of its own into the command the user sends.
struct RefusedId {
    const char* name;
    std::string id;
};

// Keeps the control bytes of the ID out of the test output.
void PrintTo(const RefusedId& row, std::ostream* os) {
    *os << row.name;
}

// NetTest already brings the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add that base a second time.
class RefusedIdTest : public NetTest, public ::testing::WithParamInterface<RefusedId> {};

TEST_P(RefusedIdTest, BuildsNoTextAndSendsNothing) {
    const std::string& id = GetParam().id;
    // One command for each form of the text: DHCP, fixed address, second interface. The ID has to
    // be refused in all three.
    const ConfigCommand commands[] = {
        {id, 1, "", "", "", '1'},
        {id, 0, "192.168.1.10", "255.255.255.0", "192.168.1.1", '1'},
        {id, 0, "192.168.2.10", "255.255.255.0", "0.0.0.0", '2'},
    };
    for (const ConfigCommand& command : commands) {
        SCOPED_TRACE(command.idx);
        EXPECT_FALSE(IsSendableId(command.id));
        EXPECT_EQ(BuildCommandText(command), std::nullopt);
        EXPECT_EQ(SendConfigCommand(sockets, observer, command), SendResult::IdRefused);
    }
    // An empty log shows that the ID is looked at before the first socket call, so a refusal
    // leaves nothing to close.
    EXPECT_THAT(sockets.log, IsEmpty()) << "no socket made, nothing sent, no box";
}

// The blank row shows the danger: with the ID "0A 5 1" the text would be "0A 5 1 5 1", which reads
// as a command to 0A. The NUL row passes its length of 6, since the string would otherwise end
// after "0A".
INSTANTIATE_TEST_SUITE_P(
    Ids, RefusedIdTest,
    ::testing::Values(RefusedId{"Tab", "0\t5\t1\t"},
                      RefusedId{"CarriageReturnLineFeed", "AB\r\nCD"},
                      RefusedId{"Nul", std::string("0A\0B2C", 6)}, RefusedId{"Escape", "0A\x1B[2J"},
                      RefusedId{"Blank", "0A 5 1"}, RefusedId{"Delete", "0A1B2\x7F"},
                      RefusedId{"ByteAbove127", "0A1B2\xE9"}, RefusedId{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendableIdTest, AcceptsEveryPrintableCharacterButTheBlankAndNoOtherByte) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. Of the 256 values the 94 from '!' to '~' are accepted.
    for (int byte = 0; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const std::string id = "0A" + std::string(1, static_cast<char>(byte)) + "B2C";
        const std::optional<std::string> text = BuildCommandText({id, 1, "", "", "", '1'});
        const bool printable = byte >= '!' && byte <= '~';
        EXPECT_EQ(IsSendableId(id), printable);
        EXPECT_EQ(text, printable ? std::optional(id + " 5 1") : std::nullopt);
    }
}

class SendConfigCommandTest : public NetTest {
  protected:
    SendResult Send(char idx = '1') {
        return SendConfigCommand(
            sockets, observer, {"0A1B2C", 0, "192.168.1.10", "255.255.255.0", "192.168.1.1", idx});
    }
};

// What Send puts on the wire for its default Idx, with the one-digit octets padded.
const std::string FIXED_COMMAND = "0A1B2C 5 0 192.168.01.10 255.255.255.00 192.168.01.01";

// Sending is all the command does: it neither waits nor reads an answer, and the sockets are
// closed in the order they were made.
TEST_F(SendConfigCommandTest, SendsTheSameTextOnEveryInterfaceInListOrder) {
    sockets.interfaces.resize(2);  // eth0 and wlan0

    EXPECT_EQ(Send(), SendResult::Done);

    // ASSERT and not EXPECT, because the lines below index both elements.
    ASSERT_EQ(sockets.sent.size(), 2u);
    EXPECT_EQ(sockets.sent[0].from, IF0);
    EXPECT_EQ(sockets.sent[1].from, IF1);
    for (const auto& sent : sockets.sent) {
        EXPECT_EQ(sent.data, FIXED_COMMAND);
        EXPECT_EQ(sent.to, LIMITED_BROADCAST);
        EXPECT_EQ(sent.port, UNIT_PORT);
    }
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_THAT(sockets.Lines("recvfrom"), IsEmpty());
    EXPECT_THAT(sockets.Lines("wait"), IsEmpty());
    EXPECT_THAT(LastLines(2), ElementsAre("close 3", "close 4"));
    ExpectAllClosed();
}

// `script` is a plain function pointer, so the lambdas in the rows can capture nothing and work on
// the fake they are given. A refused send adds nothing to `sends`, and a socket that could not be
// created adds nothing to `made`.
struct SendFailure {
    const char* name;
    void (*script)(FakeSockets&);
    SendResult result;
    std::vector<std::string> boxes;
    std::size_t sends;  // sends made, short ones included
    std::size_t made;   // sockets made
};

void PrintTo(const SendFailure& row, std::ostream* os) {
    *os << row.name;
}

class SendFailureTest : public SendConfigCommandTest,
                        public ::testing::WithParamInterface<SendFailure> {};

TEST_P(SendFailureTest, ShowsItsBoxClosesWhatItMadeAndGivesItsResult) {
    const SendFailure& row = GetParam();
    row.script(sockets);

    EXPECT_EQ(Send(), row.result);

    EXPECT_EQ(Boxes(), row.boxes);
    EXPECT_EQ(sockets.sent.size(), row.sends);
    EXPECT_EQ(sockets.Made().size(), row.made);
    ExpectAllClosed();
}

const std::string BIND_99 = "box bind failed with error 99\n";
const std::string TCPIP(BOX_TCPIP);

// Done means that the command went out whole on at least one interface, or that there was no
// interface to send on. Failed means that it went out whole on none, or that the first socket or
// the interface query failed. The first socket also asks for the interfaces, so `made` is 1 even
// without any. A socket that cannot be made non-blocking counts as made and must still be closed.
INSTANTIATE_TEST_SUITE_P(
    Rows, SendFailureTest,
    ::testing::Values(
        SendFailure{"FirstSocket",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::Socket, 1, EMFILE); },
                    SendResult::Failed,
                    {TCPIP},
                    0,
                    0},
        SendFailure{
            "FirstSocketWithoutBroadcast",
            [](FakeSockets& s) { s.Fail(FakeSockets::Call::AllowBroadcast, 1, ENOPROTOOPT); },
            SendResult::Failed,
            {TCPIP},
            0,
            1},
        SendFailure{"InterfaceQuery",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::InterfaceList, 1, EFAULT); },
                    SendResult::Failed,
                    {},
                    0,
                    1},
        SendFailure{"MoreInterfacesThanTheBound",
                    [](FakeSockets& s) {
                        // One more than the bound ends the command before a send; the list is not
                        // cut to fit.
                        s.interfaces.assign(MAX_INTERFACES + 1, {"eth0", IF0});
                    },
                    SendResult::Failed,
                    {},
                    0,
                    1},
        SendFailure{"NoInterface",
                    [](FakeSockets& s) { s.interfaces.clear(); },
                    SendResult::Done,
                    {},
                    0,
                    1},
        SendFailure{"ThirdSocket",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::Socket, 3, ENFILE); },
                    SendResult::Done,
                    {TCPIP},
                    2,
                    2},
        SendFailure{"SecondSocketStaysBlocking",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::SetNonBlocking, 2, EINVAL); },
                    SendResult::Done,
                    {TCPIP},
                    2,
                    3},
        SendFailure{"SecondBind",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::Bind, 2, EADDRNOTAVAIL); },
                    SendResult::Done,
                    {BIND_99},
                    2,
                    3},
        SendFailure{"ShortSecondSend",
                    [](FakeSockets& s) { s.ShortSend(2, 20); },
                    SendResult::Done,
                    {TCPIP},
                    3,
                    3},
        SendFailure{"FirstSendRefused",
                    [](FakeSockets& s) { s.Fail(FakeSockets::Call::SendTo, 1, EPERM); },
                    SendResult::Done,
                    {TCPIP},
                    2,
                    3},
        SendFailure{"EverySendRefused",
                    [](FakeSockets& s) {
                        for (int send = 1; send <= 3; ++send) {
                            s.Fail(FakeSockets::Call::SendTo, send, EPERM);
                        }
                    },
                    SendResult::Failed,
                    {TCPIP},
                    0,
                    3},
        SendFailure{"OnlyInterfaceShortSend",
                    [](FakeSockets& s) {
                        // The text is 53 bytes long and the send reports 20. The datagram is
                        // recorded, hence one send, but it does not count as delivered, and no
                        // other interface makes up for it.
                        s.interfaces.resize(1);
                        s.ShortSend(1, 20);
                    },
                    SendResult::Failed,
                    {TCPIP},
                    1,
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

// The kill switch of a VPN: every datagram out of one interface is refused. The command goes
// out on the others, and the box comes once, after the last socket is closed.
TEST_F(SendConfigCommandTest, RefusedInterfaceIsToldOnceAfterTheCommandWentOutOnTheOthers) {
    // The first send is the one on eth0. The 1 at the end of the expected log line is the error
    // number of EPERM.
    sockets.Fail(FakeSockets::Call::SendTo, 1, EPERM);

    EXPECT_EQ(Send(), SendResult::Done);

    ASSERT_EQ(sockets.sent.size(), 2u);
    EXPECT_EQ(sockets.sent[0].from, IF1);
    EXPECT_EQ(sockets.sent[1].from, IF2);
    EXPECT_THAT(sockets.Lines("refused"), ElementsAre("refused eth0 send 1"));
    EXPECT_THAT(LastLines(4), ElementsAre("close 3", "close 4", "close 5", TCPIP));
}

TEST_F(SendConfigCommandTest, EveryBindFailingFailsAndTheNextSendWorks) {
    for (int bind = 1; bind <= 3; ++bind) {
        sockets.Fail(FakeSockets::Call::Bind, bind, EADDRNOTAVAIL);
    }

    ASSERT_EQ(Send(), SendResult::Failed);
    // With every interface refused the box comes before the closes, where a command that got out
    // on some interface shows it after them. Three failed binds still give one box.
    EXPECT_THAT(LastLines(6), ElementsAre("bind 5 127.0.0.1 failed 99", "refused lo bind 99",
                                          BIND_99, "close 3", "close 4", "close 5"));

    // The script covers binds 1 to 3 only, so this call binds freely. The box expected below is
    // the one left from the first call.
    EXPECT_EQ(Send(), SendResult::Done);
    EXPECT_EQ(sockets.sent.size(), 3u);
    EXPECT_THAT(Boxes(), ElementsAre(BIND_99));
    ExpectAllClosed();
}

}  // namespace
}  // namespace quernet::test
