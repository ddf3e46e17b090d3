// quernet-cli's subcommands on the fake sockets: what goes out when, the countdown, the
// verification finds, and the exit statuses. The units here are scripted replies that arrive at
// chosen moments of the fake's clock.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSockets.h"
#include "Subcommands.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

using cli::ExitStatus;

using std::chrono::milliseconds;
using namespace std::string_literals;

/// A unit's reply to the probe: addresses padded to 15 characters, the index part of
/// interface `number` (0 or 1).
std::string Reply(const std::string& id, char dhcp, const std::string& ip, const std::string& mask,
                  const std::string& gateway, int number = 0) {
    const auto field = [](std::string text) {
        text.resize(15, ' ');
        return text;
    };
    return id + ' ' + dhcp + ' ' + field(ip) + ' ' + field(mask) + ' ' + field(gateway) + " Name" +
           std::string{'\0', ' ', static_cast<char>('0' + number), '\0'};
}

const Ipv4Address UNIT_HOST = Ipv4(10, 0, 0, 10);

class CliTest : public testing::Test {
  protected:
    CliTest() { sockets.interfaces = {{"eth0", Ipv4(10, 0, 0, 1)}, {"eth1", Ipv4(10, 0, 9, 1)}}; }

    /// A reply from the unit host on eth0, arriving at `at` on the fake's clock.
    void Answer(const std::string& reply, milliseconds at) {
        sockets.Queue(0, reply, at - std::chrono::duration_cast<milliseconds>(sockets.Now()),
                      UNIT_HOST);
    }

    /// The pauses outside a find (a find's pauses watch its endpoints), in order.
    std::vector<std::string> Pauses() const {
        std::vector<std::string> pauses;
        for (const std::string& line : sockets.Lines("wait")) {
            const std::size_t length = line.find(' ', 5) - 5;
            if (line.compare(5 + length - 2, 2, "ms") == 0) {
                pauses.push_back(line.substr(5, length));
            }
        }
        return pauses;
    }

    ExitStatus Run(std::vector<const char*> args) {
        args.insert(args.begin(), "quernet-cli");
        cli::Session session(sockets, out, err, false);
        return cli::RunCommandLine(session, args);
    }

    /// Every datagram sent that was not a probe.
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const FakeSockets::Sent& sent : sockets.sent) {
            if (sent.data != PROBE) {
                commands.push_back(sent.data);
            }
        }
        return commands;
    }

    std::size_t Probes() const { return sockets.sent.size() - Commands().size(); }

    /// `text` as a plan file in a directory of this test's own, removed after it.
    std::string PlanFile(const std::string& text) {
        std::string pattern = testing::TempDir() + "cli_test.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp " << pattern;
            return {};
        }
        planDir = pattern;
        const std::filesystem::path path = planDir / "plan.csv";
        std::ofstream(path) << text;
        return path.string();
    }

    ~CliTest() override {
        if (!planDir.empty()) {
            std::filesystem::remove_all(planDir);
        }
    }

    FakeSockets sockets;
    std::ostringstream out;
    std::ostringstream err;
    std::filesystem::path planDir;
};

constexpr milliseconds FIND{3000};

TEST_F(CliTest, SetSendsTheCommandOnEveryInterfaceWaitsShortlyAndVerifies) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    // After the first find, the countdown of 1.5 s and the start of the second find.
    Answer(Reply("5E6F70", '0', "10.0.0.99", "255.255.255.0", "10.0.0.254"),
           FIND + milliseconds(1500 + 50));
    EXPECT_EQ(Run({"set", "5E6F70", "--ip", "10.0.0.99", "--netmask", "255.255.255.0", "--gateway",
                   "10.0.0.254"}),
              ExitStatus::Ok)
        << err.str();
    const std::string command = "5E6F70 5 0 10.00.00.99 255.255.255.00 10.00.00.254";
    EXPECT_EQ(Commands(), (std::vector<std::string>{command, command}));
    EXPECT_EQ(Pauses(), std::vector<std::string>(3, "500ms"));
    EXPECT_EQ(Probes(), 4U) << "two finds, each on both interfaces";
    EXPECT_EQ(out.str(),
              "5E6F70: verified: dhcp 0, ip 10.0.0.99, netmask 255.255.255.0, gateway "
              "10.0.0.254\n");
}

TEST_F(CliTest, SecondInterfaceGetsCommandSixAndTheLongCountdown) {
    Answer(Reply("0A1B2C", '0', "10.0.1.10", "255.255.255.0", "0.0.0.0", 1), milliseconds(10));
    Answer(Reply("0A1B2C", '0', "10.0.1.99", "255.255.0.0", "0.0.0.0", 1),
           FIND + milliseconds(9000 + 50));
    EXPECT_EQ(Run({"set", "0A1B2C", "--second-interface", "--ip", "10.0.1.99", "--netmask",
                   "255.255.0.0"}),
              ExitStatus::Ok)
        << err.str();
    EXPECT_EQ(Commands().front(),
              "0A1B2C 6 10.00.01.99 255.255.00.00 " + std::string(TRAILER_TOKEN));
    EXPECT_EQ(Pauses(), std::vector<std::string>(18, "500ms"));
}

TEST_F(CliTest, SetFindsAgainUntilTheUnitIsBackThenGivesUp) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    // Silent while it restarts, then back with what it had: it did not take the change.
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"),
           FIND + milliseconds(1500) + FIND + milliseconds(50));
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp", "--verify-timeout", "8"}), ExitStatus::ReportsOther);
    // The first find; then finds to verify until 8 s after the countdown: a silent one, one that
    // ends as soon as the unit has answered (the next starts when its window would have ended),
    // and a silent one.
    EXPECT_EQ(Probes(), 2U * 4);
    EXPECT_EQ(Pauses().back(), "2950ms");
    EXPECT_EQ(out.str(),
              "5E6F70: not verified: the unit reports dhcp 0, ip 10.0.0.12, netmask "
              "255.255.255.0, gateway 10.0.0.254\n");
}

TEST_F(CliTest, SetNotSeenAgain) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp", "--verify-timeout", "1"}), ExitStatus::NotSeenAgain);
    EXPECT_EQ(Probes(), 2U * 2) << "one find to verify: it starts before the timeout";
    EXPECT_EQ(out.str(), "5E6F70: not verified: not seen again within 1 s\n");
}

TEST_F(CliTest, SetWithoutVerifyingSendsAndEnds) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp", "--no-verify"}), ExitStatus::Ok);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"5E6F70 5 1", "5E6F70 5 1"}));
    EXPECT_TRUE(Pauses().empty());
    EXPECT_EQ(out.str(), "5E6F70: sent\n");
}

struct RefusalCase {
    const char* name;
    std::vector<const char*> args;
    ExitStatus status;
    std::size_t probes;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class CliRefusalTest : public CliTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(CliRefusalTest, SendsNoCommand) {
    Answer(Reply("777777", '0', "10.0.0.30", "255.255.255.0", "0.0.0.0"), milliseconds(10));
    Answer(Reply("777777", '0', "10.0.0.31", "255.255.255.0", "0.0.0.0"), milliseconds(20));
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(30));
    EXPECT_EQ(Run(GetParam().args), GetParam().status) << err.str();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Probes(), GetParam().probes);
    EXPECT_NE(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefusalTest,
    testing::Values(
        RefusalCase{"UnknownId", {"set", "123456", "--dhcp"}, ExitStatus::NotFound, 2},
        RefusalCase{"TwoUnitsOneId", {"set", "777777", "--dhcp"}, ExitStatus::Ambiguous, 2},
        RefusalCase{
            "NoSecondInterface",
            {"set", "5E6F70", "--second-interface", "--ip", "1.2.3.4", "--netmask", "255.0.0.0"},
            ExitStatus::NotFound,
            2},
        RefusalCase{"IdWithAControlCharacter", {"set", "5E6F\t0", "--dhcp"}, ExitStatus::Usage, 0},
        RefusalCase{
            "WrongGateway",
            {"set", "5E6F70", "--ip", "1.2.3.4", "--netmask", "255.0.0.0", "--gateway", "1.2"},
            ExitStatus::Usage,
            0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, CommandRefusedOnOneInterfaceGoesOutOnTheOtherWhichIsNamed) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    Answer(Reply("5E6F70", '1', "10.0.0.12", "255.255.255.0", "10.0.0.254"),
           FIND + milliseconds(1500 + 50));
    sockets.Fail(FakeSockets::Call::SendTo, 3, EPERM);  // two probes, then the command on eth0
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp"}), ExitStatus::Ok) << err.str();
    EXPECT_EQ(Commands(), std::vector<std::string>{"5E6F70 5 1"});
    EXPECT_EQ(
        err.str(),
        "quernet-cli: the network failed on eth0 (10.0.0.1): sendto failed with error 1 (Operation "
        "not permitted)\n");
}

TEST_F(CliTest, CommandThatCannotBeSentOnAnyInterfaceIsANetworkFailure) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    // Two probes, then the command on both interfaces: a command that goes out on one of them
    // counts as sent.
    sockets.Fail(FakeSockets::Call::SendTo, 3, EPERM);
    sockets.Fail(FakeSockets::Call::SendTo, 4, EPERM);
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp"}), ExitStatus::NetworkFailure);
    EXPECT_NE(err.str().find("the network failed"), std::string::npos) << err.str();
    EXPECT_TRUE(Pauses().empty());
}

TEST_F(CliTest, FindThatCannotBindIsANetworkFailure) {
    sockets.interfaces.resize(1);
    sockets.Fail(FakeSockets::Call::Bind, 1, EADDRNOTAVAIL);
    EXPECT_EQ(Run({"find", "--json"}), ExitStatus::NetworkFailure);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("bind failed with error 99"), std::string::npos) << err.str();
}

TEST_F(CliTest, FindNamesAnInterfaceThatRefusedAndListsWhatTheOthersHeard) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    sockets.Fail(FakeSockets::Call::SendTo, 2, EPERM);  // the probe on eth1
    EXPECT_EQ(Run({"find", "--csv"}), ExitStatus::Ok);
    EXPECT_EQ(err.str(),
              "quernet-cli: the network failed on eth1 (10.0.9.1): sendto failed with "
              "error 1 (Operation not permitted)\n");
    EXPECT_EQ(out.str(),
              "id,dhcp,ip,netmask,gateway,idx\n5E6F70,0,10.0.0.12,255.255.255.0,"
              "10.0.0.254,1\n");
}

TEST_F(CliTest, AnInterfaceThatRefusesEveryOperationIsToldOnce) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    Answer(Reply("5E6F70", '1', "10.0.0.12", "255.255.255.0", "10.0.0.254"),
           FIND + milliseconds(1500 + 50));
    // eth1 refuses every datagram: the probe of each find and the command.
    for (const int call : {2, 4, 6}) {
        sockets.Fail(FakeSockets::Call::SendTo, call, EPERM);
    }
    EXPECT_EQ(Run({"set", "5E6F70", "--dhcp"}), ExitStatus::Ok) << err.str();
    EXPECT_EQ(err.str(),
              "quernet-cli: the network failed on eth1 (10.0.9.1): sendto failed with "
              "error 1 (Operation not permitted)\n");
}

TEST_F(CliTest, FindExpectingMoreThanAnswerListsThemAndHasItsOwnStatus) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    EXPECT_EQ(Run({"find", "--csv", "--expect", "2"}), ExitStatus::FewerThanExpected);
    EXPECT_NE(out.str().find("5E6F70"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "quernet-cli: find: 1 of the 2 unit interfaces expected answered\n");
    EXPECT_EQ(cli::Code(ExitStatus::FewerThanExpected), 12);
}

TEST_F(CliTest, FindWithNoAnswerHasItsOwnStatus) {
    EXPECT_EQ(Run({"find"}), ExitStatus::NoUnits);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "quernet-cli: no unit answered; 'quernet-cli doctor' tells what on this computer "
              "may keep units from being found\n");
}

TEST_F(CliTest, ApplySendsARoundPerInterfaceOfAUnitAndVerifiesAllInOneFind) {
    Answer(Reply("0A1B2C", '0', "10.0.1.10", "255.255.255.0", "0.0.0.0", 1), milliseconds(10));
    Answer(Reply("0A1B2C", '0', "10.0.0.10", "255.255.255.0", "10.0.0.254"), milliseconds(11));
    Answer(Reply("3C4D5E", '1', "10.0.0.57", "255.255.255.0", "10.0.0.254"), milliseconds(12));
    // The first round and its countdown, the second round and its countdown.
    const milliseconds after = FIND + milliseconds(1500 + 9000 + 50);
    Answer(Reply("0A1B2C", '0', "10.0.1.99", "255.255.255.0", "0.0.0.0", 1), after);
    Answer(Reply("0A1B2C", '0', "10.0.0.99", "255.255.255.0", "10.0.0.254"), after);
    Answer(Reply("3C4D5E", '0', "10.0.0.98", "255.255.0.0", "0.0.0.0"), after);
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway,idx\n"
        "0a1b2c,0,10.0.0.99,255.255.255.0,10.0.0.254,1\n"
        "0A1B2C,0,10.0.1.99,255.255.255.0,,2\n"
        "3C4D5E,0,10.0.0.98,255.255.0.0,,\n");
    EXPECT_EQ(Run({"apply", "--json", plan.c_str()}), ExitStatus::Ok) << err.str();
    const std::string first = "0A1B2C 5 0 10.00.00.99 255.255.255.00 10.00.00.254";
    const std::string other = "3C4D5E 5 0 10.00.00.98 255.255.00.00 00.00.00.00";
    const std::string second = "0A1B2C 6 10.00.01.99 255.255.255.00 " + std::string(TRAILER_TOKEN);
    EXPECT_EQ(Commands(), (std::vector<std::string>{first, first, other, other, second, second}));
    EXPECT_EQ(Pauses(), std::vector<std::string>(3 + 18, "500ms")) << "each round's countdown";
    EXPECT_EQ(Probes(), 2U * 2) << "one find verifies all three";
    std::istringstream results(out.str());
    int verified = 0;
    for (std::string line; std::getline(results, line);) {
        verified += line.find(R"("result":"verified")") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(verified, 3) << out.str();
}

TEST_F(CliTest, ApplyNamesEveryLineWithoutASingleUnitAndSendsNothing) {
    Answer(Reply("777777", '0', "10.0.0.30", "255.255.255.0", "0.0.0.0"), milliseconds(10));
    Answer(Reply("777777", '0', "10.0.0.31", "255.255.255.0", "0.0.0.0"), milliseconds(20));
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(30));
    const std::string plan = PlanFile(
        "id,dhcp,ip,netmask,gateway\n"
        "5E6F70,1,,,\n"
        "123456,1,,,\n"
        "777777,1,,,\n");
    EXPECT_EQ(Run({"apply", plan.c_str()}), ExitStatus::Ambiguous);
    EXPECT_TRUE(Commands().empty());
    EXPECT_NE(err.str().find(plan + ":3:1: no unit answers with ID 123456"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(plan + ":4:1: two units answer with ID 777777"), std::string::npos)
        << err.str();
}

TEST_F(CliTest, ApplyWithPlanErrorsDoesNotEvenFind) {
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

TEST_P(CliHostileTextTest, ReachesTheTerminalOnlyAsEscapes) {
    const HostileCase& c = GetParam();
    sockets.interfaces = {{c.interface, Ipv4(10, 0, 0, 1)}};
    const auto field = [](std::string text) {
        text.resize(15, ' ');
        return text;
    };
    Answer(c.unitId + " 0 " + field("10.0.0.12") + ' ' + field("255.255.255.0") + ' ' +
               field("10.0.0.254") + ' ' + c.unitName + std::string{'\0', ' ', '0', '\0'},
           milliseconds(10));
    if (c.interfaceRefuses) {
        sockets.Fail(FakeSockets::Call::SendTo, 1, EPERM);
    }
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        arg = arg == "PLAN" ? PlanFile(c.plan) : arg;
    }
    std::vector<const char*> argv(args.size());
    std::transform(args.begin(), args.end(), argv.begin(),
                   [](const std::string& arg) { return arg.c_str(); });
    Run(argv);
    const std::string printed = out.str() + err.str();
    EXPECT_NE(printed.find(c.shownAs), std::string::npos) << printed;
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
                    HostileCase{.name = "PlanColumn",
                                .args = {"apply", "PLAN"},
                                .shownAs = "\\x1B]52",
                                .plan = "id,dhcp,ip,netmask,gateway," + OSC52 + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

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
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            const std::size_t first = cell.find_first_not_of('"');
            const bool formula = first != std::string::npos && cell.size() > first + 1 &&
                                 std::string_view("=+-@").find(cell[first]) != std::string::npos;
            EXPECT_FALSE(formula) << cell << " in " << line;
        }
    }

    out.str("");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Answer(
            Reply(ids[i], '0', "10.0.0." + std::to_string(20 + i), "255.255.255.0", "10.0.0.254"),
            FIND + milliseconds(10 + i));
    }
    EXPECT_EQ(Run({"apply", "--dry-run", PlanFile(csv).c_str()}), ExitStatus::Ok) << err.str();
    for (const std::string& id : ids) {
        EXPECT_NE(out.str().find(id), std::string::npos) << out.str();
    }
}

}  // namespace
}  // namespace quernet::test
