// The simulator's logic without sockets: unit lists, reply bytes, commands, restarts, log.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DottedAddress.h"
#include "JsonLine.h"
#include "Options.h"
#include "ReceivedCommand.h"
#include "ReplyText.h"
#include "SimUnit.h"
#include "Simulator.h"
#include "UnitRow.h"

namespace quernet::sim {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;

SimUnit Unit(const std::string& spec) {
    std::string error;
    auto unit = ParseUnitSpec(spec, error);
    EXPECT_TRUE(unit.has_value()) << spec << ": " << error;
    return unit.value_or(SimUnit{});
}

TEST(UnitSpecTest, RejectsWhatIsNoUnit) {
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
    };
    for (const char* spec : bad) {
        std::string error;
        EXPECT_FALSE(ParseUnitSpec(spec, error).has_value()) << spec;
        EXPECT_FALSE(error.empty()) << spec;
    }
}

TEST(UnitSpecTest, NameTakesTheRestAndDefaultsApply) {
    const SimUnit unit = Unit("id=1a2b ip=10.0.0.7 ip2=10.0.1.7 delay=40 name=Lab  bench = 1 ");
    EXPECT_EQ(unit.name, "Lab  bench = 1 ");
    EXPECT_EQ(DottedAddress(unit.first.mask), "255.255.255.0");
    ASSERT_TRUE(unit.second.has_value());
    EXPECT_EQ(DottedAddress(unit.second->mask), "255.255.255.0");
    EXPECT_EQ(unit.delay, milliseconds(40));
    EXPECT_EQ(ShownId(unit), "001a2b");
}

TEST(UnitSpecTest, AHostileIdHoldsTheBytesItsEscapesName) {
    EXPECT_EQ(Unit("id=0\\t5\\t1\\t ip=10.0.0.1").id, "0\t5\t1\t");
    EXPECT_EQ(Unit("id=AB\\r\\nCD ip=10.0.0.1").id, "AB\r\nCD");
    EXPECT_EQ(Unit("id=0A\\e[2J ip=10.0.0.1").id, "0A\x1B[2J");
    EXPECT_EQ(Unit("id=AB\\x00CD\\\\ ip=10.0.0.1").id, std::string("AB\0CD\\", 6));
}

struct ReplyCase {
    const char* name;
    std::string spec;
    std::vector<std::string> datagrams;
    std::vector<std::string> rows;  // as the tool normalises them
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, BytesAndRows) {
    const std::vector<std::string> datagrams = ReplyDatagrams(Unit(GetParam().spec));
    EXPECT_EQ(datagrams, GetParam().datagrams);
    std::vector<std::string> rows;
    rows.reserve(datagrams.size());
    for (const std::string& d : datagrams) {
        rows.push_back(NormaliseReply(d));
    }
    EXPECT_EQ(rows, GetParam().rows);
}

const std::string LAB = "0A1B2C 0 192.168.1.10    255.255.255.0   192.168.1.1     Lab";
std::string LabSpec(const std::string& faults = "") {
    return "id=0A1B2C ip=192.168.1.10 gw=192.168.1.1 fault=" + faults + " name=Lab";
}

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

TEST(ReplyTest, OversizeAndOddName) {
    const auto oversize = ReplyDatagrams(Unit(LabSpec("oversize")));
    ASSERT_EQ(oversize.size(), 1U);
    EXPECT_EQ(oversize[0].size(), OVERSIZE_REPLY_LEN);
    EXPECT_TRUE(oversize[0].ends_with("xxx\0 0\0"s));
    const auto odd = ReplyDatagrams(Unit(LabSpec("odd-name")));
    EXPECT_EQ(odd[0], LAB.substr(0, 57) + std::string(ODD_NAME) + "\0 0\0"s);
}

struct CommandCase {
    std::string text;
    std::string id;
    ReceivedCommand::Kind kind;
    std::string fault;  // empty: sound
};

TEST(CommandTest, ReadsCommandsAndNamesFaults) {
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
    EXPECT_EQ(DottedAddress(
                  ParseCommand("A 5 0 192.168.01.10 255.255.255.00 192.168.01.01").addresses.gw),
              "192.168.1.1");
}

/// A simulator whose log lines the test reads, driven by a clock of the test's own.
class SimulatorTest : public testing::Test {
  protected:
    SimulatorTest()
        : simulator(
              {Unit("id=0A1B2C ip=192.168.1.10 gw=192.168.1.1 ip2=10.0.1.5 delay=25 name=Lab"),
               Unit("id=1F ip=10.0.0.9 name=Short")},
              milliseconds(800), [this](const JsonLine& line) { log.push_back(line.Str()); }) {}

    std::vector<std::string> Probe(milliseconds at) {
        std::vector<std::string> bytes;
        for (const Reply& reply : simulator.OnDatagram("0 1 ", "10.0.0.1:4000", start + at)) {
            bytes.push_back(reply.bytes);
        }
        return bytes;
    }

    void Send(const std::string& command, milliseconds at) {
        EXPECT_TRUE(simulator.OnDatagram(command, "10.0.0.1:4000", start + at).empty());
    }

    bool Logged(const std::string& fragment) const {
        for (const std::string& line : log) {
            if (line.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    Clock::time_point start{};
    std::vector<std::string> log;
    Simulator simulator;
};

TEST_F(SimulatorTest, AnswersEveryInterfaceWithItsDelay) {
    const auto replies = simulator.OnDatagram("0 1 ", "10.0.0.1:4000", start);
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_EQ(replies[1].interface, 1);
    EXPECT_EQ(replies[1].delay, milliseconds(25));
    EXPECT_EQ(replies[2].unitId, "1F");
    EXPECT_EQ(replies[2].delay, milliseconds(0));
    EXPECT_TRUE(Logged(R"({"event":"probe","from":"10.0.0.1:4000","bytes":"0 1 "})"));
}

TEST_F(SimulatorTest, Command5SilencesThenShowsTheNewConfiguration) {
    Send("0A1B2C 5 0 192.168.02.20 255.255.00.00 192.168.02.01", milliseconds(0));
    EXPECT_TRUE(Logged(R"("event":"applied","unit":"0A1B2C","command":5,"interface":0,"dhcp":0,)"
                       R"("ip":"192.168.2.20","mask":"255.255.0.0","gw":"192.168.2.1")"));
    EXPECT_EQ(Probe(milliseconds(799)).size(), 1U);  // only the other unit
    EXPECT_TRUE(Logged(R"({"event":"skipped","unit":"0A1B2C","reason":"restarting"})"));
    EXPECT_EQ(simulator.NextRestartEnd(), start + milliseconds(800));
    const auto replies = Probe(milliseconds(800));
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_EQ(replies[0], "0A1B2C 0 192.168.2.20    255.255.0.0     192.168.2.1     Lab\0 0\0"s);
    EXPECT_TRUE(Logged(R"({"event":"restarted","unit":"0A1B2C"})"));
}

TEST_F(SimulatorTest, DhcpKeepsTheShownAddresses) {
    Send("0A1B2C 5 1", milliseconds(0));
    EXPECT_EQ(Probe(milliseconds(900))[0],
              "0A1B2C 1 192.168.1.10    255.255.255.0   192.168.1.1     Lab\0 0\0"s);
}

TEST_F(SimulatorTest, Command6ChangesTheSecondInterfaceOnly) {
    Send("0A1B2C 6 10.00.02.05 255.00.00.00 QN2I", milliseconds(0));
    const auto replies = Probe(milliseconds(800));
    EXPECT_EQ(replies[0], "0A1B2C 0 192.168.1.10    255.255.255.0   192.168.1.1     Lab\0 0\0"s);
    EXPECT_EQ(replies[1], "0A1B2C 0 10.0.2.5        255.0.0.0       0.0.0.0         Lab\0 1\0"s);
}

TEST_F(SimulatorTest, RejectsIgnoresAndSkips) {
    Send("0A1B2C 6 10.00.02.05 255.00.00.00 XXXX", milliseconds(0));
    EXPECT_TRUE(Logged(R"({"event":"rejected","unit":"0A1B2C","reason":"wrong trailer token",)"
                       R"("bytes":"0A1B2C 6 10.00.02.05 255.00.00.00 XXXX"})"));
    Send("00001F 6 10.00.02.05 255.00.00.00 QN2I", milliseconds(0));
    EXPECT_TRUE(Logged(R"("unit":"1F","reason":"no second interface")"));
    Send("0A1B2D 5 1", milliseconds(0));
    EXPECT_TRUE(
        Logged(R"({"event":"ignored","reason":"no unit with this ID","bytes":"0A1B2D 5 1"})"));
    EXPECT_EQ(Probe(milliseconds(1)).size(), 3U);  // nothing was applied
    Send("00001F 5 1", milliseconds(2));
    Send("00001F 5 0 1.2.3.4 255.0.0.0 1.2.3.1", milliseconds(3));
    EXPECT_TRUE(
        Logged(R"({"event":"skipped","unit":"1F","reason":"restarting","bytes":"00001F 5 0)"));
    EXPECT_EQ(Probe(milliseconds(802))[2],
              "1F 1 10.0.0.9        255.255.255.0   0.0.0.0         Short\0 0\0"s);
}

TEST(SimulatorFaultTest, UnitThatIgnoresCommandsAnswersAsBefore) {
    std::vector<std::string> log;
    Simulator sim({Unit("id=DEAF01 ip=10.0.0.40 fault=ignore-commands name=Deaf")},
                  milliseconds(800), [&](const JsonLine& line) { log.push_back(line.Str()); });
    const Clock::time_point start{};
    EXPECT_TRUE(
        sim.OnDatagram("DEAF01 5 0 10.00.00.41 255.255.255.00 00.00.00.00", "10.0.0.1:4000", start)
            .empty());
    EXPECT_EQ(log.back(), R"({"event":"skipped","unit":"DEAF01","reason":"ignores commands",)"
                          R"("bytes":"DEAF01 5 0 10.00.00.41 255.255.255.00 00.00.00.00"})");
    EXPECT_FALSE(sim.NextRestartEnd().has_value()) << "not silenced";
    const auto replies = sim.OnDatagram("0 1 ", "10.0.0.1:4000", start + milliseconds(1));
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].bytes,
              "DEAF01 0 10.0.0.40       255.255.255.0   0.0.0.0         Deaf\0 0\0"s);
}

TEST(JsonLineTest, EscapesEveryByteThatIsNotPlainAscii) {
    EXPECT_EQ(JsonLine().Text("bytes", "a\"b\\c\0\x1f\x7f\xe9~"s).Number("n", -3).Str(),
              R"({"bytes":"a\"b\\c\u0000\u001f\u007f\u00e9~","n":-3})");
}

TEST(OptionsTest, ArgumentErrors) {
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
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(ParseOptions(args, error).has_value()) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

TEST(OptionsTest, CountAndCommonFaults) {
    std::string error;
    const auto options =
        ParseOptions({"--unit", "id=01 ip=10.0.0.1 delay=5", "--count", "3", "--first-id", "fffffe",
                      "--fault", "no-index,odd-name", "--delay-ms", "9", "--restart-ms", "250"},
                     error);
    ASSERT_TRUE(options.has_value()) << error;
    ASSERT_EQ(options->units.size(), 4U);
    EXPECT_EQ(options->units[1].id, "FFFFFE");
    EXPECT_EQ(options->units[3].id, "000000");  // IDs wrap at six digits
    EXPECT_EQ(DottedAddress(options->units[3].first.ip), "10.200.0.3");
    EXPECT_EQ(options->units[0].delay, milliseconds(5));
    EXPECT_EQ(options->units[2].delay, milliseconds(9));
    EXPECT_EQ(options->units[2].faults, Faults{} | Fault::NoIndex | Fault::OddName);
    EXPECT_EQ(options->restart, milliseconds(250));
}

TEST(OptionsTest, LinkTimeOfEthernetFrames) {
    // 1 byte: minimum frame, 84 bytes on the wire; 255 bytes: 321 bytes on the wire.
    EXPECT_EQ(LinkTime(1, 100).count(), 84 * 8 * 10);
    EXPECT_EQ(LinkTime(255, 100).count(), 321 * 8 * 10);
    EXPECT_EQ(LinkTime(255, 1000).count(), 321 * 8);
}

}  // namespace
}  // namespace quernet::sim
