// The simulator's logic without sockets: unit lists, reply bytes, commands, restarts, the
// small-unit model, units that come and go, the web page, the log and the command line.

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DottedAddress.h"
#include "ExitCodes.h"
#include "HttpPage.h"
#include "LanLog.h"
#include "LogLine.h"
#include "LossDraw.h"
#include "Options.h"
#include "ReceivedCommand.h"
#include "ReplyText.h"
#include "ShownText.h"
#include "SimUnit.h"
#include "Simulator.h"
#include "UnitQueue.h"
#include "UnitRow.h"

namespace quernet::sim {
namespace {

using namespace std::string_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Tests the simulator's parts inside one process, without sockets and without waiting. Specs
// written as text become SimUnit values, which SimulatorRun hands to a Simulator; it feeds in
// datagrams at times of the test's choosing and keeps the log lines as JSON text. Time is an
// argument counted from a fixed start, so a restart of 800 ms costs nothing and its edges can be
// hit exactly. Due restarts, arrivals and departures are carried out when a later datagram or
// OnTime reaches them. Replies, commands, queue and web requests are checked from tables, the
// command line through ParseOptions.
SimUnit Unit(const std::string& spec) {
    std::string error;
    auto unit = ParseUnitSpec(spec, error);
    EXPECT_TRUE(unit.has_value()) << spec << ": " << error;
    // After a spec that does not parse, the failure is already recorded and the test goes on with
    // an empty unit, so no empty optional is read.
    return unit.value_or(SimUnit{});
}

TEST(UnitSpecTest, RejectsWhatIsNoUnit) {
    // Each spec has one thing wrong, so that it alone can be the cause. A doubled backslash here
    // is a single one in the spec. 86400001 is one more than the milliseconds of a day, and 200
    // with 200 shows that leaving must come after appearing, not merely not before.
    const char* bad[] = {
        "ip=10.0.0.1",                      // no id
        "id=0A1B2C",                        // no ip
        "id=0A1B2G ip=10.0.0.1",            // not hexadecimal
        "id=0123456789ABCDEF0 ip=1.2.3.4",  // 17 digits
        "id=01 ip=10.0.0.256",
        "id=01 ip=10.0.0",
        "id=01 ip=10.0.0.1.",
        "id=01 ip=10.0.0.1 dhcp=2",
        "id=01 ip=10.0.0.1 fault=sometimes",
        "id=01 ip=10.0.0.1 colour=red",
        "id=01 ip=10.0.0.1 mask2=255.0.0.0",  // second interface without address
        "id=01 ip=10.0.0.1 stray",
        "id=0\\q ip=10.0.0.1",     // an escape that means nothing
        "id=0\\x4 ip=10.0.0.1",    // \x with one digit
        "id=0\\x20A ip=10.0.0.1",  // a blank would end the ID
        "id=AB\\ ip=10.0.0.1",     // a lone backslash at the end
        "id=01 ip=10.0.0.1 appear=soon",
        "id=01 ip=10.0.0.1 leave=-5",
        "id=01 ip=10.0.0.1 appear=86400001",
        "id=01 ip=10.0.0.1 appear=200 leave=200",  // gone before it came
        "id=01 ip=10.0.0.1 leave=0",
    };
    for (const char* spec : bad) {
        // New for each spec, so a message left by the one before cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(ParseUnitSpec(spec, error).has_value()) << spec;
        EXPECT_FALSE(error.empty()) << spec;
    }
}

TEST(UnitSpecTest, NameTakesTheRestAndDefaultsApply) {
    const SimUnit unit = Unit("id=1a2b ip=10.0.0.7 ip2=10.0.1.7 delay=40 name=Lab  bench = 1 ");
    // Everything after "name=" belongs to the name: the two blanks, the equals sign and the blank
    // at the end. That is why the name stands last in a spec.
    EXPECT_EQ(unit.name, "Lab  bench = 1 ");
    // Neither interface was given a mask, and both get the same default.
    EXPECT_EQ(DottedAddress(unit.first.mask), "255.255.255.0");
    ASSERT_TRUE(unit.second.has_value());
    EXPECT_EQ(DottedAddress(unit.second->mask), "255.255.255.0");
    EXPECT_EQ(unit.delay, milliseconds(40));
    // The shown ID is filled up to six digits with zeros on the left and keeps the case it was
    // written in.
    EXPECT_EQ(ShownId(unit), "001a2b");
}

TEST(UnitSpecTest, AHostileIdHoldsTheBytesItsEscapesName) {
    // Tabs, line ends and escape characters can be part of an ID, so that tools reading the
    // replies can be tested with them.
    EXPECT_EQ(Unit("id=0\\t5\\t1\\t ip=10.0.0.1").id, "0\t5\t1\t");
    EXPECT_EQ(Unit("id=AB\\r\\nCD ip=10.0.0.1").id, "AB\r\nCD");
    EXPECT_EQ(Unit("id=0A\\e[2J ip=10.0.0.1").id, "0A\x1B[2J");
    // The length is given because the text has a zero byte in it: A, B, zero, C, D and one
    // backslash make 6. Without it the expected string would end after "AB".
    EXPECT_EQ(Unit("id=AB\\x00CD\\\\ ip=10.0.0.1").id, std::string("AB\0CD\\", 6));
}

// One unit with what it sends for a probe and what that looks like after normalising.
struct ReplyCase {
    // Becomes part of the test's name, so letters and digits only.
    const char* name;
    // In the form that ParseUnitSpec reads.
    std::string spec;
    // One for each interface, the first interface first.
    std::vector<std::string> datagrams;
    std::vector<std::string> rows;  // as the tool normalises them
};

// Lets GoogleTest name the case in its messages; otherwise it would dump the bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds nothing itself; it ties the table of cases to the test below.
class ReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, BytesAndRows) {
    // Both lists are compared whole, so a reply too many or in the wrong order fails as well as
    // wrong bytes.
    const std::vector<std::string> datagrams = ReplyDatagrams(Unit(GetParam().spec));
    EXPECT_EQ(datagrams, GetParam().datagrams);
    std::vector<std::string> rows;
    rows.reserve(datagrams.size());
    for (const std::string& d : datagrams) {
        // Run over the bytes the unit really gave, not over the expected ones, so the two checks
        // fail separately.
        rows.push_back(NormaliseReply(d));
    }
    EXPECT_EQ(rows, GetParam().rows);
}

// A reply up to the name, without the zero byte and index that follow it. The name starts at
// offset 57: 9 characters for ID and flag, then three addresses of 16 with their blank.
const std::string LAB = "0A1B2C 0 192.168.1.10    255.255.255.0   192.168.1.1     Lab";
// Without faults the spec holds a bare "fault=", which parses as none. The name has to stay last,
// as it takes the rest of the line.
std::string LabSpec(const std::string& faults = "") {
    return "id=0A1B2C ip=192.168.1.10 gw=192.168.1.1 fault=" + faults + " name=Lab";
}

// The normalised row ends in the index plus one, or in "-" when no index can be read: "0" gives 1,
// the second interface 2, and "eth 0" still 1. The ID becomes six digits: 1F is filled up to
// 00001F, 0123456789 is cut to its last six, 456789, and an empty reply counts as 000000.
// ShortIndex writes its zero byte and its digit as two literals, since "\00" in one would be read
// as a single escape.
INSTANTIATE_TEST_SUITE_P(
    Units, ReplyTest,
    testing::Values(
        ReplyCase{"Plain", LabSpec(), {LAB + "\0 0\0"s}, {LAB + " 1"}},
        ReplyCase{"TwoInterfacesAndDhcp",
                  "id=0A1B2C dhcp=1 ip=10.0.0.5 ip2=10.0.1.5 mask2=255.255.0.0 name=X",
                  {"0A1B2C 1 10.0.0.5        255.255.255.0   0.0.0.0         X\0 0\0"s,
                   "0A1B2C 0 10.0.1.5        255.255.0.0     0.0.0.0         X\0 1\0"s},
                  {"0A1B2C 1 10.0.0.5        255.255.255.0   0.0.0.0         X 1",
                   "0A1B2C 0 10.0.1.5        255.255.0.0     0.0.0.0         X 2"}},
        ReplyCase{"Empty", LabSpec("empty"), {""}, {"000000 -"}},
        ReplyCase{"NoIndex", LabSpec("no-index"), {LAB}, {LAB + " -"}},
        ReplyCase{"ShortIndex",
                  LabSpec("short-index"),
                  {LAB + "\0"
                         "0"s},
                  {LAB + " -"}},
        ReplyCase{"LongIndex", LabSpec("long-index"), {LAB + "\0eth 0\0"s}, {LAB + " 1"}},
        ReplyCase{"MissingFields",
                  LabSpec("missing-fields"),
                  {"0A1B2C 0 192.168.1.10\0 0\0"s},
                  {"0A1B2C 0 192.168.1.10 1"}},
        ReplyCase{"ShortId",
                  "id=1F ip=10.0.0.1 name=S",
                  {"1F 0 10.0.0.1        255.255.255.0   0.0.0.0         S\0 0\0"s},
                  {"00001F 0 10.0.0.1        255.255.255.0   0.0.0.0         S 1"}},
        ReplyCase{"LongId",
                  "id=0123456789 ip=10.0.0.1 name=L",
                  {"0123456789 0 10.0.0.1        255.255.255.0   0.0.0.0         L\0 0\0"s},
                  {"456789 0 10.0.0.1        255.255.255.0   0.0.0.0         L 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test beside the table, because these two replies are easier to describe by length and
// ending than to write out.
TEST(ReplyTest, OversizeAndOddName) {
    const auto oversize = ReplyDatagrams(Unit(LabSpec("oversize")));
    ASSERT_EQ(oversize.size(), 1U);
    EXPECT_EQ(oversize[0].size(), OVERSIZE_REPLY_LEN);
    // The filling is put before the zero byte, so even an oversize reply ends in a proper index.
    EXPECT_TRUE(oversize[0].ends_with("xxx\0 0\0"s));
    const auto odd = ReplyDatagrams(Unit(LabSpec("odd-name")));
    // Everything before offset 57, where the name begins, is as in a sound reply; only the name is
    // replaced.
    EXPECT_EQ(odd[0], LAB.substr(0, 57) + std::string(ODD_NAME) + "\0 0\0"s);
}

// One command text and what ParseCommand should make of it.
struct CommandCase {
    std::string text;
    std::string id;
    // Filled in for faulty commands too, so it means something only when there is no fault.
    ReceivedCommand::Kind kind;
    std::string fault;  // empty: sound
};

TEST(CommandTest, ReadsCommandsAndNamesFaults) {
    // The ID is read even when the rest is wrong, so the log can say whose command it was. Blanks
    // count exactly: one after "5 1", or two between addresses, make the command faulty. Octets
    // may have one or two digits in place of three, but "0500" and "300" are refused. "0A1B2C 7"
    // has the kind Dhcp although it asks for nothing of the sort, which is why the fault has to be
    // looked at before the kind.
    const CommandCase cases[] = {
        {"0A1B2C 5 1", "0A1B2C", ReceivedCommand::Kind::Dhcp, ""},
        {"0A1B2C 5 0 192.168.01.10 255.255.255.00 00.00.00.00", "0A1B2C",
         ReceivedCommand::Kind::Fixed, ""},
        {"0A1B2C 5 0 1.2.3.4 255.0.0.0 1.2.3.1", "0A1B2C", ReceivedCommand::Kind::Fixed, ""},
        {"0A1B2C 6 10.00.01.05 255.255.00.00 QN2I", "0A1B2C",
         ReceivedCommand::Kind::SecondInterface, ""},
        {"0A1B2C 6 10.00.01.05 255.255.00.00 QN2X", "0A1B2C",
         ReceivedCommand::Kind::SecondInterface, "wrong trailer token"},
        {"0A1B2C 6 10.00.01.05 255.255.00.00", "0A1B2C", ReceivedCommand::Kind::SecondInterface,
         "command 6 needs two addresses and the trailer token"},
        {"0A1B2C 6 10.00.01.0500 255.255.00.00 QN2I", "0A1B2C",
         ReceivedCommand::Kind::SecondInterface, "bad address in command 6"},
        {"0A1B2C 5 1 ", "0A1B2C", ReceivedCommand::Kind::Fixed,
         "command 5 needs \"1\" or \"0\" and three addresses"},
        {"0A1B2C 5 0 192.168.01.10  255.255.255.00 00.00.00.00", "0A1B2C",
         ReceivedCommand::Kind::Fixed, "command 5 needs \"1\" or \"0\" and three addresses"},
        {"0A1B2C 5 0 192.168.01.10 255.255.255.00 300.00.00.00", "0A1B2C",
         ReceivedCommand::Kind::Fixed, "bad address in command 5"},
        {"0A1B2C 7", "0A1B2C", ReceivedCommand::Kind::Dhcp, "unknown command"},
        {"0A1B2C", "0A1B2C", ReceivedCommand::Kind::Dhcp, "no command number"},
    };
    for (const CommandCase& c : cases) {
        const ReceivedCommand command = ParseCommand(c.text);
        EXPECT_EQ(command.id, c.id) << c.text;
        EXPECT_EQ(command.kind, c.kind) << c.text;
        EXPECT_EQ(command.fault, c.fault) << c.text;
    }
    // Each padded octet is read as a number, so 01 comes back as 1.
    EXPECT_EQ(DottedAddress(
                  ParseCommand("A 5 0 192.168.01.10 255.255.255.00 192.168.01.01").addresses.gw),
              "192.168.1.1");
}

/// A simulator of `units` whose log lines the test reads, driven by a clock of the test's own.
class SimulatorRun {
  public:
    // The callback holds a pointer to this object and the simulator keeps the callback, so the
    // object has to stay where it was made; a copy would go on writing to the log of the first.
    explicit SimulatorRun(std::vector<SimUnit> units, const Behaviour& behaviour = Slow())
        : simulator(std::move(units), behaviour, start,
                    [this](const LogLine& line) { log.push_back(cli::JsonLine(line)); }) {}

    /// The default behaviour with a restart of 800 ms.
    static Behaviour Slow() {
        Behaviour behaviour;
        // The times near 800 ms in the tests below follow from this value.
        behaviour.restart = milliseconds(800);
        return behaviour;
    }

    // Gives a probe to all units at once. The replies come back immediately, each with the delay
    // after which it would be sent, so no test has to wait for them.
    std::vector<Reply> Probe(Clock::duration at) {
        return simulator.OnDatagram("0 1 ", "10.0.0.1:4000", start + at);
    }

    // For tests that look at the content alone. The order is that of the units and, within a unit,
    // of its interfaces.
    std::vector<std::string> ProbeBytes(Clock::duration at) {
        std::vector<std::string> bytes;
        for (const Reply& reply : Probe(at)) {
            bytes.push_back(reply.bytes);
        }
        return bytes;
    }

    // A command is not answered, whether it is applied, rejected or lost; its effect is seen in
    // the log and in later probes.
    void Send(const std::string& command, Clock::duration at) {
        EXPECT_TRUE(simulator.OnDatagram(command, "10.0.0.1:4000", start + at).empty());
    }

    // True if one line holds the whole fragment. It looks at everything logged since the start,
    // not only at the last step.
    bool Logged(const std::string& fragment) const { return Count(fragment) > 0; }

    // Counts lines, not occurrences: a line that has the fragment twice adds one.
    std::size_t Count(const std::string& fragment) const {
        std::size_t count = 0;
        for (const std::string& line : log) {
            count += line.find(fragment) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Members are set up in the order they are declared. The start and the log have to stand
    // before the simulator, which is given the one and may write to the other while it is being
    // made.
    Clock::time_point start{};
    std::vector<std::string> log;
    Simulator simulator;
};

class SimulatorTest : public testing::Test {
  protected:
    // Three replies make a full answer: 0 and 1 from the two interfaces of 0A1B2C, 2 from 1F.
    // Tests index and count them on that basis.
    SimulatorRun run{
        {Unit("id=0A1B2C ip=192.168.1.10 gw=192.168.1.1 ip2=10.0.1.5 delay=25 name=Lab"),
         Unit("id=1F ip=10.0.0.9 name=Short")}};
};

TEST_F(SimulatorTest, AnswersEveryInterfaceWithItsDelay) {
    const auto replies = run.Probe(milliseconds(0));
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_EQ(replies[1].interface, 1);
    // The delay belongs to the unit, so its second interface has it too.
    EXPECT_EQ(replies[1].delay, milliseconds(25));
    EXPECT_EQ(replies[2].unitId, "1F");
    EXPECT_EQ(replies[2].delay, milliseconds(0));
    EXPECT_TRUE(run.Logged(R"({"event":"probe","from":"10.0.0.1:4000","bytes":"0 1 "})"));
}

TEST_F(SimulatorTest, Command5SilencesThenShowsTheNewConfiguration) {
    run.Send("0A1B2C 5 0 192.168.02.20 255.255.00.00 192.168.02.01", milliseconds(0));
    EXPECT_TRUE(
        run.Logged(R"("event":"applied","unit":"0A1B2C","command":5,"interface":0,)"
                   R"("dhcp":0,"ip":"192.168.2.20","mask":"255.255.0.0","gw":"192.168.2.1")"));
    // One millisecond before the restart ends, both interfaces of the first unit are still silent.
    EXPECT_EQ(run.ProbeBytes(milliseconds(799)).size(), 1U);  // only the other unit
    EXPECT_TRUE(run.Logged(R"({"event":"skipped","unit":"0A1B2C","reason":"restarting"})"));
    // The command came at 0 and the restart takes 800 ms. The caller learns from this when to call
    // again if no datagram comes before.
    EXPECT_EQ(run.simulator.NextEvent(), run.start + milliseconds(800));
    // The end of the restart counts as being back. This probe also makes the simulator log the
    // restart, without a call to OnTime.
    const auto replies = run.ProbeBytes(milliseconds(800));
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_EQ(replies[0], "0A1B2C 0 192.168.2.20    255.255.0.0     192.168.2.1     Lab\0 0\0"s);
    EXPECT_TRUE(run.Logged(R"({"event":"restarted","unit":"0A1B2C"})"));
    // With the restart over nothing is pending, and the time has to be taken away again.
    EXPECT_FALSE(run.simulator.NextEvent().has_value());
}

TEST_F(SimulatorTest, DhcpKeepsTheShownAddresses) {
    run.Send("0A1B2C 5 1", milliseconds(0));
    // Only the flag after the ID turns to 1; no DHCP server is played, so the addresses stay as
    // they were.
    EXPECT_EQ(run.ProbeBytes(milliseconds(900))[0],
              "0A1B2C 1 192.168.1.10    255.255.255.0   192.168.1.1     Lab\0 0\0"s);
}

TEST_F(SimulatorTest, Command6ChangesTheSecondInterfaceOnly) {
    run.Send("0A1B2C 6 10.00.02.05 255.00.00.00 QN2I", milliseconds(0));
    const auto replies = run.ProbeBytes(milliseconds(800));
    EXPECT_EQ(replies[0], "0A1B2C 0 192.168.1.10    255.255.255.0   192.168.1.1     Lab\0 0\0"s);
    // The second row has the new address and mask, while the first keeps the old ones. Both were
    // silent for the restart, as it is the unit that restarts.
    EXPECT_EQ(replies[1], "0A1B2C 0 10.0.2.5        255.0.0.0       0.0.0.0         Lab\0 1\0"s);
}

TEST_F(SimulatorTest, RejectsIgnoresAndSkips) {
    run.Send("0A1B2C 6 10.00.02.05 255.00.00.00 XXXX", milliseconds(0));
    EXPECT_TRUE(run.Logged(R"({"event":"rejected","unit":"0A1B2C","reason":"wrong trailer token",)"
                           R"("bytes":"0A1B2C 6 10.00.02.05 255.00.00.00 XXXX"})"));
    // The unit is called 1F but is found by 00001F, since IDs are compared in their six-digit
    // form. It is then turned down because there is no second interface to set.
    run.Send("00001F 6 10.00.02.05 255.00.00.00 QN2I", milliseconds(0));
    EXPECT_TRUE(run.Logged(R"("unit":"1F","reason":"no second interface")"));
    // One digit away from the first unit's ID, so no unit is meant.
    run.Send("0A1B2D 5 1", milliseconds(0));
    EXPECT_TRUE(
        run.Logged(R"({"event":"ignored","reason":"no unit with this ID","bytes":"0A1B2D 5 1"})"));
    // A unit that had accepted any of the three commands would be restarting now and missing here.
    EXPECT_EQ(run.ProbeBytes(milliseconds(1)).size(), 3U);  // nothing was applied
    run.Send("00001F 5 1", milliseconds(2));
    // Comes 1 ms into the restart begun at 2 ms, so the unit does not hear it, though it is a
    // sound command.
    run.Send("00001F 5 0 1.2.3.4 255.0.0.0 1.2.3.1", milliseconds(3));
    EXPECT_TRUE(
        run.Logged(R"({"event":"skipped","unit":"1F","reason":"restarting","bytes":"00001F 5 0)"));
    // At 2 + 800 ms the unit is back with the flag of the first command and its old address; the
    // skipped one left no trace.
    EXPECT_EQ(run.ProbeBytes(milliseconds(802))[2],
              "1F 1 10.0.0.9        255.255.255.0   0.0.0.0         Short\0 0\0"s);
}

TEST(SimulatorFaultTest, UnitThatIgnoresCommandsAnswersAsBefore) {
    SimulatorRun run({Unit("id=DEAF01 ip=10.0.0.40 fault=ignore-commands name=Deaf")});
    run.Send("DEAF01 5 0 10.00.00.41 255.255.255.00 00.00.00.00", milliseconds(0));
    // The last line of the log is the skip, so nothing was logged as applied after it.
    EXPECT_EQ(run.log.back(), R"({"event":"skipped","unit":"DEAF01","reason":"ignores commands",)"
                              R"("bytes":"DEAF01 5 0 10.00.00.41 255.255.255.00 00.00.00.00"})");
    EXPECT_FALSE(run.simulator.NextEvent().has_value()) << "not silenced";
    const auto replies = run.ProbeBytes(milliseconds(1));
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0], "DEAF01 0 10.0.0.40       255.255.255.0   0.0.0.0         Deaf\0 0\0"s);
}

TEST(LogLineTest, EscapesEveryByteThatIsNotPlainAscii) {
    EXPECT_EQ(cli::JsonLine({{"bytes", cli::Latin1ToUtf8("a\"b\\c\0\x1f\x7f\xe9~"s)}, {"n", -3}}),
              R"({"bytes":"a\"b\\c\u0000\u001f\u007f\u00e9~","n":-3})");
}

TEST(LogLineTest, TheTestsReadBackEveryByte) {
    // Every byte value once, zero included, to show that writing and reading lose none.
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
    }
    // The quote field holds text that looks like the start of another field, which a reader that
    // merely searched the line would fall for.
    const std::string line = cli::JsonLine({{"event", "reply"},
                                            {"bytes", cli::Latin1ToUtf8(bytes)},
                                            {"quote", "\",\"x\":\""},
                                            {"n", 7}});
    EXPECT_EQ(test::LogField(line, "bytes"), bytes);
    EXPECT_EQ(test::LogField(line, "quote"), "\",\"x\":\"");
    EXPECT_EQ(test::LogField(line, "x"), "") << "not a field, only text inside one";
    // Numbers are given back as text, which is why the LAN tests compare them with strings.
    EXPECT_EQ(test::LogField(line, "n"), "7");
    EXPECT_EQ(test::LogField("not JSON", "event"), "");
}

// --- the small-unit model ------------------------------------------------------------------

struct QueueCase {
    // Also the end of the test's name.
    const char* name;
    // How many datagrams the unit holds, the one being taken in among them; 0 sets no bound.
    std::size_t capacity;
    int serviceUs;
    // In rising order, in microseconds from the start, as a unit would hear them.
    std::vector<int> heardUs;
    // One entry for each datagram heard: when it has been taken in.
    std::vector<int> takenInUs;  // -1: lost
};

void PrintTo(const QueueCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitQueueTest : public testing::TestWithParam<QueueCase> {};

TEST_P(UnitQueueTest, TakesInOneAfterAnotherAndLosesWhatFindsItFull) {
    const QueueCase& c = GetParam();
    const Clock::time_point start{};
    UnitQueue queue;
    std::vector<int> takenIn;
    for (const int heard : c.heardUs) {
        const bool room =
            queue.Offer(start + microseconds(heard), c.capacity, microseconds(c.serviceUs));
        // The queue is empty again once the datagram just accepted has been taken in, so this time
        // is its own. For a refused one the time is unchanged and says nothing about it, hence the
        // -1.
        const auto at = std::chrono::duration_cast<microseconds>(queue.EmptyAt() - start);
        takenIn.push_back(room ? static_cast<int>(at.count()) : -1);
    }
    EXPECT_EQ(takenIn, c.takenInUs);
}

// RoomAgainOnceOneIsTakenIn, with room for 2 and 10 us each: the two at 0 are done at 10 and 20.
// At 9 both are still held, so that one is lost. At 10 the first has just left, the next is
// accepted and done at 30, and another at 10 finds the queue full again. In AnIdleUnitStartsAfresh
// the queue is empty from 20 on, so the datagram at 50 is done at 60 and not at 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitQueueTest,
    testing::Values(
        QueueCase{"NoServiceTimeTakesEverythingAtOnce", 1, 0, {0, 0, 0}, {0, 0, 0}},
        QueueCase{"AnyNumberWaitsInTurn", 0, 10, {0, 0, 0, 0}, {10, 20, 30, 40}},
        QueueCase{"AFullQueueLosesTheRest", 2, 10, {0, 0, 0, 5}, {10, 20, -1, -1}},
        QueueCase{"RoomAgainOnceOneIsTakenIn", 2, 10, {0, 0, 9, 10, 10}, {10, 20, -1, 30, -1}},
        QueueCase{"AnIdleUnitStartsAfresh", 1, 10, {0, 5, 10, 50}, {10, -1, 20, 60}},
        QueueCase{"PacedAtTheServiceTimeNothingIsLost", 1, 10, {0, 10, 20, 30}, {10, 20, 30, 40}},
        QueueCase{"EightHeldOfABurstOfTwelve",
                  8,
                  200,
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                  {200, 400, 600, 800, 1000, 1200, 1400, 1600, -1, -1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The default behaviour with a bounded queue and a service time. The restart stays at 800 ms and
// counts from when the command was taken in.
Behaviour SmallUnits(std::size_t queue, Clock::duration service) {
    Behaviour behaviour = SimulatorRun::Slow();
    behaviour.queue = queue;
    behaviour.service = service;
    return behaviour;
}

TEST(SmallUnitTest, RepliesLeaveWhenTheProbeIsTakenIn) {
    SimulatorRun run({Unit("id=0A1B2C ip=10.0.0.10 delay=5 name=A"), Unit("id=1F ip=10.0.0.9")},
                     SmallUnits(2, milliseconds(1)));
    const auto first = run.Probe(milliseconds(0));
    const auto second = run.Probe(microseconds(500));
    ASSERT_EQ(first.size(), 2U);
    ASSERT_EQ(second.size(), 2U);
    // 1 ms to take the probe in, then the unit's own 5 ms.
    EXPECT_EQ(first[0].delay, milliseconds(6));
    EXPECT_EQ(first[1].delay, milliseconds(1));
    // Behind the first: taken in at 2 ms, 1.5 ms after it came, then the unit's own 5 ms.
    EXPECT_EQ(second[0].delay, microseconds(6500));
    // At 0.9 ms the first probe is not yet taken in, so both places are occupied in both units and
    // nobody answers.
    EXPECT_TRUE(run.Probe(microseconds(900)).empty());
    // The units are gone through in order, so the last line is about the second one. The queue
    // value is its bound.
    EXPECT_EQ(run.log.back(), R"({"event":"dropped-busy","unit":"1F","queue":2,"bytes":"0 1 "})");
    EXPECT_EQ(run.Count(R"("event":"dropped-busy")"), 2U);
}

TEST(SmallUnitTest, CommandsToOtherUnitsFillTheQueueToo) {
    SimulatorRun run({Unit("id=00000A ip=10.0.0.10"), Unit("id=00000B ip=10.0.0.11"),
                      Unit("id=00000C ip=10.0.0.12")},
                     SmallUnits(1, milliseconds(10)));
    // Each of the three has to take the datagram in before it can see whose ID is in it.
    run.Send("00000B 5 1", milliseconds(0));  // heard by all three: every queue is full
    // At 1 ms every queue still holds the command for B, which is done at 10 ms.
    run.Send("00000A 5 1", milliseconds(1));
    EXPECT_TRUE(run.Logged(R"({"event":"dropped-busy","unit":"00000A","queue":1,)"
                           R"("bytes":"00000A 5 1"})"));
    // B restarts (taken in at 10 ms), so only C lost it among those it was not meant for.
    EXPECT_TRUE(run.Logged(R"({"event":"dropped-overheard","busy":1,"loss":0,)"
                           R"("bytes":"00000A 5 1"})"));
    // Taken in at 10 ms plus the restart of 800 ms.
    EXPECT_EQ(run.simulator.NextEvent(), run.start + milliseconds(810)) << "B restarts from 10 ms";
    // At 10 ms exactly the place is free again, so the same command now gets through.
    run.Send("00000A 5 1", milliseconds(10));
    EXPECT_TRUE(run.Logged(R"({"event":"applied","unit":"00000A")"));
    // C heard commands for A and B but was not named in one, and so applied none.
    EXPECT_FALSE(run.Logged(R"("event":"applied","unit":"00000C")"));
}

TEST(SmallUnitTest, ARestartingUnitQueuesNothing) {
    SimulatorRun run({Unit("id=00000A ip=10.0.0.10")}, SmallUnits(1, milliseconds(10)));
    // The unit counts as restarting from the moment it hears the command, not from 10 ms on when
    // it has been taken in: the first probe below, at 1 ms, is already skipped for that reason.
    run.Send("00000A 5 1", milliseconds(0));
    // Nine probes, at 1, 101 and so on up to 801 ms, all before the return at 10 + 800 ms.
    for (int ms = 1; ms < 810; ms += 100) {
        EXPECT_TRUE(run.Probe(milliseconds(ms)).empty()) << ms;
    }
    EXPECT_EQ(run.Count(R"("reason":"restarting")"), 9U);
    // A queue of one would be full after the first probe if a restarting unit took them in; then
    // the later ones would be logged as dropped.
    EXPECT_EQ(run.Count("dropped"), 0U);
    EXPECT_EQ(run.Probe(milliseconds(810)).size(), 1U) << "back with an empty queue";
}

TEST(SmallUnitTest, TheDefaultsHearABurstWhole) {
    // Without a service time and without a bound, a thousand probes in the same instant all find
    // room and wait for nothing.
    SimulatorRun run({Unit("id=00000A ip=10.0.0.10 delay=3"), Unit("id=00000B ip=10.0.0.11")});
    for (int i = 0; i < 1000; ++i) {
        const auto replies = run.Probe(milliseconds(0));
        ASSERT_EQ(replies.size(), 2U);
        // The delay does not grow from probe to probe, so none of them stands behind another.
        EXPECT_EQ(replies[0].delay, milliseconds(3));
        EXPECT_EQ(replies[1].delay, milliseconds(0));
    }
    EXPECT_EQ(run.Count("dropped"), 0U);
}

TEST(LossTest, RateNearTheProbabilityAndTheSameForTheSameSeed) {
    constexpr int HEARD = 200'000;
    LossDraw loss(0.02, 7);
    // Same probability and seed as the first, so the two have to agree at every step. Each is
    // drawn exactly once in each round; a further draw from one would put them out of step.
    LossDraw again(0.02, 7);
    LossDraw otherSeed(0.02, 8);
    int lost = 0;
    int differs = 0;
    for (int i = 0; i < HEARD; ++i) {
        const bool lostHere = loss.Lost();
        lost += lostHere ? 1 : 0;
        EXPECT_EQ(again.Lost(), lostHere);
        differs += otherSeed.Lost() != lostHere ? 1 : 0;
    }
    // 4,000 expected; the standard deviation is 63.
    EXPECT_GT(lost, 3700);
    // The bounds are 300 away from the expected value, nearly five standard deviations. As the
    // seed is fixed, the result is the same at every run.
    EXPECT_LT(lost, 4300);
    // One difference is enough to show that the seed is used.
    EXPECT_GT(differs, 0);
}

TEST(LossTest, NoneAndAll) {
    // The two ends of the range have to hold exactly, not just nearly: a single wrong draw fails
    // the test.
    LossDraw none(0, 1);
    LossDraw all(1, 1);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(none.Lost());
        EXPECT_TRUE(all.Lost());
    }
}

TEST(LossTest, EachUnitLosesOnItsOwn) {
    constexpr std::size_t UNITS = 50;
    constexpr std::size_t PROBES = 200;
    std::vector<SimUnit> units;
    units.reserve(UNITS);
    for (std::size_t i = 0; i < UNITS; ++i) {
        // The IDs run from 100 to 149, so each starts with 1, which the check of the log lines
        // below relies on.
        units.push_back(Unit("id=" + std::to_string(100 + i) + " ip=10.0.0.1"));
    }
    Behaviour behaviour;
    behaviour.loss = 0.1;
    behaviour.seed = 3;
    // Given a behaviour of its own, in which nothing but loss keeps a unit from answering: no
    // queue bound, no service time and no command that would start a restart.
    SimulatorRun run(std::move(units), behaviour);
    std::size_t answered = 0;
    std::size_t answeredBySome = 0;
    for (std::size_t probe = 0; probe < PROBES; ++probe) {
        const std::size_t replies = run.Probe(milliseconds(probe)).size();
        answered += replies;
        // Counts the probes that reached some units but not all, which is what sets separate
        // losses apart from shared ones.
        answeredBySome += replies > 0 && replies < UNITS ? 1 : 0;
    }
    // Each of the 50 units either answers a probe once or logs its loss, so the two add up to
    // 10,000.
    EXPECT_EQ(run.Count(R"("event":"dropped-loss")"), UNITS * PROBES - answered);
    EXPECT_GT(answered, 8700U);  // 9,000 expected; the standard deviation is 42
    EXPECT_LT(answered, 9300U);
    // Were the losses shared, each probe would reach all units or none; on their own, all 50
    // hear one with a chance of 0.9^50, half a percent.
    EXPECT_GT(answeredBySome, 190U);
    for (const std::string& line : run.log) {
        if (line.starts_with(R"({"event":"dropped-loss",)")) {
            // Each loss has its own line with the unit that did not hear it and the bytes it
            // missed.
            EXPECT_TRUE(line.starts_with(R"({"event":"dropped-loss","unit":"1)")) << line;
            EXPECT_TRUE(line.ends_with(R"(","bytes":"0 1 "})")) << line;
        }
    }
}

// --- units that come and go ----------------------------------------------------------------

TEST(AppearLeaveTest, ThereOnlyBetweenAppearAndLeave) {
    SimulatorRun run({Unit("id=0A1B2C ip=10.0.0.10 appear=100 leave=300 name=Late"),
                      Unit("id=1F ip=10.0.0.9 name=Always")});
    // At 50 ms only the unit without times is there.
    EXPECT_EQ(run.ProbeBytes(milliseconds(50)).size(), 1U);
    // A command for an absent unit is logged as skipped and not as meant for an unknown ID, for
    // the simulator does know the unit.
    run.Send("0A1B2C 5 1", milliseconds(60));
    EXPECT_EQ(run.log.back(), R"({"event":"skipped","unit":"0A1B2C","reason":"not there",)"
                              R"("bytes":"0A1B2C 5 1"})");
    // The arrival is announced as the next event, so a caller that sleeps until then logs it on
    // time.
    EXPECT_EQ(run.simulator.NextEvent(), run.start + milliseconds(100));
    // OnTime carries out what is due without any datagram.
    run.simulator.OnTime(run.start + milliseconds(100));
    EXPECT_EQ(run.log.back(), R"({"event":"appeared","unit":"0A1B2C"})");
    EXPECT_EQ(run.ProbeBytes(milliseconds(150)).size(), 2U);
    // Once the unit is there, its departure is the next thing to wait for.
    EXPECT_EQ(run.simulator.NextEvent(), run.start + milliseconds(300));
    // At 300 ms exactly the unit is gone, while at 100 ms exactly it has come: the start belongs
    // to its stay and the end does not.
    EXPECT_EQ(run.ProbeBytes(milliseconds(300)).size(), 1U);
    EXPECT_TRUE(run.Logged(R"({"event":"left","unit":"0A1B2C"})"));
    EXPECT_FALSE(run.simulator.NextEvent().has_value());
}

TEST(AppearLeaveTest, AUnitThatLeavesWhileRestartingDoesNotComeBack) {
    SimulatorRun run({Unit("id=0A1B2C ip=10.0.0.10 leave=500")});
    // The restart would end at 800 ms, but the unit leaves at 500 ms.
    run.Send("0A1B2C 5 1", milliseconds(0));
    // One call that passes both times at once. The departure has to cancel the restart, or the
    // unit would be logged as back after it left.
    run.simulator.OnTime(run.start + milliseconds(900));
    EXPECT_TRUE(run.Logged(R"("event":"left")"));
    EXPECT_FALSE(run.Logged(R"("event":"restarted")"));
    EXPECT_TRUE(run.Probe(milliseconds(1000)).empty());
}

// --- the web page --------------------------------------------------------------------------

TEST(HttpPageTest, GetOfTheRootNamesTheUnit) {
    const SimUnit unit = Unit("id=0A1B2C ip=10.0.0.10 ip2=10.0.1.10 name=Lab bench");
    // The page is made from pointers to units that the caller keeps, so the unit has to outlive
    // the call.
    const HttpAnswer answer =
        AnswerHttp("GET / HTTP/1.1\r\nHost: 10.0.0.10\r\nAccept: */*\r\n\r\n", {&unit});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.requestLine, "GET / HTTP/1.1");
    const std::string page =
        "<!DOCTYPE html>\n"
        "<html><head><meta charset=\"utf-8\"><title>0A1B2C Lab bench</title></head>\n"
        "<body>\n<h1>0A1B2C Lab bench</h1>\n<table>\n"
        "<tr><th>ID</th><th>Name</th><th>IP address</th></tr>\n"
        "<tr><td>0A1B2C</td><td>Lab bench</td><td>10.0.0.10, 10.0.1.10</td></tr>\n"
        "</table>\n</body></html>\n";
    // Compared byte for byte, blank line and length included. The length counts the bytes of the
    // page alone, and a wrong one would make a browser cut the page or wait for more.
    EXPECT_EQ(answer.bytes,
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Content-Length: " +
                  std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
}

TEST(HttpPageTest, AUnitsBytesAreTextOnThePage) {
    const SimUnit odd = Unit("id=0A\\e[2J ip=10.0.0.10 fault=odd-name");
    const std::string page = UnitPage({&odd});
    // Markup in a name becomes entities, Latin-1 bytes become UTF-8, and control bytes are spelled
    // out as \x and two digits. The name itself contains "&amp;", which has to read the same on
    // the page and therefore appears as "&amp;amp;".
    EXPECT_NE(page.find("<td>0A\\x1B[2J</td><td>&lt;b&gt;bold&lt;/b&gt; &lt;img src=x&gt; "
                        "caf\xC3\xA9 \xC3\x83\xC2\xA4 \\x01\\x7F &amp;amp;</td>"),
              std::string::npos)
        << page;
    const SimUnit quotes = Unit("id=01 ip=10.0.0.1 name=\"'x'\" </title><script>");
    // The title is built apart from the table, so it is checked for itself: a name must not be
    // able to end it and open a script. Both kinds of quotes are replaced too.
    EXPECT_NE(UnitPage({&quotes}).find("<title>01 &quot;&#39;x&#39;&quot; "
                                       "&lt;/title&gt;&lt;script&gt;</title>"),
              std::string::npos);
}

TEST(HttpPageTest, SeveralUnitsOrNone) {
    const SimUnit a = Unit("id=0A ip=10.0.0.10 name=A");
    const SimUnit b = Unit("id=0B ip=10.0.0.11 name=B");
    const std::string both = UnitPage({&a, &b});
    // With more than one unit the title gives their number, as there is no single name to put
    // there.
    EXPECT_NE(both.find("<title>2 units</title>"), std::string::npos);
    EXPECT_NE(both.find("<td>0A</td><td>A</td>"), std::string::npos);
    EXPECT_NE(both.find("<td>0B</td><td>B</td>"), std::string::npos);
    // An empty list still makes a page and not an error.
    EXPECT_NE(UnitPage({}).find("<title>No unit</title>"), std::string::npos);
}

// One request as it came in, and the answer's status.
struct HttpCase {
    const char* name;
    std::string request;
    int status;
    // The first line without its line end, for the log. It is kept for requests that are refused,
    // too.
    std::string requestLine;
};

void PrintTo(const HttpCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs no state; it connects the table with the test.
class HttpRequestTest : public testing::TestWithParam<HttpCase> {};

TEST_P(HttpRequestTest, StatusOfTheAnswer) {
    const HttpCase& c = GetParam();
    // Without units, so the status can depend only on the request.
    const HttpAnswer answer = AnswerHttp(c.request, {});
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.requestLine, c.requestLine);
    // The answer says HTTP/1.1 even to a request that says HTTP/1.0.
    const std::string statusLine = "HTTP/1.1 " + std::to_string(c.status) + ' ';
    EXPECT_EQ(answer.bytes.substr(0, statusLine.size()), statusLine);
    // Error answers close the connection as well, which is how a client without a length knows
    // that the answer is over.
    EXPECT_NE(answer.bytes.find("\r\nConnection: close\r\n"), std::string::npos);
}

// Bare line feeds are accepted as line ends, but a second blank between method and path is not. A
// version of HTTP other than 1.x gets 505, a word that is not HTTP at all 400. A head that ends
// before its empty line is 400 even if its first line was sound. TooLarge needs no exact count:
// its header value alone is as long as the limit, so the whole is past it.
INSTANTIATE_TEST_SUITE_P(
    Requests, HttpRequestTest,
    testing::Values(
        HttpCase{"Http10", "GET / HTTP/1.0\r\n\r\n", 200, "GET / HTTP/1.0"},
        HttpCase{"BareLineEnds", "GET / HTTP/1.1\nHost: x\n\n", 200, "GET / HTTP/1.1"},
        HttpCase{"OtherPath", "GET /favicon.ico HTTP/1.1\r\n\r\n", 404,
                 "GET /favicon.ico HTTP/1.1"},
        HttpCase{"Post", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405, "POST / HTTP/1.1"},
        HttpCase{"Http2", "GET / HTTP/2.0\r\n\r\n", 505, "GET / HTTP/2.0"},
        HttpCase{"NotHttp", "GET / SPDY/3\r\n\r\n", 400, "GET / SPDY/3"},
        HttpCase{"TwoBlanks", "GET  / HTTP/1.1\r\n\r\n", 400, "GET  / HTTP/1.1"},
        HttpCase{"NoVersion", "GET /\r\n\r\n", 400, "GET /"},
        HttpCase{"EndedBeforeTheEmptyLine", "GET / HTTP/1.1\r\nHost: x\r\n", 400, "GET / HTTP/1.1"},
        HttpCase{"TooLarge", "GET / HTTP/1.1\r\nX: " + std::string(MAX_HTTP_REQUEST, 'x'), 431,
                 "GET / HTTP/1.1"},
        HttpCase{"Garbage", "\x16\x03\x01\r\n\r\n"s, 400, "\x16\x03\x01"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpPageTest, TimeoutAndMethodAnswers) {
    // The time ran out in the middle of the first line; what had come by then is kept for the log.
    const HttpAnswer timeout = HttpTimeout("GET / HT");
    EXPECT_EQ(timeout.status, 408);
    EXPECT_EQ(timeout.requestLine, "GET / HT");
    // An answer of 405 has to name the methods that are taken.
    EXPECT_NE(AnswerHttp("PUT / HTTP/1.1\r\n\r\n", {}).bytes.find("\r\nAllow: GET\r\n"),
              std::string::npos);
    // The line end after the first line is not enough; only an empty line ends the head. A server
    // would go on reading at this point.
    EXPECT_FALSE(HttpHeadComplete("GET / HTTP/1.1\r\n"));
    EXPECT_TRUE(HttpHeadComplete("GET / HTTP/1.1\r\n\r\n"));
}

TEST(HttpPageTest, ThePageNamesTheUnitAtTheAddressElseEveryUnitThere) {
    SimulatorRun run({Unit("id=0A ip=10.0.0.10 ip2=10.0.1.10"), Unit("id=0B ip=10.0.0.11"),
                      Unit("id=0C ip=10.0.0.12 appear=100")});
    // Takes the parsed address without looking whether there is one, so it must be given valid
    // addresses only.
    const auto ids = [&run](const char* address) {
        std::vector<std::string> named;
        for (const SimUnit* unit : run.simulator.PageUnits(*ParseAddressSetting(address))) {
            named.push_back(unit->id);
        }
        return named;
    };
    // The address of a second interface leads to its unit too.
    EXPECT_EQ(ids("10.0.1.10"), std::vector<std::string>{"0A"});
    EXPECT_EQ(ids("10.0.0.11"), std::vector<std::string>{"0B"});
    EXPECT_EQ(ids("10.0.0.20"), (std::vector<std::string>{"0A", "0B"})) << "C is not there yet";
    // The address is that of C, but C has not appeared, so it counts as nobody's and the page
    // names all who are there.
    EXPECT_EQ(ids("10.0.0.12"), (std::vector<std::string>{"0A", "0B"}));
    run.simulator.OnTime(run.start + milliseconds(100));
    // Now that C is there, its address picks it alone.
    EXPECT_EQ(ids("10.0.0.12"), std::vector<std::string>{"0C"});
}

TEST(OptionsTest, ArgumentErrors) {
    // Most rows begin with a sound "--count 1", so that the missing units are not the reason for
    // the refusal. The empty row shows that a simulator without any unit is refused, and 1000000
    // is a seventh hexadecimal digit too many.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--count"},
        {"--count", "0"},
        {"--count", "5x"},
        {"--first-id", "1000000"},
        {"--count", "1", "--restart-ms", "-1"},
        {"--count", "1", "--pace-mbps", "0"},
        {"--count", "1", "--fault", "often"},
        {"--count", "1", "--units", "/nonexistent/units"},
        {"--count", "1", "--frobnicate", "1"},
        {"--unit", "id=01"},
        {"stray"},
        {"--count", "1", "--unit-queue", "0"},
        {"--count", "1", "--unit-queue", "eight"},
        {"--count", "1", "--unit-service-us", "-1"},
        {"--count", "1", "--loss", "1.5"},
        {"--count", "1", "--loss", "-0.1"},
        {"--count", "1", "--seed", "x"},
        {"--count", "1", "--appear-every", "0"},
        {"--count", "1", "--http-port", "0"},
        {"--count", "1", "--http-port", "65536"},
        {"--count", "1", "--http", "yes"},
    };
    for (const auto& args : bad) {
        // New for each row, so that a message from the row before cannot hide a missing one.
        std::string error;
        EXPECT_FALSE(ParseOptions(args, error).has_value()) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

TEST(OptionsTest, CountAndCommonFaults) {
    std::string error;
    // The unit written out comes first, then the three that were counted: FFFFFE, FFFFFF and,
    // after the wrap, 000000.
    const auto options =
        ParseOptions({"--unit", "id=01 ip=10.0.0.1 delay=5", "--count", "3", "--first-id", "fffffe",
                      "--fault", "no-index,odd-name", "--delay-ms", "9", "--restart-ms", "250"},
                     error);
    ASSERT_TRUE(options.has_value()) << error;
    ASSERT_EQ(options->units.size(), 4U);
    EXPECT_EQ(options->units[1].id, "FFFFFE");
    EXPECT_EQ(options->units[3].id, "000000");  // IDs wrap at six digits
    // The addresses go by the place among the counted units and not by the ID, so the third gets
    // .3 although its ID is zero.
    EXPECT_EQ(DottedAddress(options->units[3].first.ip), "10.200.0.3");
    // A delay in the unit's own spec is stronger than the common one, which fills in only where
    // none was given.
    EXPECT_EQ(options->units[0].delay, milliseconds(5));
    EXPECT_EQ(options->units[2].delay, milliseconds(9));
    // The empty set in front makes the expression a set of faults; each name in the list adds one.
    EXPECT_EQ(options->units[2].faults, Faults{} | Fault::NoIndex | Fault::OddName);
    EXPECT_EQ(options->behaviour.restart, milliseconds(250));
}

TEST(OptionsTest, TheSmallUnitModelLossAndWebPage) {
    std::string error;
    const auto options =
        ParseOptions({"--count", "2", "--unit-queue", "8", "--unit-service-us", "200", "--loss",
                      "0.02", "--seed", "42", "--http", "--appear-every", "500"},
                     error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->behaviour.queue, 8U);
    EXPECT_EQ(options->behaviour.service, microseconds(200));
    EXPECT_EQ(options->behaviour.loss, 0.02);
    EXPECT_EQ(options->behaviour.seed, 42U);
    // The option without a number means the usual port of the web.
    EXPECT_EQ(options->httpPort, 80);
    // The first unit appears after one interval and not at once: 500 ms, then 1,000 ms.
    EXPECT_EQ(options->units[0].appear, milliseconds(500));
    EXPECT_EQ(options->units[1].appear, milliseconds(1000));

    // Naming a port turns the page on by itself, without --http. The rest of this block holds the
    // defaults: no bound, no service time, no loss and units that are there from the start.
    const auto plain = ParseOptions({"--count", "1", "--http-port", "8080"}, error);
    ASSERT_TRUE(plain.has_value()) << error;
    EXPECT_EQ(plain->behaviour.queue, 0U);
    EXPECT_EQ(plain->behaviour.service, Clock::duration::zero());
    EXPECT_EQ(plain->behaviour.loss, 0);
    EXPECT_EQ(plain->httpPort, 8080);
    EXPECT_FALSE(plain->units[0].appear.has_value());
    // Without either option there is no port, and that means no web page.
    EXPECT_FALSE(ParseOptions({"--count", "1"}, error)->httpPort.has_value());
}

TEST(OptionsTest, UnitsInTheOrderGivenAndTheLastValueWins) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("unitsim_test_units." + std::to_string(getpid()));
    // The comment and the empty line are passed over; only the third line makes a unit.
    std::ofstream(file) << "# a unit file\n\nid=0B ip=10.0.0.11\n";
    std::string error;
    // A file between two single units shows that its units are put in at that place, neither
    // before nor after all the others.
    const auto options =
        ParseOptions({"--unit", "id=0A ip=10.0.0.10", "--units", file.string(), "--unit",
                      "id=0C ip=10.0.0.12", "--restart-ms", "100", "--restart-ms", "250", "--fault",
                      "no-index", "--fault", "odd-name"},
                     error);
    // The file has been read by now. Removing it before the assertions keeps it from staying
    // behind when one of them leaves the test.
    std::filesystem::remove(file);
    ASSERT_TRUE(options.has_value()) << error;
    ASSERT_EQ(options->units.size(), 3U);
    EXPECT_EQ(options->units[0].id, "0A");
    EXPECT_EQ(options->units[1].id, "0B");
    EXPECT_EQ(options->units[2].id, "0C");
    // A single value given twice is replaced by the later one.
    EXPECT_EQ(options->behaviour.restart, milliseconds(250));
    // Faults are the exception: a second --fault adds to the first and does not replace it.
    EXPECT_EQ(options->units[2].faults, Faults{} | Fault::NoIndex | Fault::OddName);
}

TEST(OptionsTest, ErrorsNameTheOptionAndTheValue) {
    std::string error;
    EXPECT_FALSE(ParseOptions({"--unit", "id=01 ip=10.0.0.1 appear=x"}, error).has_value());
    // The message quotes the whole spec and then the value that was wrong, so the bad unit can be
    // found among many.
    EXPECT_EQ(error, "--unit \"id=01 ip=10.0.0.1 appear=x\": bad value for appear: \"x\"");
    EXPECT_FALSE(ParseOptions({"--count", "1", "--loss", "2"}, error).has_value());
    EXPECT_NE(error.find("--loss"), std::string::npos) << error;
    EXPECT_NE(error.find('2'), std::string::npos) << error;
}

TEST(OptionsTest, HelpListsEveryOption) {
    std::string error;
    // Help is asked for together with sound options and comes back as a flag; printing the text is
    // left to the caller.
    EXPECT_TRUE(ParseOptions({"--count", "1", "--help"}, error)->help);
    const std::string usage = Usage();
    // The blank after "--http" matters: without it the entry would be found in "--http-port" and
    // prove nothing.
    for (const char* option :
         {"--unit SPEC",       "--units FILE",    "--count N",      "--first-id HEX",
          "--appear-every MS", "--restart-ms MS", "--pace-mbps R",  "--fault LIST",
          "--delay-ms MS",     "--label TEXT",    "--unit-queue K", "--unit-service-us T",
          "--loss P",          "--seed S",        "--http ",        "--http-port PORT",
          "appear=MS",         "leave=MS",        "dropped-busy",   "dropped-loss",
          "dropped-overheard", "appeared",        "left",           "http (from, to"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // The number comes from the constant, so the text fails the test if the two drift apart.
    EXPECT_NE(usage.find(std::to_string(EXIT_NO_NAMESPACE) + " not in a private network namespace"),
              std::string::npos)
        << usage;
}

TEST(OptionsTest, ReceiveBufferHoldsACommandBurstForEveryUnit) {
    EXPECT_EQ(ReceiveBufferFor(1), 4U * 1024U);
    // 20,000 times 4 KiB is 81,920,000 bytes, the size that the LAN test looks for in the log.
    EXPECT_EQ(ReceiveBufferFor(20'000), 20'000U * 4U * 1024U);
    // A million units would need 4,096,000,000 bytes; the result stops at 1 GiB, which is
    // 1,073,741,824.
    EXPECT_EQ(ReceiveBufferFor(1'000'000), std::size_t{1} << 30) << "bounded";
}

TEST(OptionsTest, LinkTimeOfEthernetFrames) {
    // 1 byte: minimum frame, 84 bytes on the wire; 255 bytes: 321 bytes on the wire.
    EXPECT_EQ(LinkTime(1, 100).count(), 84 * 8 * 10);
    EXPECT_EQ(LinkTime(255, 100).count(), 321 * 8 * 10);
    // Ten times the speed takes a tenth of the time: 1 ns for each of 2,568 bits.
    EXPECT_EQ(LinkTime(255, 1000).count(), 321 * 8);
}

}  // namespace
}  // namespace quernet::sim
