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

#include "FakeLink.h"
#include "FakeSockets.h"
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
    return test::Reply(UnitAnswer{.id = id,
                                  .dhcp = dhcp,
                                  .ip = ip,
                                  .netmask = mask,
                                  .gateway = gateway,
                                  .interface = number});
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
        session.link = &link;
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

    /// `text` as the file `name` in a directory of this test's own, removed after it.
    std::string PlanFile(const std::string& text, const std::string& name = "plan.csv") {
        if (planDir.empty()) {
            std::string pattern = testing::TempDir() + "cli_test.XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr) {
                ADD_FAILURE() << "mkdtemp " << pattern;
                return {};
            }
            planDir = pattern;
        }
        const std::filesystem::path path = planDir / name;
        std::ofstream(path) << text;
        return path.string();
    }

    ~CliTest() override {
        if (!planDir.empty()) {
            std::filesystem::remove_all(planDir);
        }
    }

    FakeSockets sockets;
    FakeLink link{sockets.log};  // its probes in the sockets' log, in order with the datagrams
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
              "id,name,dhcp,ip,netmask,gateway,idx,via\n5E6F70,Name,0,10.0.0.12,255.255.255.0,"
              "10.0.0.254,1,eth0\n");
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
    const std::vector<nlohmann::json> results = JsonLines(out.str());
    EXPECT_EQ(
        std::count_if(results.begin(), results.end(),
                      [](const nlohmann::json& result) { return result["result"] == "verified"; }),
        3)
        << out.str();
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
    Answer(Reply(UnitAnswer{.id = c.unitId, .ip = "10.0.0.12", .name = c.unitName}),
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
                    HostileCase{.name = "PlanField",
                                .args = {"apply", "PLAN"},
                                .shownAs = "\\x1B]52",
                                .plan = "id,dhcp,ip,netmask,gateway\n5E6F70," + OSC52 + ",,,\n"}),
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
    for (const std::string& line : Lines(csv)) {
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
    EXPECT_EQ(Commands().size(), 2U);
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

TEST_F(CliTest, SetRefusesTheAddressOfAnotherUnitNamingItUnlessForced) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    Answer(Reply("3C4D5E", '1', "10.0.0.57", "255.255.255.0", "10.0.0.254"), milliseconds(11));
    const std::vector<const char*> set{"set",       "5E6F70",        "--ip",       "10.0.0.57",
                                       "--netmask", "255.255.255.0", "--no-verify"};
    const milliseconds again = FIND + milliseconds(10);
    EXPECT_EQ(Run(set), ExitStatus::InUse);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(err.str(),
              "quernet-cli: set: address-in-use: 10.0.0.57 is in use by unit 3C4D5E \"Name\" "
              "(Idx 1, via eth0) (--force address-in-use would send it all the same)\n"
              "quernet-cli: set: an address is in use; nothing was sent\n");

    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), again);
    Answer(Reply("3C4D5E", '1', "10.0.0.57", "255.255.255.0", "10.0.0.254"), again);
    std::vector<const char*> forced = set;
    forced.insert(forced.end(), {"--force", "address-in-use"});
    EXPECT_EQ(Run(forced), ExitStatus::Ok) << err.str();
    EXPECT_EQ(Commands().size(), 2U);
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
    EXPECT_TRUE(Has(err.str(), plan + ":2:10: address-in-use: 10.0.0.77 is in use by the host "
                                      "with hardware address 02:00:0a:00:00:4d on the link of "
                                      "eth0"))
        << err.str();
}

TEST_F(CliTest, WithoutRootTheLinkIsNotProbedAndThatIsSaid) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    link.probesPermitted = false;
    EXPECT_EQ(
        Run({"set", "5E6F70", "--ip", "10.0.0.77", "--netmask", "255.255.255.0", "--no-verify"}),
        ExitStatus::Ok);
    EXPECT_EQ(Commands().size(), 2U);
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

// Three new units at the factory address; a unit outside the choice holds 10.0.0.101, a host on
// the link 10.0.0.103, this computer 10.0.0.1.
class CliPlanTest : public CliTest {
  protected:
    CliPlanTest() {
        for (const char* id : {"100003", "100001", "100002"}) {
            Answer(Reply(id, '0', "192.168.1.100", "255.255.255.0", "0.0.0.0"), milliseconds(10));
        }
        Answer(Reply("0A1B2C", '0', "10.0.0.101", "255.255.255.0", "10.0.0.254"), milliseconds(11));
        link.holders[{"eth0", Ipv4(10, 0, 0, 103)}] = {{0x02, 0, 0, 0, 0, 0x67}};
    }
};

TEST_F(CliPlanTest, GivesEachChosenUnitTheNextFreeAddressInIdOrder) {
    EXPECT_EQ(Run({"plan", "--where-ip", "192.168.1.100", "--range", "10.0.0.100-10.0.0.110",
                   "--netmask", "255.255.255.0", "--gateway", "10.0.0.254"}),
              ExitStatus::Ok)
        << err.str();
    EXPECT_EQ(out.str(),
              "id,name,dhcp,ip,netmask,gateway,idx,via\n"
              "100001,Name,0,10.0.0.100,255.255.255.0,10.0.0.254,1,eth0\n"
              "100002,Name,0,10.0.0.102,255.255.255.0,10.0.0.254,1,eth0\n"
              "100003,Name,0,10.0.0.104,255.255.255.0,10.0.0.254,1,eth0\n");
    EXPECT_EQ(link.probed.front().address, Ipv4(10, 0, 0, 100));
    EXPECT_TRUE(Commands().empty());
}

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

TEST_F(CliPlanTest, DhcpForTheChosenInTheOrderTheyAnswered) {
    EXPECT_EQ(Run({"plan", "--dhcp", "--id", "100003", "--id", "100001", "--order", "found"}),
              ExitStatus::Ok)
        << err.str();
    EXPECT_EQ(out.str(),
              "id,name,dhcp,ip,netmask,gateway,idx,via\n"
              "100003,Name,1,,,,1,eth0\n"
              "100001,Name,1,,,,1,eth0\n");
    EXPECT_TRUE(sockets.Lines("probe").empty()) << "nothing to probe";
}

TEST_F(CliTest, ApplyPutsBackTheZerosASpreadsheetDroppedFromAnId) {
    Answer(Reply("00A0B0", '0', "192.168.7.20", "255.255.255.0", "192.168.7.1"), milliseconds(10));
    const std::string plan = PlanFile("ID;Name;DHCP;IP;Netmask;Gateway\na0b0;Workshop;1;;;\n");
    EXPECT_EQ(Run({"apply", "--dry-run", "--json", plan.c_str()}), ExitStatus::Ok) << err.str();
    EXPECT_TRUE(Has(out.str(), R"({"line":2,"id":"00A0B0","idx":"1")")) << out.str();
}

TEST_F(CliTest, ApplyRefusesTwoLinesThatAreOneUnitOnceZerosArePutBack) {
    Answer(Reply("00A0B0", '0', "192.168.7.20", "255.255.255.0", "192.168.7.1"), milliseconds(10));
    const std::string plan = PlanFile("id,dhcp,ip,netmask,gateway\n00A0B0,1,,,\nA0B0,1,,,\n");
    EXPECT_EQ(Run({"apply", plan.c_str()}), ExitStatus::BadPlan);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Has(err.str(), plan + ":3:1: id: A0B0 is the unit 00A0B0 of line 2\n"))
        << err.str();
}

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

TEST_P(CliAuditStatusTest, ExitsWithTheWorstState) {
    Answer(Reply("5E6F70", '0', "10.0.0.12", "255.255.255.0", "10.0.0.254"), milliseconds(10));
    EXPECT_EQ(Run({"audit", "--json", PlanFile(GetParam().plan).c_str()}), GetParam().status);
}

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
