// quernet-cli's subcommands on the fake sockets: what goes out when, the countdown, the
// verification finds, what is printed and the exit statuses. The units of find are scripted
// replies that arrive at chosen moments of the fake's clock; those of set and apply answer each
// probe and take the commands (FakeUnits).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Discovery.h"
#include "FakeLink.h"
#include "FakeSockets.h"
#include "FakeUnits.h"
#include "JsonLines.h"
#include "Subcommands.h"
#include "UnitProtocol.h"
#include "UnitReplies.h"

namespace quernet::test {
namespace {

using cli::ExitStatus;

using std::chrono::milliseconds;
using namespace std::string_literals;

/// The reply of a unit with these addresses, named "Lab bench", from its interface `number`.
std::string Reply(const std::string& id, char dhcp, const std::string& ip, const std::string& mask,
                  const std::string& gateway, int number = 0) {
    // The test:: qualification picks the function declared directly in quernet::test, which takes
    // a UnitAnswer, not this helper of the same name in the unnamed namespace. The name field is
    // left unset, so "Lab bench" comes from the default of UnitAnswer.
    return test::Reply(UnitAnswer{.id = id,
                                  .dhcp = dhcp,
                                  .ip = ip,
                                  .netmask = mask,
                                  .gateway = gateway,
                                  .interface = number});
}

const Ipv4Address UNIT_HOST = Ipv4(10, 0, 0, 10);

// Fixture that runs whole command lines against fakes. A test scripts units either as timed
// datagrams (Answer) or as live fakes in lan.units, calls Run, and then reads the exit status,
// out, err and the sockets' log. A datagram queued with Answer is delivered once, so a test that
// needs a second find to hear the unit puts it into lan.units.
class CliTest : public testing::Test {
  protected:
    CliTest() {
        // The position in this list is the index that sockets.Queue takes: 0 is eth0 and 1 is
        // eth1. Tests that expect two probes per find rely on there being two entries.
        sockets.interfaces = {{"eth0", Ipv4(10, 0, 0, 1)}, {"eth1", Ipv4(10, 0, 9, 1)}};
        // The units' subnets are on eth0's link, where this computer reaches them directly.
        Route direct;
        // Just the interface name is filled in; the route names no gateway, which is what makes
        // these hosts count as directly reachable.
        direct.interfaceName = "eth0";
        for (Ipv4Address host = 1; host < 255; ++host) {
            link.routes[Ipv4(10, 0, 0, 0) + host] = direct;
            link.routes[Ipv4(10, 0, 1, 0) + host] = direct;
        }
    }

    /// A reply from the unit host on eth0, arriving at `at` on the fake's clock.
    void Answer(const std::string& reply, milliseconds at) {
        // Queue takes a delay from now, so the point in time is turned into one. A call made after
        // a Run must therefore name a time later than the clock has reached by then.
        sockets.Queue(0, reply, at - sockets.Now(), UNIT_HOST);
    }

    /// The pauses outside a find, in order: a find's pauses watch its endpoints, or let its
    /// replies gather.
    std::vector<std::string> Pauses() const {
        // Each log line reads "wait", a space, the length, and more after another space. The
        // length starts at offset 5: in "wait 500ms ..." the next space is at 10, so 10 - 5 = 5
        // characters give "500ms". Pauses logged in another unit than ms are left out, which is
        // how the waits inside a find drop away.
        const std::string gather = std::to_string(FIND_GATHER_TIME.count()) + "us";
        std::vector<std::string> pauses;
        for (const std::string& line : sockets.Lines("wait")) {
            const std::size_t length = line.find(' ', 5) - 5;
            const std::string pause = line.substr(5, length);
            if (pause.ends_with("ms") && pause != gather) {
                pauses.push_back(pause);
            }
        }
        return pauses;
    }

    // Takes the arguments by value because the program name has to go in front, as in a real argv.
    // The session is new for each call, but the fakes, the clock, out and err belong to the
    // fixture and carry over. A test that runs twice must clear the streams itself or match just a
    // part of the text.
    ExitStatus Run(std::vector<const char*> args) {
        args.insert(args.begin(), "quernet-cli");
        cli::Session session(lan, out, err, false);
        session.link = &link;
        return cli::RunCommandLine(session, args);
    }

    std::vector<std::string> Commands() const { return lan.Commands(); }
    std::size_t Probes() const { return lan.Probes(); }

    /// `text` as the file `name` in a directory of this test's own, removed after it.
    std::string PlanFile(const std::string& text, const std::string& name = "plan.csv") {
        // The directory is made at the first call and shared by later ones in the same test. A
        // second file of the same name replaces the first.
        if (planDir.empty()) {
            std::string pattern = testing::TempDir() + "cli_test.XXXXXX";
            // mkdtemp writes the real name over the X's in place, so it needs the string's own
            // writable buffer. ADD_FAILURE is used because a fatal assertion cannot stand in a
            // function that returns a value; the test is marked failed and goes on with an empty
            // path.
            if (mkdtemp(pattern.data()) == nullptr) {
                ADD_FAILURE() << "mkdtemp " << pattern;
                return {};
            }
            planDir = pattern;
        }
        const std::filesystem::path path = planDir / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a command line can open it.
        std::ofstream(path) << text;
        return path.string();
    }

    // planDir stays empty when no plan was written or mkdtemp failed, and then there is nothing to
    // remove. It is set only to a directory that mkdtemp made for this test, which is what permits
    // the recursive removal.
    ~CliTest() override {
        if (!planDir.empty()) {
            std::filesystem::remove_all(planDir);
        }
    }

    // The order of these members matters: link takes the sockets' log and lan takes the sockets by
    // reference while they are being constructed, so sockets must come first. It is then also
    // destroyed after them.
    FakeSockets sockets;
    FakeLink link{sockets.log};  // its probes in the sockets' log, in order with the datagrams
    FakeUnits lan{sockets, UNIT_HOST};
    std::ostringstream out;
    std::ostringstream err;
    std::filesystem::path planDir;
};

const std::string FIXED_99 = "5E6F70 5 0 10.00.00.99 255.255.255.00 10.00.00.254";
const std::vector<const char*> SET_99 = {"set",       "5E6F70",        "--ip",      "10.0.0.99",
                                         "--netmask", "255.255.255.0", "--gateway", "10.0.0.254"};

// The full course of a set: find the unit, send, count down, find again and compare. The fake unit
// takes the command, so the second find hears the new address and one attempt is enough.
TEST_F(CliTest, SetSendsTheCommandFromTheInterfaceOfTheUnitWaitsShortlyAndVerifies) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    EXPECT_EQ(Run(SET_99), ExitStatus::Ok) << err.str();
    EXPECT_EQ(lan.Commands(), std::vector<std::string>{FIXED_99}) << "from eth0 alone";
    // Three pauses of 500 ms make a countdown of 1.5 s for a first interface. The second interface
    // is given 18 of them, which is 9 s.
    EXPECT_EQ(Pauses(), std::vector<std::string>(3, "500ms"));
    // Each find sends one probe per interface here because it ends its probing once the wanted
    // unit has answered; 2 finds on 2 interfaces make 4. A unit that stays silent costs 10 probes
    // per interface instead.
    EXPECT_EQ(lan.Probes(), 4U) << "two finds, each on both interfaces";
    EXPECT_EQ(out.str(),
              "5E6F70: verified after 1 attempt: dhcp 0, ip 10.0.0.99, netmask 255.255.255.0, "
              "gateway 10.0.0.254\n");
    EXPECT_EQ(err.str(), "");
}

// The plan is compared with the unit's reply before anything is sent. Being equal, it ends the run
// after the first find: two probes, no command, no countdown and no verifying find.
TEST_F(CliTest, SetOfWhatTheUnitReportsSendsNothing) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.99")};
    EXPECT_EQ(Run(SET_99), ExitStatus::Ok) << err.str();
    EXPECT_TRUE(lan.Commands().empty());
    EXPECT_EQ(lan.Probes(), 2U);
    EXPECT_EQ(out.str(),
              "5E6F70: unchanged: dhcp 0, ip 10.0.0.99, netmask 255.255.255.0, gateway "
              "10.0.0.254\n");
}

// The dry run still has to find the unit, since the table shows what it reports next to the plan.
// The command shown must be the very text a real run sends, so the test reuses FIXED_99.
TEST_F(CliTest, SetDryRunShowsTheUnitThePlanAndTheCommandAndSendsNothing) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    std::vector<const char*> args = SET_99;
    args.push_back("--dry-run");
    EXPECT_EQ(Run(args), ExitStatus::Ok) << err.str();
    EXPECT_TRUE(lan.Commands().empty());
    EXPECT_EQ(
        out.str(),
        "ID      IDX  NAME  REPORTS" + std::string(58, ' ') + "PLANNED" + std::string(58, ' ') +
            "COMMAND\n"
            "5E6F70  1    Name  dhcp 0, ip 10.0.0.12, netmask 255.255.255.0, gateway 10.0.0.254  "
            "dhcp 0, ip 10.0.0.99, netmask 255.255.255.0, gateway 10.0.0.254  " +
            FIXED_99 + "\n");
}

// Both entries share one ID and are told apart by the last argument of At, which marks the second
// interface. The option --second-interface must pick that entry, or the plan would be compared
// with the wrong reply.
TEST_F(CliTest, SecondInterfaceGetsCommandSixAndTheLongCountdown) {
    lan.units = {FakeUnits::At("0A1B2C", "10.0.0.10"), FakeUnits::At("0A1B2C", "10.0.1.10", true)};
    EXPECT_EQ(Run({"set", "0A1B2C", "--second-interface", "--ip", "10.0.1.99", "--netmask",
                   "255.255.0.0"}),
              ExitStatus::Ok)
        << err.str();
    EXPECT_EQ(lan.Commands().front(),
              "0A1B2C 6 10.00.01.99 255.255.00.00 " + std::string(TRAILER_TOKEN));
    EXPECT_EQ(Pauses(), std::vector<std::string>(18, "500ms"));
}

// A deaf unit goes on answering probes but does not take the command, so each verifying find hears
// the old settings. The same command goes out three times, and the status tells that the unit
// reports something else, as opposed to being silent.
TEST_F(CliTest, SetThatTheUnitIgnoresIsSentAgainUpToTheAttempts) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    lan.units[0].deaf = true;
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp", "--attempts", "3"}), ExitStatus::ReportsOther);
    EXPECT_EQ(lan.Commands(), std::vector<std::string>(3, "5E6F70 5 1"));
    EXPECT_EQ(out.str(),
              "5E6F70: not verified after 3 attempts: the unit reports dhcp 0, ip 10.0.0.12, "
              "netmask 255.255.255.0, gateway 10.0.0.254\n");
}

// After the first command the unit answers no more probes. The second attempt is still sent,
// because a unit that is not heard may have missed the command. The message names the time limit
// given on the command line, and the status differs from the one for a unit that reports other
// settings.
TEST_F(CliTest, SetNotSeenAgain) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    lan.units[0].silentAfterCommand = true;
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp", "--attempts", "2", "--verify-timeout", "1"}),
              ExitStatus::NotSeenAgain);
    EXPECT_EQ(lan.Commands().size(), 2U);
    EXPECT_EQ(out.str(), "5E6F70: not verified after 2 attempts: not seen again within 1 s\n");
}

// The countdown exists for the verifying find, so without one there is no pause either. The output
// says "sent" and claims nothing about what the unit made of it.
TEST_F(CliTest, SetWithoutVerifyingSendsAndEnds) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp", "--no-verify"}), ExitStatus::Ok);
    EXPECT_EQ(lan.Commands(), std::vector<std::string>{"5E6F70 5 1"});
    EXPECT_TRUE(Pauses().empty());
    EXPECT_EQ(out.str(), "5E6F70: sent\n");
}

// A set command line that must end without a command going out, and the status it must end with.
struct RefusalCase {
    const char* name;
    std::vector<const char*> args;
    ExitStatus status;
    // False for mistakes visible in the arguments alone, which must end the run before the first
    // probe.
    bool finds;  // the units are looked for first
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing case. Without it the message would show the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class CliRefusalTest : public CliTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(CliRefusalTest, SendsNoCommand) {
    // The first two units share an ID and make it ambiguous. The third has a first interface but
    // no second one, so asking for --second-interface finds nothing.
    lan.units = {FakeUnits::At("777777", "10.0.0.30"), FakeUnits::At("777777", "10.0.0.31"),
                 FakeUnits::At("5E6F70", "10.0.0.12")};
    EXPECT_EQ(Run(GetParam().args), GetParam().status) << err.str();
    EXPECT_TRUE(lan.Commands().empty());
    // Compares both ways: a case that should look for units must have probed, and a case of wrong
    // usage must not have sent a single probe.
    EXPECT_EQ(lan.Probes() > 0, GetParam().finds);
    EXPECT_NE(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefusalTest,
    testing::Values(
        RefusalCase{"UnknownId", {"set", "123456", "--dhcp"}, ExitStatus::NotFound, true},
        RefusalCase{"TwoUnitsOneId", {"set", "777777", "--dhcp"}, ExitStatus::Ambiguous, true},
        RefusalCase{
            "NoSecondInterface",
            {"set", "5E6F70", "--second-interface", "--ip", "1.2.3.4", "--netmask", "255.0.0.0"},
            ExitStatus::NotFound,
            true},
        RefusalCase{
            "IdWithAControlCharacter", {"set", "5E6F\t0", "--dhcp"}, ExitStatus::Usage, false},
        RefusalCase{
            "WrongGateway",
            {"set", "5E6F70", "--ip", "1.2.3.4", "--netmask", "255.0.0.0", "--gateway", "1.2"},
            ExitStatus::Usage,
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// One run of open: how the unit's port behaves, and what must come out on both streams.
struct OpenCase {
    const char* name;
    std::vector<const char*> args;
    // Without a value no outcome is entered in link.ports, and a connection then ends as if
    // nothing answered.
    std::optional<TcpOutcome> port;  // how a connection to 10.0.0.12:80 or :8080 ends
    ExitStatus status;
    std::string out;
    std::string errPart;  // a part of what it says on standard error
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class CliOpenTest : public CliTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(CliOpenTest, FindsTheUnitAndSendsItNothingButTheConnection) {
    const OpenCase& c = GetParam();
    // One set of units serves the whole suite: a doubled ID, a unit with two interfaces that are
    // both reachable, and 00A0B0 in a subnet to which this computer has no route.
    lan.units = {FakeUnits::At("777777", "10.0.0.30"), FakeUnits::At("777777", "10.0.0.31"),
                 FakeUnits::At("5E6F70", "10.0.0.12"), FakeUnits::At("00A0B0", "192.168.7.20"),
                 FakeUnits::At("5E6F70", "10.0.1.12", true)};
    if (c.port) {
        // The same outcome is set for both addresses of 5E6F70 and both ports. A run that picked
        // the wrong interface or port would therefore still connect, and the mistake shows in the
        // printed URL.
        for (const Ipv4Address ip : {Ipv4(10, 0, 0, 12), Ipv4(10, 0, 1, 12)}) {
            for (const std::uint16_t port : {80, 8080}) {
                link.ports[{ip, port}] = {*c.port, 0};
            }
        }
    }
    EXPECT_EQ(Run(c.args), c.status) << err.str();
    EXPECT_TRUE(lan.Commands().empty());
    EXPECT_EQ(out.str(), c.out);
    // An empty errPart is found in any text, so such a case makes no demand on standard error.
    EXPECT_NE(err.str().find(c.errPart), std::string::npos) << err.str();
    // These three statuses are reached only after a connection was tried. The other ones end
    // earlier, because the unit is unknown, ambiguous or has no route, and then the log must hold
    // no connect line.
    const bool direct = c.status == ExitStatus::Ok || c.status == ExitStatus::NoAnswerOnPort ||
                        c.status == ExitStatus::NetworkFailure;
    EXPECT_EQ(sockets.Lines("connect").empty(), !direct) << "only a direct unit is connected to";
}

// Port 80 is left out of the URL as the default of http, while 8080 is written into it. Standard
// output stays empty unless the page can be opened, so a script that reads the URL gets nothing
// after a failure. The last case leaves out --print on a port that accepts: opening the page
// fails, but the message still tells its address.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliOpenTest,
    testing::Values(OpenCase{"DirectPrintsTheUrl",
                             {"open", "5E6F70", "--print"},
                             TcpOutcome::Connected,
                             ExitStatus::Ok,
                             "http://10.0.0.12/\n",
                             ""},
                    OpenCase{"OtherPortInTheUrl",
                             {"open", "5E6F70", "--print", "--port", "8080"},
                             TcpOutcome::Connected,
                             ExitStatus::Ok,
                             "http://10.0.0.12:8080/\n",
                             ""},
                    OpenCase{"SecondInterface",
                             {"open", "5E6F70", "--second-interface", "--print"},
                             TcpOutcome::Connected,
                             ExitStatus::Ok,
                             "http://10.0.1.12/\n",
                             ""},
                    OpenCase{"RefusedPort",
                             {"open", "5E6F70", "--print"},
                             TcpOutcome::Refused,
                             ExitStatus::NoAnswerOnPort,
                             "",
                             "no web server listens there"},
                    OpenCase{"SilentPort",
                             {"open", "5E6F70"},
                             std::nullopt,
                             ExitStatus::NoAnswerOnPort,
                             "",
                             "TCP port 80 was not accepted: nothing answered within 2 s"},
                    OpenCase{
                        "ForeignSubnetGetsTheCommand",
                        {"open", "00A0B0", "--print"},
                        std::nullopt,
                        ExitStatus::Unreachable,
                        "",
                        "\n  sudo ip address add 192.168.7.254/24 dev eth0\n"
                        "  # to take it away again: sudo ip address del 192.168.7.254/24 dev eth0\n"
                        "quernet-cli: open: nothing was sent to the unit\n"},
                    OpenCase{"UnknownId",
                             {"open", "123456"},
                             std::nullopt,
                             ExitStatus::NotFound,
                             "",
                             "no unit answers with ID 123456"},
                    OpenCase{"TwoUnitsOneId",
                             {"open", "777777"},
                             std::nullopt,
                             ExitStatus::Ambiguous,
                             "",
                             "two units answer with ID 777777"},
                    OpenCase{"NoBrowserHereStillTellsTheUrl",
                             {"open", "5E6F70"},
                             TcpOutcome::Connected,
                             ExitStatus::NetworkFailure,
                             "",
                             "the page is at http://10.0.0.12/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, SetIntoAForeignSubnetEndsWithTheCommandThatReachesIt) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    EXPECT_EQ(Run({"set", "5E6F70", "--ip", "192.168.7.50", "--netmask", "255.255.255.0"}),
              ExitStatus::Ok)
        << err.str();
    EXPECT_TRUE(out.str().starts_with("5E6F70: verified")) << out.str();
    EXPECT_EQ(err.str(),
              "quernet-cli: set: 5E6F70 at its new address 192.168.7.50 cannot be reached: this "
              "computer has no route to 192.168.7.50 (Network is unreachable): it has no address "
              "in the unit's subnet on eth0\n"
              "quernet-cli: set: to reach it, give this computer an address in its subnet that no "
              "unit reports and no host on the link answers for, changing nothing else:\n"
              "  sudo ip address add 192.168.7.254/24 dev eth0\n"
              "  # to take it away again: sudo ip address del 192.168.7.254/24 dev eth0\n");
}

TEST_F(CliTest, ReachNoteNeverGivesTheUnitsNewGatewayAndIsNotToldForWhatIsUnchanged) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    const std::vector<const char*> set = {"set",          "5E6F70",       "--ip",
                                          "192.168.7.50", "--netmask",    "255.255.255.0",
                                          "--gateway",    "192.168.7.254"};
    EXPECT_EQ(Run(set), ExitStatus::Ok) << err.str();
    EXPECT_NE(err.str().find("  sudo ip address add 192.168.7.253/24 dev eth0\n"),
              std::string::npos)
        << err.str();

    // Only err is cleared, so out still holds the text of the first run, and the check below looks
    // at its end. The unit took the first command, so this run finds the plan already fulfilled
    // and says nothing about reaching it.
    err.str("");
    EXPECT_EQ(Run(set), ExitStatus::Ok) << err.str();
    EXPECT_TRUE(
        out.str().ends_with("5E6F70: unchanged: dhcp 0, ip 192.168.7.50, netmask "
                            "255.255.255.0, gateway 192.168.7.254\n"))
        << out.str();
    EXPECT_EQ(err.str(), "");
}

TEST_F(CliTest, UnitThatAnswersNoProbeIsNotFoundAfterTheWholeWindow) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    EXPECT_EQ(Run({"set", "123456", "--dhcp"}), ExitStatus::NotFound);
    // The probe, then again every 3 passes; the window holds more than enough of them.
    EXPECT_EQ(lan.Probes(), 2U * 10);
    // The fake's clock moves only when the program waits, so this is the exact time spent. The run
    // stops after the find, with no countdown added to the 3 s window.
    EXPECT_EQ(sockets.Now(), milliseconds(3000));
}

TEST_F(CliTest, CommandGoesOutOnlyWhereTheUnitWasHeardSoAnotherInterfaceCannotFailIt) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    // The probes of the first find (eth0, eth1), then the command from eth0 alone: eth1 would
    // refuse it.
    sockets.Fail(FakeSockets::Call::SendTo, 4, EPERM);
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp", "--no-verify"}), ExitStatus::Ok) << err.str();
    EXPECT_EQ(lan.Commands(), std::vector<std::string>{"5E6F70 5 1"});
    EXPECT_EQ(sockets.Lines("sendto").size(), 3U);
    EXPECT_EQ(err.str(), "");
}

// A command that could not leave is not treated like one the unit ignored: there is no countdown,
// no further attempt and no result line, and the run ends with the network's own status.
TEST_F(CliTest, CommandThatCannotBeSentFromTheUnitsInterfaceIsANetworkFailure) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    // Two probes, then the command from eth0, where the unit was heard.
    sockets.Fail(FakeSockets::Call::SendTo, 3, EPERM);
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp"}), ExitStatus::NetworkFailure);
    EXPECT_NE(err.str().find("the network failed"), std::string::npos) << err.str();
    EXPECT_TRUE(Pauses().empty());
    EXPECT_EQ(out.str(), "");
}

TEST_F(CliTest, FindThatCannotBindIsANetworkFailure) {
    // With a single interface the failing bind leaves the find with nowhere to listen. With two,
    // the other one could carry on and the run would not fail.
    sockets.interfaces.resize(1);
    sockets.Fail(FakeSockets::Call::Bind, 1, EADDRNOTAVAIL);
    EXPECT_EQ(Run({"find", "--json"}), ExitStatus::NetworkFailure);
    // Not even an empty JSON result is printed, so a reader of the output cannot take the failure
    // for a network without units.
    EXPECT_EQ(out.str(), "");
    // The number 99 is EADDRNOTAVAIL on Linux.
    EXPECT_NE(err.str().find("bind failed with error 99"), std::string::npos) << err.str();
}

// One interface that refuses does not fail the find as long as another one works: the status is
// Ok, the refusal goes to standard error and the CSV stays clean for a program that reads it. The
// interface number 0 in the reply is listed as idx 1.
TEST_F(CliTest, FindNamesAnInterfaceThatRefusedAndListsWhatTheOthersHeard) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    sockets.Fail(FakeSockets::Call::SendTo, 2, EPERM);  // the probe on eth1
    EXPECT_EQ(Run({"find", "--csv"}), ExitStatus::Ok);
    EXPECT_EQ(err.str(),
              "quernet-cli: the network failed on eth1 (10.0.9.1): sendto failed with "
              "error 1 (Operation not permitted)\n");
    EXPECT_EQ(out.str(),
              "id,name,dhcp,ip,netmask,gateway,idx,via,reach\n5E6F70,Lab bench,0,10.0.0.12,"
              "255.255.255.0,10.0.0.254,1,eth0,direct\n");
}

TEST_F(CliTest, AnInterfaceThatRefusesEveryOperationIsToldOnce) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12")};
    // The probe of the first find on eth0 and eth1, the command from eth0, where the unit was
    // heard, and the probe of the verifying find on eth0 and eth1: eth1 refuses both probes.
    sockets.Fail(FakeSockets::Call::SendTo, 2, EPERM);
    sockets.Fail(FakeSockets::Call::SendTo, 5, EPERM);
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp"}), ExitStatus::Ok) << err.str();
    // The positions given to Fail are right only if the run makes exactly these five calls: two
    // probes, one command, two probes. Refused calls are in the log as well. If the count changes,
    // the checks below would test something else, so the test stops here.
    ASSERT_EQ(sockets.Lines("sendto").size(), 5U);
    EXPECT_EQ(lan.Commands().size(), 1U);
    EXPECT_EQ(err.str(),
              "quernet-cli: the network failed on eth1 (10.0.9.1): sendto failed with "
              "error 1 (Operation not permitted)\n");
}

// The units that did answer are still listed in full; too few of them changes just the status and
// adds a message. The number 12 is pinned because scripts outside this program may test for it.
TEST_F(CliTest, FindExpectingMoreThanAnswerListsThemAndHasItsOwnStatus) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    EXPECT_EQ(Run({"find", "--csv", "--expect", "2"}), ExitStatus::FewerThanExpected);
    EXPECT_NE(out.str().find("5E6F70"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "quernet-cli: find: 1 of the 2 unit interfaces expected answered\n");
    EXPECT_EQ(cli::Code(ExitStatus::FewerThanExpected), 12);
}

// Standard output stays empty, without even the heading of the table, so the hint on standard
// error is all that is shown.
TEST_F(CliTest, FindWithNoAnswerHasItsOwnStatus) {
    EXPECT_EQ(Run({"find"}), ExitStatus::NoUnits);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "quernet-cli: no unit answered; 'quernet-cli doctor' tells what on this computer "
              "may keep units from being found\n");
}

/// The result objects of apply's JSON Lines, the summary apart.
struct JsonResults {
    // In the order printed, which tests use to match a result to its line of the plan.
    std::vector<std::string> lines;
    // Empty when the text has no summary object, as after a dry run.
    std::string summary;
};

JsonResults SplitJson(const std::string& text) {
    JsonResults results;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        (line.starts_with(R"({"summary")") ? results.summary : results.lines.emplace_back()) = line;
    }
    return results;
}

TEST_F(CliTest, ApplySendsAWavePerInterfaceOfAUnitAndVerifiesAllInOneFind) {
    lan.units = {FakeUnits::At("0A1B2C", "10.0.0.10"), FakeUnits::At("0A1B2C", "10.0.1.10", true),
                 FakeUnits::At("3C4D5E", "10.0.0.57")};
    lan.units[2].dhcp = true;
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway,idx\n"
        "0a1b2c,0,10.0.0.99,255.255.255.0,10.0.0.254,1\n"
        "0A1B2C,0,10.0.1.99,255.255.255.0,,2\n"
        "3C4D5E,0,10.0.0.98,255.255.0.0,,\n");
    EXPECT_EQ(Run({"apply", "--json", plan.c_str()}), ExitStatus::Ok) << err.str();
    const std::string first = "0A1B2C 5 0 10.00.00.99 255.255.255.00 10.00.00.254";
    const std::string other = "3C4D5E 5 0 10.00.00.98 255.255.00.00 00.00.00.00";
    const std::string second = "0A1B2C 6 10.00.01.99 255.255.255.00 " + std::string(TRAILER_TOKEN);
    EXPECT_EQ(lan.Commands(), (std::vector<std::string>{first, other, second}));
    // One pause lies between the two commands of the first wave, 3 follow that wave and 18 follow
    // the second, 22 in all.
    EXPECT_EQ(Pauses().size(), 1U + 3 + 18) << "pace, then each wave's countdown";
    EXPECT_EQ(lan.Probes(), 2U * 2) << "one find verifies all three";
    const JsonResults results = SplitJson(out.str());
    ASSERT_EQ(results.lines.size(), 3U) << out.str();
    EXPECT_EQ(
        results.lines[0].substr(0, 83),
        R"({"line":2,"id":"0A1B2C","idx":"1","result":"verified","attempts":1,"reported":{"id")");
    EXPECT_EQ(results.summary,
              R"({"summary":{"verified":3,"unchanged":0,"not_verified":0,"not_sent":0}})");
    EXPECT_EQ(err.str(),
              "quernet-cli: apply: 3 verified, 0 unchanged, 0 not verified, 0 not sent\n");
}

// Applying a plan twice must be harmless. The first run changes one unit of two, and the second
// finds both as planned and sends nothing, yet still lists each line.
TEST_F(CliTest, ApplyAgainSendsNothingAndEveryLineIsUnchanged) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21"), FakeUnits::At("0000B2", "10.0.0.22")};
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n"
        "0000A1,0,10.0.0.121,255.255.255.0,10.0.0.254\n"
        "0000B2,0,10.0.0.22,255.255.255.0,10.0.0.254\n");
    ASSERT_EQ(Run({"apply", plan.c_str()}), ExitStatus::Ok) << err.str();
    EXPECT_EQ(lan.Commands().size(), 1U) << "the changed line only";
    EXPECT_NE(out.str().find("3     0000B2  1    unchanged  0"), std::string::npos) << out.str();
    // The commands are read from what the sockets sent, so the record of the first run has to go
    // before the second can be judged. The units keep the settings they took.
    sockets.sent.clear();
    out.str("");
    err.str("");

    EXPECT_EQ(Run({"apply", plan.c_str()}), ExitStatus::Ok) << err.str();

    EXPECT_TRUE(lan.Commands().empty());
    EXPECT_EQ(out.str(),
              "LINE  ID      IDX  RESULT     ATTEMPTS  REPORTED\n"
              "2     0000A1  1    unchanged  0         dhcp 0, ip 10.0.0.121, netmask "
              "255.255.255.0, gateway 10.0.0.254\n"
              "3     0000B2  1    unchanged  0         dhcp 0, ip 10.0.0.22, netmask "
              "255.255.255.0, gateway 10.0.0.254\n");
    EXPECT_EQ(err.str(),
              "quernet-cli: apply: 0 verified, 2 unchanged, 0 not verified, 0 not sent\n");
}

// One JSON object comes out per line of the plan, including those with nothing to send, whose
// command is null. With DHCP on, the planned addresses are null too, since the unit is to get them
// from elsewhere, and the command ends after the 1.
TEST_F(CliTest, ApplyDryRunShowsEachLineAndSendsNothing) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21"), FakeUnits::At("0000B2", "10.0.0.22")};
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n"
        "0000A1,1,,,\n"
        "0000B2,0,10.0.0.22,255.255.255.0,10.0.0.254\n");
    EXPECT_EQ(Run({"apply", "--dry-run", "--json", plan.c_str()}), ExitStatus::Ok) << err.str();
    EXPECT_TRUE(lan.Commands().empty());
    std::istringstream lines(out.str());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(line.starts_with(
        R"({"line":2,"id":"0000A1","idx":"1","name":"Name","result":"to send","reports":{"id":"0000A1","dhcp":false,"ip":"10.0.0.21")"))
        << line;
    EXPECT_TRUE(line.ends_with(
        R"("planned":{"dhcp":true,"ip":null,"netmask":null,"gateway":null},"command":"0000A1 5 1"})"))
        << line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_NE(line.find(R"("result":"unchanged")"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(R"("command":null})")) << line;
    EXPECT_FALSE(std::getline(lines, line)) << "no summary: nothing was sent";
}

// Without the option, one unit that does not answer holds back the whole plan, even the lines that
// could be sent. With it the missing line is listed as not found with 0 attempts and counted as
// not sent, and the run still ends Ok.
TEST_F(CliTest, ApplySkipMissingGoesOnWithTheLinesThatAnswer) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21")};
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n"
        "123456,1,,,\n"
        "0000A1,1,,,\n");
    ASSERT_EQ(Run({"apply", plan.c_str()}), ExitStatus::NotFound);
    EXPECT_TRUE(lan.Commands().empty());

    EXPECT_EQ(Run({"apply", "--skip-missing", plan.c_str()}), ExitStatus::Ok) << err.str();

    EXPECT_EQ(lan.Commands(), std::vector<std::string>{"0000A1 5 1"});
    EXPECT_NE(out.str().find("2     123456  1    not found  0"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("3     0000A1  1    verified   1"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("apply: 1 verified, 0 unchanged, 0 not verified, 1 not sent"),
              std::string::npos)
        << err.str();
}

// The option --skip-missing excuses a unit that is silent but not an ID that two units answer to,
// because the command would reach both. When both problems occur without the option, each line is
// named and the ambiguity decides the status.
TEST_F(CliTest, ApplyNamesEveryLineWithoutASingleUnitAndSendsNothing) {
    lan.units = {FakeUnits::At("777777", "10.0.0.30"), FakeUnits::At("777777", "10.0.0.31"),
                 FakeUnits::At("5E6F70", "10.0.0.12")};
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n"
        "5E6F70,1,,,\n"
        "123456,1,,,\n"
        "777777,1,,,\n");
    EXPECT_EQ(Run({"apply", "--skip-missing", plan.c_str()}), ExitStatus::Ambiguous);
    EXPECT_TRUE(lan.Commands().empty());
    EXPECT_EQ(err.str().find("123456"), std::string::npos) << "skipped: " << err.str();
    EXPECT_NE(err.str().find(plan + ":4:1: two units answer with ID 777777"), std::string::npos)
        << err.str();
    err.str("");
    EXPECT_EQ(Run({"apply", plan.c_str()}), ExitStatus::Ambiguous);
    EXPECT_NE(err.str().find(plan + ":3:1: no unit answers with ID 123456"), std::string::npos)
        << err.str();
}

TEST_F(CliTest, ApplyWithPlanErrorsDoesNotEvenFind) {
    // The literal is split after \x01 because a hex escape takes in as many hex digits as follow,
    // and the 70 would become part of it.
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n5E6F70,2,,,\n5E\x01"
        "70,1,,,\n");
    EXPECT_EQ(Run({"apply", plan.c_str()}), ExitStatus::BadPlan);
    EXPECT_TRUE(sockets.sent.empty());
    EXPECT_NE(err.str().find(plan + ":2:8: dhcp:"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(plan + ":3:1: id:"), std::string::npos) << err.str();
}

// --- text from outside on a terminal ------------------------------------------------------------

// OSC 52: a terminal that honours it puts what follows into the clipboard.
const std::string OSC52 = "\x1B]52;c;ZXZpbA==\x07";

// The defaults describe an ordinary unit on an ordinary interface. A case overrides just the one
// place where its hostile text enters: the unit's reply, an interface name, an argument or the
// plan.
struct HostileCase {
    const char* name;
    std::vector<std::string> args{};  // PLAN stands for the plan file
    std::string shownAs{};            // how the hostile text shows where it is printed
    std::string unitId = "5E6F70";
    std::string unitName = "Name";
    std::string interface = "eth0";
    std::string plan{};
    bool interfaceRefuses = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHostileTextTest : public CliTest, public testing::WithParamInterface<HostileCase> {};

// Sends the hostile text through one way of output per case and looks at both streams together,
// since errors repeat it as readily as results do.
TEST_P(CliHostileTextTest, ReachesTheTerminalOnlyAsEscapes) {
    const HostileCase& c = GetParam();
    sockets.interfaces = {{c.interface, Ipv4(10, 0, 0, 1)}};
    Answer(Reply(UnitAnswer{.id = c.unitId, .ip = "10.0.0.12", .name = c.unitName}),
           milliseconds(10));
    if (c.interfaceRefuses) {
        sockets.Fail(FakeSockets::Call::SendTo, 1, EPERM);
    }
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        // The marker is replaced before the pointers are taken below, because assigning to a
        // string can move its characters.
        arg = arg == "PLAN" ? PlanFile(c.plan) : arg;
    }
    std::vector<const char*> argv(args.size());
    std::transform(args.begin(), args.end(), argv.begin(),
                   [](const std::string& arg) { return arg.c_str(); });
    // The status is not looked at: some cases list units and others end with an error, and the
    // point here is just what was printed.
    Run(argv);
    const std::string printed = out.str() + err.str();
    // Proves that the text was printed at all. Without this check a run that printed nothing would
    // pass the loop below.
    EXPECT_NE(printed.find(c.shownAs), std::string::npos) << printed;
    // The byte 9B is the one-byte form of the sequence that ESC [ introduces, and C2 9B is the
    // same character in UTF-8. Escaping ESC alone would leave these to a terminal that honours
    // them.
    for (const std::string control : {"\x1B", "\x07", "\x9B", "\xC2\x9B"}) {
        EXPECT_EQ(printed.find(control), std::string::npos) << printed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    OutputPaths, CliHostileTextTest,
    testing::Values(HostileCase{.name = "FindTableName",
                                .args = {"find"},
                                .shownAs = "\\x1B]52",
                                .unitName = OSC52 + "\x9B"},
                    HostileCase{.name = "FindJsonName",
                                .args = {"find", "--json"},
                                .shownAs = "\\u001b]52",
                                .unitName = OSC52 + "\x9B"},
                    HostileCase{.name = "FindCsvId",
                                .args = {"find", "--csv"},
                                .shownAs = "\\x1B]5\\x07",
                                .unitId = "\x1B]5\x07\x9B\x9B"},
                    HostileCase{.name = "FindTableVia",
                                .args = {"find"},
                                .shownAs = "e\\x1B]52",
                                .interface = "e" + OSC52},
                    HostileCase{.name = "RefusedInterface",
                                .args = {"find"},
                                .shownAs = "e\\x1B]52",
                                .interface = "e" + OSC52,
                                .interfaceRefuses = true},
                    HostileCase{.name = "SetWrongAddress",
                                .args = {"set", "5E6F70", "--ip", OSC52, "--netmask", "255.0.0.0"},
                                .shownAs = "\\x1B]52"},
                    HostileCase{.name = "ParserMessage",
                                .args = {"find", "--wait", OSC52},
                                .shownAs = "\\x1B]52"},
                    HostileCase{.name = "UnknownInterface",
                                .args = {"find", "--interface", OSC52},
                                .shownAs = "\\x1B]52"},
                    HostileCase{.name = "PlanPath",
                                .args = {"apply", "/nonexistent/" + OSC52},
                                .shownAs = "\\x1B]52"},
                    HostileCase{.name = "PlanValue",
                                .args = {"apply", "PLAN"},
                                .shownAs = "\\x1B]52",
                                .plan = "id,dhcp,ip,netmask,gateway\n5E6F70," + OSC52 + ",,,\n"},
                    HostileCase{.name = "PlanField",
                                .args = {"apply", "PLAN"},
                                .shownAs = "\\x1B]52",
                                .plan = "id,dhcp,ip,netmask,gateway\n5E6F70," + OSC52 + ",,,\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A spreadsheet takes a cell that starts with =, +, - or @ for a formula. These IDs are written
// with an apostrophe in front and in quotes, and apply has to take the apostrophe off again to
// find the same units.
TEST_F(CliTest, CsvOfFormulaLikeIdsOpensAsTextAndAppliesToTheSameUnits) {
    const std::vector<std::string> ids{"=1+2+3", "+A1*10", "-2+3+4", "@SUM(1"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Answer(
            Reply(ids[i], '0', "10.0.0." + std::to_string(20 + i), "255.255.255.0", "10.0.0.254"),
            milliseconds(10 + i));
    }
    ASSERT_EQ(Run({"find", "--csv"}), ExitStatus::Ok) << err.str();
    const std::string csv = out.str();
    for (const std::string& id : ids) {
        EXPECT_NE(csv.find("\"'" + id + '"'), std::string::npos) << csv;
    }
    for (const std::string& line : Lines(csv)) {
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            // Skips the quotes to look at the first character a spreadsheet would see. A cell of a
            // single such character, for example a lone "-", has nothing after it to compute and
            // is let through. Splitting at commas suffices because no value in this test contains
            // one.
            const std::size_t first = cell.find_first_not_of('"');
            const bool formula = first != std::string::npos && cell.size() > first + 1 &&
                                 std::string_view("=+-@").find(cell[first]) != std::string::npos;
            EXPECT_FALSE(formula) << cell << " in " << line;
        }
    }

    // The replies queued above were used up by the first find, so the same units now answer as
    // live fakes, with the same IDs and addresses.
    out.str("");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        lan.units.push_back(FakeUnits::At(ids[i], "10.0.0." + std::to_string(20 + i)));
    }
    // The path returned by PlanFile is a temporary that lives until the end of this full
    // expression, so the pointer holds for the whole run.
    EXPECT_EQ(Run({"apply", "--dry-run", PlanFile(csv).c_str()}), ExitStatus::Ok) << err.str();
    for (const std::string& id : ids) {
        EXPECT_NE(out.str().find(id), std::string::npos) << out.str();
    }
}

// --- addresses that cannot work or are in use --------------------------------------------------

/// Whether `text` holds `part`.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(CliTest, SetRefusesABrokenRuleBeforeItFindsAndNamesTheRule) {
    EXPECT_EQ(Run({"set", "5E6F70", "--ip", "10.0.0.255", "--netmask", "255.255.255.0"}),
              ExitStatus::Usage);
    EXPECT_TRUE(sockets.sent.empty());
    EXPECT_TRUE(sockets.Lines("socket").empty()) << "no socket made";
    EXPECT_EQ(err.str(),
              "quernet-cli: set: ip-broadcast-address: the IP 10.0.0.255 is the broadcast "
              "address of 10.0.0.0/24 (--force ip-broadcast-address would send it all the "
              "same)\nquernet-cli: set: nothing was sent\n");
}

TEST_F(CliTest, SetForcedPastARuleSendsAndSaysWhichRule) {
    Answer(Reply("0A1B2C", '0', "10.0.1.10", "255.255.255.0", "0.0.0.0", 1), milliseconds(10));
    EXPECT_EQ(Run({"set", "0A1B2C", "--second-interface", "--ip", "10.0.1.99", "--netmask",
                   "255.255.255.0", "--gateway", "10.0.1.1", "--force", "gateway-second-interface",
                   "--no-verify"}),
              ExitStatus::Ok)
        << err.str();
    EXPECT_TRUE(Has(err.str(),
                    "quernet-cli: set: gateway-second-interface: a second interface "
                    "takes no gateway: the command has none, so 10.0.1.1 would not be "
                    "sent; passed by --force gateway-second-interface\n"))
        << err.str();
    EXPECT_EQ(Commands().size(), 1U);
}

TEST_F(CliTest, ApplyNamesEachBrokenRuleWithItsLineAndColumnAndDoesNotFind) {
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n"
        "5E6F70,0,10.0.0.99,255.255.255.0,10.0.0.254\n"
        "0A1B2C,0,10.0.0.98,255.0.255.0,\n"
        "3C4D5E,0,10.0.0.97,255.255.255.0,10.0.0.97\n");
    EXPECT_EQ(Run({"apply", plan.c_str()}), ExitStatus::BadPlan);
    EXPECT_TRUE(sockets.sent.empty());
    EXPECT_TRUE(Has(err.str(), plan + ":3:20: netmask-contiguous: the netmask 255.0.255.0 is not "
                                      "contiguous"))
        << err.str();
    EXPECT_TRUE(Has(err.str(), plan + ":4:34: gateway-is-ip: ")) << err.str();
}

// The conflict shows only in the replies, so this refusal comes after the find and has its own
// status instead of the one for wrong usage. The forced run sends the command but still prints the
// finding.
TEST_F(CliTest, SetRefusesTheAddressOfAnotherUnitNamingItUnlessForced) {
    lan.units = {FakeUnits::At("5E6F70", "10.0.0.12"), FakeUnits::At("3C4D5E", "10.0.0.57")};
    const std::vector<const char*> set{"set",       "5E6F70",        "--ip",       "10.0.0.57",
                                       "--netmask", "255.255.255.0", "--no-verify"};
    EXPECT_EQ(Run(set), ExitStatus::InUse);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(err.str(),
              "quernet-cli: set: address-in-use: 10.0.0.57 is in use by unit 3C4D5E \"Name\" "
              "(Idx 1, via eth0) (--force address-in-use would send it all the same)\n"
              "quernet-cli: set: an address is in use; nothing was sent\n");

    std::vector<const char*> forced = set;
    forced.insert(forced.end(), {"--force", "address-in-use"});
    EXPECT_EQ(Run(forced), ExitStatus::Ok) << err.str();
    EXPECT_EQ(Commands().size(), 1U);
    EXPECT_TRUE(Has(err.str(), "; passed by --force address-in-use\n")) << err.str();
}

TEST_F(CliTest, ApplyProbesEveryNewAddressAtOnceAndRefusesOneAHostAnswers) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    Answer(Reply("0A1B2C", '0', "10.0.0.10", "255.255.255.0", "10.0.0.254"), milliseconds(11));
    link.holders[{"eth0", Ipv4(10, 0, 0, 77)}] = {{0x02, 0x00, 0x0a, 0x00, 0x00, 0x4d}};
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n"
        "5E6F70,0,10.0.0.77,255.255.255.0,10.0.0.254\n"
        "0A1B2C,0,10.0.0.78,255.255.255.0,10.0.0.254\n");
    EXPECT_EQ(Run({"apply", plan.c_str()}), ExitStatus::InUse);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(sockets.Lines("probe"),
              std::vector<std::string>{"probe eth0 10.0.0.77, eth0 10.0.0.78 within 1000ms"});
    // Begun as soon as both units had answered, while the find listened out its window.
    const auto probed =
        std::find_if(sockets.log.begin(), sockets.log.end(),
                     [](const std::string& line) { return line.starts_with("probe"); });
    EXPECT_TRUE(std::none_of(sockets.log.begin(), probed, [](const std::string& line) {
        return line.starts_with("close");
    })) << "probed after the find";
    EXPECT_TRUE(Has(err.str(), plan + ":2:10: address-in-use: 10.0.0.77 is in use by the host "
                                      "with hardware address 02:00:0a:00:00:4d on the link of "
                                      "eth0"))
        << err.str();
}

// Without the permission to probe, the check is left out and not taken as a failure: the command
// goes out, and a note tells what was not checked and how to have it done.
TEST_F(CliTest, WithoutRootTheLinkIsNotProbedAndThatIsSaid) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    link.probesPermitted = false;
    EXPECT_EQ(
        Run({"set", "5E6F70", "--ip", "10.0.0.77", "--netmask", "255.255.255.0", "--no-verify"}),
        ExitStatus::Ok);
    EXPECT_EQ(Commands().size(), 1U);
    EXPECT_TRUE(Has(err.str(),
                    "quernet-cli: set: the link was not probed for hosts that hold "
                    "the new addresses: that needs root; run it as root (sudo "
                    "quernet-cli set ...) to have them probed\n"))
        << err.str();
}

TEST_F(CliTest, FindCountsTheUnitInterfacesInConflict) {
    Answer(Reply("100001", '0', "192.168.1.100", "255.255.255.0", "0.0.0.0"), milliseconds(10));
    Answer(Reply("100002", '0', "192.168.1.100", "255.255.255.0", "0.0.0.0"), milliseconds(11));
    Answer(Reply("5E6F70", '0', "10.0.0.1", "255.255.255.0", "10.0.0.254"), milliseconds(12));
    Answer(Reply("0A1B2C", '0', "10.0.0.10", "255.255.255.0", "10.0.0.254"), milliseconds(13));
    EXPECT_EQ(Run({"find", "--json"}), ExitStatus::Ok);
    EXPECT_EQ(err.str(),
              "quernet-cli: find: 3 of the 4 unit interfaces report an address that another unit "
              "interface or this computer has\n");
    EXPECT_TRUE(Has(out.str(), R"("conflicts":["this computer"])")) << out.str();
}

// Listed in ID order, each unit with the interface its own reply came in on, whatever the order
// they answered in.
TEST_F(CliTest, FindTellsEachUnitTheInterfaceItWasHeardOn) {
    // Index 1 delivers this reply on eth1, a millisecond ahead of the one on eth0. The unit with
    // the higher ID therefore answers first and must still be listed second.
    sockets.Queue(1, Reply("200002", '0', "10.0.9.20", "255.255.255.0", "10.0.9.254"),
                  milliseconds(10), Ipv4(10, 0, 9, 20));
    Answer(Reply("100001", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(11));
    EXPECT_EQ(Run({"find", "--csv"}), ExitStatus::Ok) << err.str();
    EXPECT_TRUE(Has(out.str(), "\n100001,Lab bench,0,10.0.0.12,255.255.255.0,10.0.0.254,1,eth0,"))
        << out.str();
    EXPECT_TRUE(Has(out.str(), "\n200002,Lab bench,0,10.0.9.20,255.255.255.0,10.0.9.254,1,eth1,"))
        << out.str();
    EXPECT_LT(out.str().find("100001"), out.str().find("200002"));
}

// Three new units at the factory address; a unit outside the choice holds 10.0.0.101, a host on
// the link 10.0.0.103, this computer 10.0.0.1.
class CliPlanTest : public CliTest {
  protected:
    CliPlanTest() {
        // The replies are queued out of ID order and arrive at the same time, so they are heard in
        // this order. That lets the tests tell sorting by ID from the order found.
        for (const char* id : {"100003", "100001", "100002"}) {
            Answer(Reply(id, '0', "192.168.1.100", "255.255.255.0", "0.0.0.0"), milliseconds(10));
        }
        Answer(Reply("0A1B2C", '0', "10.0.0.101", "255.255.255.0", "10.0.0.254"), milliseconds(11));
        link.holders[{"eth0", Ipv4(10, 0, 0, 103)}] = {{0x02, 0, 0, 0, 0, 0x67}};
    }
};

// The range is walked upwards: .100 goes to 100001, .101 is held by unit 0A1B2C, .102 goes to
// 100002, .103 is answered for by a host on the link, and .104 goes to 100003. The unit 0A1B2C is
// not chosen by --where-ip, but its address still counts as taken.
TEST_F(CliPlanTest, GivesEachChosenUnitTheNextFreeAddressInIdOrder) {
    EXPECT_EQ(Run({"plan", "--where-ip", "192.168.1.100", "--range", "10.0.0.100-10.0.0.110",
                   "--netmask", "255.255.255.0", "--gateway", "10.0.0.254"}),
              ExitStatus::Ok)
        << err.str();
    EXPECT_EQ(out.str(),
              "id,name,dhcp,ip,netmask,gateway,idx,via\n"
              "100001,Lab bench,0,10.0.0.100,255.255.255.0,10.0.0.254,1,eth0\n"
              "100002,Lab bench,0,10.0.0.102,255.255.255.0,10.0.0.254,1,eth0\n"
              "100003,Lab bench,0,10.0.0.104,255.255.255.0,10.0.0.254,1,eth0\n");
    EXPECT_EQ(link.probed.front().address, Ipv4(10, 0, 0, 100));
    EXPECT_TRUE(Commands().empty());
}

// The range has 4 addresses, of which .101 and .103 are taken, and that leaves 2 for 3 units. No
// part of a plan is written, so a file that receives the output cannot hold a plan that covers
// just some of the units.
TEST_F(CliPlanTest, ARangeTooSmallIsRefusedBeforeAnythingIsWritten) {
    EXPECT_EQ(Run({"plan", "--where-ip", "192.168.1.100", "--range", "10.0.0.100-10.0.0.103",
                   "--netmask", "255.255.255.0"}),
              ExitStatus::Usage);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "quernet-cli: plan: the range 10.0.0.100-10.0.0.103 has 2 free addresses for 3 "
              "unit interfaces (passed over: 1 held by units outside the choice, this computer "
              "or the gateway, 1 answered for on the link, 0 not a host's under the netmask "
              "255.255.255.0); nothing was written\n");
}

TEST_F(CliPlanTest, AGatewayOutsideTheRangesSubnetIsRefusedBeforeTheFind) {
    EXPECT_EQ(Run({"plan", "--range", "10.0.0.100-10.0.0.110", "--netmask", "255.255.255.0",
                   "--gateway", "10.0.1.254"}),
              ExitStatus::Usage);
    EXPECT_TRUE(sockets.sent.empty());
    EXPECT_TRUE(Has(err.str(), "quernet-cli: plan: gateway-outside-subnet: ")) << err.str();
}

// By ID 100001 would come first; --order found puts 100003 ahead because its reply was heard
// first. The address cells stay empty under DHCP, and with no address to hand out the link is not
// probed.
TEST_F(CliPlanTest, DhcpForTheChosenInTheOrderTheyAnswered) {
    EXPECT_EQ(Run({"plan", "--dhcp", "--id", "100003", "--id", "100001", "--order", "found"}),
              ExitStatus::Ok)
        << err.str();
    EXPECT_EQ(out.str(),
              "id,name,dhcp,ip,netmask,gateway,idx,via\n"
              "100003,Lab bench,1,,,,1,eth0\n"
              "100001,Lab bench,1,,,,1,eth0\n");
    EXPECT_TRUE(sockets.Lines("probe").empty()) << "nothing to probe";
}

// A spreadsheet reads an ID like 00A0B0 as it likes and may cut its leading zeros. The plan's a0b0
// is matched to the unit that answers as 00A0B0. The same plan has semicolons between its cells,
// headings in mixed case and an extra name column, all of which are accepted.
TEST_F(CliTest, ApplyPutsBackTheZerosASpreadsheetDroppedFromAnId) {
    Answer(Reply("00A0B0", '0', "192.168.7.20", "255.255.255.0", "192.168.7.1"), milliseconds(10));
    const std::string plan = PlanFile("ID;Name;DHCP;IP;Netmask;Gateway\na0b0;Workshop;1;;;\n");
    EXPECT_EQ(Run({"apply", "--dry-run", "--json", plan.c_str()}), ExitStatus::Ok) << err.str();
    EXPECT_TRUE(Has(out.str(), R"({"line":2,"id":"00A0B0","idx":"1")")) << out.str();
}

// As written, the two IDs differ, so comparing the text of the lines would not show that they mean
// the same unit. Sending both would give one interface two commands.
TEST_F(CliTest, ApplyRefusesTwoLinesThatAreOneUnitOnceZerosArePutBack) {
    Answer(Reply("00A0B0", '0', "192.168.7.20", "255.255.255.0", "192.168.7.1"), milliseconds(10));
    const std::string plan = PlanFile("id,dhcp,ip,netmask,gateway\n00A0B0,1,,,\nA0B0,1,,,\n");
    EXPECT_EQ(Run({"apply", plan.c_str()}), ExitStatus::BadPlan);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Has(err.str(), plan + ":3:1: id: A0B0 is the unit 00A0B0 of line 2\n"))
        << err.str();
}

// An audit compares and sends no command. The rows follow the plan, with the ID as written there,
// and units that answered without a line come last with a dash for the line number. One line
// differs and another is missing; the status is the one for a unit that reports something else.
TEST_F(CliTest, AuditTellsEachLineAndTheUnitsNotInThePlan) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    Answer(Reply("0A1B2C", '0', "10.0.0.10", "255.255.255.0", "10.0.0.254"), milliseconds(11));
    Answer(Reply("3C4D5E", '1', "10.0.0.57", "255.255.255.0", "10.0.0.254"), milliseconds(12));
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n"
        "5e6f70,0,10.0.0.12,255.255.255.0,10.0.0.254\n"
        "0A1B2C,0,10.0.0.99,255.255.255.0,10.0.0.254\n"
        "123456,1,,,\n");
    EXPECT_EQ(Run({"audit", plan.c_str()}), ExitStatus::ReportsOther) << "7 before 4";
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(out.str(),
              "LINE  ID      IDX  STATE        REPORTED\n"
              "2     5e6f70  1    as planned   dhcp 0, ip 10.0.0.12, netmask 255.255.255.0, "
              "gateway 10.0.0.254\n"
              "3     0A1B2C  1    differs      dhcp 0, ip 10.0.0.10, netmask 255.255.255.0, "
              "gateway 10.0.0.254\n"
              "4     123456  1    missing\n"
              "-     3C4D5E  1    not in plan  dhcp 1, ip 10.0.0.57, netmask 255.255.255.0, "
              "gateway 10.0.0.254\n");
}

struct AuditStatusCase {
    const char* name;
    std::string plan;
    ExitStatus status;
};

void PrintTo(const AuditStatusCase& c, std::ostream* os) {
    *os << c.name;
}

class CliAuditStatusTest : public CliTest, public testing::WithParamInterface<AuditStatusCase> {};

// The unit is the same in each case and reports a fixed address, so the plan alone decides the
// status.
TEST_P(CliAuditStatusTest, ExitsWithTheWorstState) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    EXPECT_EQ(Run({"audit", "--json", PlanFile(GetParam().plan).c_str()}), GetParam().status);
}

// A plan for a unit that does not answer ends as not found even though its other line is as
// planned. The last plan asks for DHCP while the unit reports a fixed address. The first one uses
// semicolons, which audit reads as apply does.
INSTANTIATE_TEST_SUITE_P(
    Plans, CliAuditStatusTest,
    testing::Values(
        AuditStatusCase{"AllAsPlanned",
                        "id;dhcp;ip;netmask;gateway\n5E6F70;0;10.0.0.12;255.255.255.0;10.0.0.254\n",
                        ExitStatus::Ok},
        AuditStatusCase{"OneMissing",
                        "id,dhcp,ip,netmask,gateway\n5E6F70,0,10.0.0.12,255.255.255.0,"
                        "10.0.0.254\n123456,1,,,\n",
                        ExitStatus::NotFound},
        AuditStatusCase{"OneDiffers", "id,dhcp,ip,netmask,gateway\n5E6F70,1,,,\n",
                        ExitStatus::ReportsOther}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
