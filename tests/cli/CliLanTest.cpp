// quernet-cli on a simulated LAN: find, set and apply against the units netlab runs, checked by
// their output, their exit status and the datagrams the units logged. Every case runs under
// tools/netlab/netlab (see CMakeLists.txt); anywhere else it is skipped, and the program is never
// started outside a network namespace made for it.

#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AddressEntry.h"
#include "Csv.h"
#include "DottedAddress.h"
#include "HttpGet.h"
#include "JsonLines.h"
#include "LanLog.h"
#include "NetnsGuard.h"
#include "RunProgram.h"
#include "ShownText.h"
#include "TestFiles.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

/// A JSON string of a unit's bytes (each byte as the character of that number) back as the bytes.
std::string Bytes(const json& text) {
    // The conversion back to bytes can fail, and value() then throws, which fails the test instead
    // of comparing a wrong text.
    return cli::Utf8ToLatin1(text.get<std::string>()).value();
}

// The result of one finished run. The status stays -1 when the program was not started, which none
// of the expected exit codes equals.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    std::chrono::milliseconds took{};
};

// Base of all tests here: it starts programs, collects what they print, and reads the units' log
// to see what really arrived on the LAN. A test calls MarkLog(), runs the program, and then asks
// Events() or the helpers built on it for what was logged since. The units belong to the LAN and
// not to the fixture, so their configuration carries over from one case to the next on the same
// LAN.
class CliLanTest : public testing::Test {
  protected:
    void SetUp() override {
        // Also makes sure that NETLAB_LOG is set, which MarkLog() and Events() rely on without
        // checking it again.
        if (std::getenv("NETLAB_LOG") == nullptr || !InPrivateNetworkNamespace()) {
            GTEST_SKIP() << "runs quernet-cli on a simulated LAN only: start it under "
                            "tools/netlab/netlab";
        }
        // In a user namespace every unit answers on loopback: the LANs here need hosts and
        // computer interfaces of their own.
        if (!RootLan()) {
            GTEST_SKIP() << "needs a LAN of ip netns namespaces (netlab as root)";
        }
        // The process number keeps parallel test processes apart, the counter the cases within one
        // process.
        dir = fs::temp_directory_path() /
              ("cli_lan_test." + std::to_string(getpid()) + '.' + std::to_string(++runs_));
        fs::create_directories(dir);
    }

    void TearDown() override {
        // TearDown runs after a skipped SetUp too; the directory was then never chosen and there
        // is nothing to remove.
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }

    static bool RootLan() {
        const char* mode = std::getenv("NETLAB_MODE");
        return mode != nullptr && std::string(mode) == "root";
    }

    /// Runs quernet-cli with `args` and waits for it; never in the machine's own namespace.
    CliRun Cli(std::vector<std::string> args) {
        args.insert(args.begin(), QUERNET_CLI);
        return Run(args);
    }

    /// Runs `argv` (the program looked up on PATH) and waits for it; only inside the LAN.
    CliRun Run(const std::vector<std::string>& args) {
        CliRun run;
        // Checked again at every start, not just in SetUp, so that a new caller cannot reach the
        // machine's real network. ADD_FAILURE records the failure without returning, as ASSERT
        // macros cannot be used in a function that returns a value.
        if (!InPrivateNetworkNamespace()) {
            ADD_FAILURE() << "refusing to start " << args.front() << " outside a simulated LAN";
            return run;
        }
        // The time covers the whole life of the program, starting it and reading its output
        // included.
        const Clock::time_point start = Clock::now();
        ProgramRun program = RunProgram(args);
        run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_TRUE(program.started) << args.front();
        run.status = program.status;
        run.out = std::move(program.out);
        run.err = std::move(program.err);
        return run;
    }

    /// A file in this test's directory.
    std::string File(const std::string& name, const std::string& text) const {
        const fs::path path = dir / name;
        // The temporary stream is closed at the end of this statement, so the text is completely
        // written before the path is handed to a program. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    /// The events of the units' log from now on are those that Events() returns.
    void MarkLog() { logMark = ReadFile(std::getenv("NETLAB_LOG")).size(); }

    /// The units' log entries of kind `event` since MarkLog().
    std::vector<json> Events(const std::string& event) const {
        std::vector<json> events;
        // The log is read afresh on each call, so two calls may see different amounts of it. The
        // mark is an offset in bytes, which works as long as the log only grows.
        for (const json& entry : JsonLines(ReadFile(std::getenv("NETLAB_LOG")).substr(logMark))) {
            if (entry["event"] == event) {
                events.push_back(entry);
            }
        }
        return events;
    }

    /// The bytes of every configuration command the units received since MarkLog(), by the
    /// simulator host that received them, each with the address it came from.
    std::map<std::string, std::vector<std::string>> CommandsByHost() const {
        std::map<std::string, std::vector<std::string>> commands;
        for (const json& entry : Events("command")) {
            const std::string from = entry["from"];
            commands[entry["sim"]].push_back(from.substr(0, from.find(':')) + ' ' +
                                             Bytes(entry["bytes"]));
        }
        return commands;
    }

    bool NoCommandReceived() const { return Events("command").empty(); }

    /// The JSON Lines of a find, the unit interfaces by "id idx".
    std::map<std::string, json> FindJson(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"find", "--json"};
        args.insert(args.end(), more.begin(), more.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::map<std::string, json> units;
        for (const json& unit : JsonLines(run.out)) {
            // The key is for example "0A1B2C 2". Two lines with the same ID and Idx would fall
            // together here, so the size of the map counts distinct unit interfaces and not lines
            // of output.
            units[unit["id"].get<std::string>() + ' ' + unit["idx"].get<std::string>()] = unit;
        }
        return units;
    }

    fs::path dir;
    // Zero until MarkLog() is called, which makes Events() return the entries of the whole log.
    std::size_t logMark = 0;
    // Static, because GoogleTest builds a new fixture object for each test and a plain member
    // would start at 0 each time.
    static inline int runs_ = 0;
};

// --- finds in a row on a computer with as many addresses as a find probes --------------------

using CliManyAddressesTest = CliLanTest;

TEST_F(CliManyAddressesTest, EveryFindInARowHearsEveryUnit) {
    // Each unit answers every address; one find right after another, as a verification does.
    for (int find = 1; find <= 3; ++find) {
        // An EXPECT and not an ASSERT, so that the later finds still run and show whether one find
        // or all of them lose answers.
        EXPECT_EQ(FindJson().size(), 5U) << "find " << find;
    }
}

// --- find: the typical LAN on eth0 (segment 1) with a late unit, two named units on eth1 ------

using CliFindTest = CliLanTest;

TEST_F(CliFindTest, JsonListsEveryUnitInterfaceWithItsOrigin) {
    const std::map<std::string, json> units = FindJson();
    ASSERT_EQ(units.size(), 8U);
    // Compares the whole object, so a field that is added, renamed or left out fails here; the
    // checks after it look at single fields.
    EXPECT_EQ(units.at("0A1B2C 2"), json::parse(R"({"id":"0A1B2C","dhcp":false,
        "ip":"10.0.1.10","netmask":"255.255.255.0","gateway":"0.0.0.0","name":"Lab bench",
        "idx":"2","via":{"interface":"eth0","address":"10.0.0.1"},"from":"10.0.0.10",
        "conflicts":[],"conflict_count":0,"reach":"none"})"));
    EXPECT_EQ(units.at("0A1B2C 1")["ip"], "10.0.0.10");
    EXPECT_EQ(units.at("3C4D5E 1")["dhcp"], true);
    EXPECT_EQ(units.at("00A0B0 1")["from"], "192.168.7.20");
    EXPECT_EQ(units.at("00A0B0 1")["gateway"], "192.168.7.1");
    EXPECT_EQ(units.at("1A7E00 1")["name"], "Late");
    // A host of the other segment answers through the other interface, for both its units.
    for (const char* id : {"AB0001 1", "AB0002 1"}) {
        EXPECT_EQ(units.at(id)["via"], json::parse(R"({"interface":"eth1","address":"10.0.9.1"})"))
            << id;
        EXPECT_EQ(units.at(id)["from"], "10.0.9.20") << id;
    }
    EXPECT_EQ(units.at("AB0002 1")["ip"], "10.0.9.21");
    EXPECT_EQ(units.at("AB0001 1")["name"], "say \"hi\" \\ back\\slash");
    // The name's bytes, each as the character of that number.
    EXPECT_EQ(Bytes(units.at("AB0002 1")["name"]),
              "<b>bold</b> <img src=x> caf\xE9 \xC3\xA4 \x01\x7F &amp;");
}

TEST_F(CliFindTest, TableAndCsvListTheSameUnits) {
    const CliRun table = Cli({"find"});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    // One header line and the eight unit interfaces that the JSON test finds on the same LAN.
    ASSERT_EQ(lines.size(), 9U) << table.out;
    EXPECT_TRUE(lines[0].starts_with("ID ")) << lines[0];
    EXPECT_NE(lines[0].find("VIA"), std::string::npos);
    // The window's order: by unit key, a unit's second interface before its first.
    std::vector<std::string> order;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // An ID is six characters and the first column, so the start of the line is the ID.
        order.push_back(lines[i].substr(0, 6));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"00A0B0", "0A1B2C", "0A1B2C", "1A7E00", "3C4D5E",
                                               "5E6F70", "AB0001", "AB0002"}));
    EXPECT_NE(lines[2].find("10.0.1.10"), std::string::npos) << "second interface first";
    EXPECT_NE(lines[8].find("\\x01\\x7F"), std::string::npos) << "control bytes shown, not sent";

    const CliRun csv = Cli({"find", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = Lines(csv.out);
    ASSERT_EQ(rows.size(), 9U);
    EXPECT_EQ(rows[0], "id,name,dhcp,ip,netmask,gateway,idx,via,reach");
    EXPECT_EQ(rows[2], "0A1B2C,Lab bench,0,10.0.1.10,255.255.255.0,0.0.0.0,2,eth0,none");
    EXPECT_EQ(rows[5], "3C4D5E,Office (DHCP),1,10.0.0.57,255.255.255.0,10.0.0.254,1,eth0,direct");
}

// The two counts, 2 on eth1 and 6 on eth0, add up to the eight that a find on all interfaces
// gives.
TEST_F(CliFindTest, InterfaceLeavesTheOtherSegmentOut) {
    const std::map<std::string, json> eth1 = FindJson({"--interface", "eth1"});
    EXPECT_EQ(eth1.size(), 2U);
    EXPECT_TRUE(eth1.contains("AB0001 1") && eth1.contains("AB0002 1"));
    const std::map<std::string, json> eth0 = FindJson({"--interface", "eth0"});
    EXPECT_EQ(eth0.size(), 6U);
    EXPECT_FALSE(eth0.contains("AB0001 1"));
}

// With --expect 5 the run may stop as soon as five unit interfaces have answered. The late unit is
// missing from the result because the run was over by then, while a find without the option on
// this LAN does list it.
TEST_F(CliFindTest, ExpectEndsTheRunBeforeALateUnitAnswers) {
    // Five unit interfaces of segment 1 answer at once; the sixth only after 1.5 s.
    const std::map<std::string, json> early = FindJson({"--interface", "eth0", "--expect", "5"});
    EXPECT_EQ(early.size(), 5U);
    EXPECT_FALSE(early.contains("1A7E00 1"));
}

// The interface lo exists, so this is no usage error: the find runs, hears nothing and ends with
// 3. Standard output stays empty, so a script that reads it gets no half result.
TEST_F(CliFindTest, NoUnitOnAnInterfaceHasItsOwnStatus) {
    const CliRun run = Cli({"find", "--interface", "lo"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no unit answered"), std::string::npos) << run.err;
}

TEST_F(CliFindTest, InterfaceThatDoesNotExistIsAUsageError) {
    MarkLog();
    const CliRun run = Cli({"find", "--interface", "eth7"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("no local IPv4 interface is named \"eth7\"; there are: "),
              std::string::npos)
        << run.err;
    // The name is checked before anything is sent, so no unit may have logged a probe.
    EXPECT_TRUE(Events("probe").empty());
}

// --- set: the typical LAN seen through two computer interfaces, twins and a deaf unit --------

using CliSetTest = CliLanTest;

struct SetCase {
    const char* name;
    std::vector<std::string> args;  // of quernet-cli
    std::string command;            // the exact bytes the unit must receive
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second test base.
class CliSetVerifiedTest : public CliLanTest, public testing::WithParamInterface<SetCase> {};

TEST_P(CliSetVerifiedTest, SendsTheWindowsBytesOnceAndVerifies) {
    MarkLog();
    const CliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("verified"), std::string::npos) << run.out;
    // Both interfaces of the computer are on the LAN and the unit answers on both; the command
    // goes out once, from the one it was heard on, and every unit host hears that broadcast.
    const std::map<std::string, std::vector<std::string>> commands = CommandsByHost();
    // Six unit hosts are on this LAN. The assertion also protects the next line, which takes the
    // first entry of the map.
    ASSERT_EQ(commands.size(), 6U);
    const std::vector<std::string>& first = commands.begin()->second;
    ASSERT_EQ(first.size(), 1U);
    // Which of the computer's interfaces heard the unit first is not fixed, so the command may
    // come from any of its addresses. The check on all hosts below then holds them to the one that
    // was used.
    const std::vector<std::string> addresses = ComputerAddresses();
    EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(), [&](const std::string& address) {
        return first.front() == address + ' ' + GetParam().command;
    })) << first.front();
    for (const auto& [host, received] : commands) {
        EXPECT_EQ(received, first) << host;
    }
    EXPECT_FALSE(Events("applied").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CliSetVerifiedTest,
    testing::Values(SetCase{"FixedAddress",
                            {"set", "5E6F70", "--ip", "10.0.0.99", "--netmask", "255.255.255.0",
                             "--gateway", "10.0.0.254"},
                            "5E6F70 5 0 10.00.00.99 255.255.255.00 10.00.00.254"},
                    SetCase{"Dhcp", {"set", "00A0B0", "--dhcp"}, "00A0B0 5 1"},
                    SetCase{"SecondInterface",
                            {"set", "0A1B2C", "--second-interface", "--ip", "10.0.1.99",
                             "--netmask", "255.255.0.0"},
                            "0A1B2C 6 10.00.01.99 255.255.00.00 " + std::string(TRAILER_TOKEN)}),
    [](const auto& info) { return std::string(info.param.name); });

// Tells apart a command that never arrived from one that was ignored: the units did log a command,
// but none logged that it applied one. The output also has to give the address the unit still
// reports, so that the user sees its real state.
TEST_F(CliSetTest, UnitThatIgnoresTheCommandIsNotVerified) {
    MarkLog();
    const CliRun run = Cli({"set", "DEAF01", "--ip", "10.0.0.41", "--netmask", "255.255.255.0",
                            "--attempts", "2", "--verify-timeout", "2"});
    EXPECT_EQ(run.status, 7) << run.out << run.err;
    EXPECT_NE(run.out.find("not verified after 2 attempts"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("10.0.0.40"), std::string::npos) << "what it reports: " << run.out;
    EXPECT_FALSE(NoCommandReceived());
    EXPECT_TRUE(Events("applied").empty());
}

// One call that must be refused, the exit status that tells a script the kind of reason, and a
// piece of the message for the user.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSetRefusalTest : public CliLanTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(CliSetRefusalTest, SendsNothing) {
    MarkLog();
    const CliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_TRUE(NoCommandReceived());
}

// Status 2 is for arguments that are wrong in themselves, 4 for a unit or interface that does not
// answer, and 5 for an ID that two units answer with. The ID with blanks matters because the
// command is text separated by blanks: "5E6F70 5 1" has the very form of a complete DHCP command.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CliSetRefusalTest,
    testing::Values(
        RefusalCase{"UnknownId", {"set", "123456", "--dhcp"}, 4, "no unit answers with ID 123456"},
        RefusalCase{
            "NoSecondInterface",
            {"set", "5E6F70", "--second-interface", "--ip", "10.0.5.1", "--netmask", "255.0.0.0"},
            4,
            "second interface"},
        RefusalCase{"TwoUnitsAnswerWithTheId", {"set", "777777", "--dhcp"}, 5, "two units"},
        RefusalCase{"WrongNetmask",
                    {"set", "5E6F70", "--ip", "10.0.0.98", "--netmask", "255.255.0"},
                    2,
                    "wrong --netmask"},
        RefusalCase{"IdWithABlank", {"set", "5E6F70 5 1", "--dhcp"}, 2, "blank"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- apply: 2,000 small units that lose 2 % of what they hear --------------------------------

using CliApplyTest = CliLanTest;

/// The results of apply --json by ID, and its summary. (clang-tidy takes the invariant checks of
/// json's noexcept move for a throw.)
struct ApplyResults {  // NOLINT(bugprone-exception-escape)
    // Keyed by ID alone, so of two plan lines for the two interfaces of one unit the later result
    // stays. Tests with such plans count through the summary instead.
    std::map<std::string, json> lines;
    json summary;
};

ApplyResults ReadApplyResults(const std::string& out) {
    ApplyResults results;
    for (json& object : JsonLines(out)) {
        if (object.contains("summary")) {
            results.summary = std::move(object["summary"]);
        } else {
            // The ID has to be copied out before the object is moved into the map, since the
            // moved-from object no longer holds it.
            const std::string id = object["id"];
            results.lines[id] = std::move(object);
        }
    }
    return results;
}

/// How many commands the units of the LAN received, by the ID they were for.
std::map<std::string, int> CommandsById(const std::vector<json>& commands) {
    std::map<std::string, int> counts;
    for (const json& command : commands) {
        const std::string bytes = command["bytes"];
        // The ID is everything before the first blank; operator[] starts a new ID at zero.
        ++counts[bytes.substr(0, bytes.find(' '))];
    }
    return counts;
}

// Readdresses all units under loss and checks that repeats make up for it, then applies the same
// plan again and checks that nothing is sent. The second half needs the first to have succeeded,
// because "unchanged" means that the units already report what the plan says.
TEST_F(CliApplyTest, TwoThousandSmallUnitsReaddressedFromOnePlanThenLeftAsTheyAre) {
    // unitsim --count 2000: IDs 100000 to 1007CF at 10.200.0.1 to 10.200.7.208, /16; each holds
    // 8 datagrams, takes 200 us for each and loses 2 % (see CMakeLists.txt).
    constexpr int UNITS = 2000;
    std::string plan = "id,dhcp,ip,netmask,gateway\n";
    for (int i = 0; i < UNITS; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%06X,0,10.201.%d.%d,255.255.0.0,10.201.255.254\n",
                      0x100000 + i, i / 200, i % 200 + 1);
        plan += line;
    }
    const std::string planFile = File("plan.csv", plan);
    MarkLog();
    const CliRun run = Cli({"apply", "--json", planFile});
    EXPECT_EQ(run.status, 0) << run.err;
    const ApplyResults results = ReadApplyResults(run.out);
    ASSERT_EQ(results.lines.size(), static_cast<std::size_t>(UNITS)) << run.err;
    int rounds = 0;
    for (const auto& [id, result] : results.lines) {
        EXPECT_EQ(result["result"], "verified") << result.dump();
        // The highest number of attempts of any unit is the number of rounds the run took.
        rounds = std::max(rounds, result["attempts"].get<int>());
    }
    EXPECT_EQ(results.summary["verified"], UNITS) << results.summary.dump();
    const std::vector<json> sent = Events("command");
    const std::map<std::string, int> commands = CommandsById(sent);
    EXPECT_EQ(commands.size(), static_cast<std::size_t>(UNITS));
    for (const auto& [id, count] : commands) {
        // A unit may receive more than one command, since a lost command or a lost reply both lead
        // to another attempt. Five is the most that is accepted.
        EXPECT_TRUE(count >= 1 && count <= 5) << id << ": " << count << " commands";
    }
    std::cout << "apply: " << UNITS << " small units verified in " << run.took.count() << " ms, "
              << rounds << " rounds, " << sent.size() << " commands\n";
    // Puts the time into the test report as well, so that runs can be compared without reading the
    // output.
    RecordProperty("apply_2000_ms", std::to_string(run.took.count()));

    // Moves the mark past the commands of the first run; without it the check that none was
    // received would see those.
    MarkLog();
    const CliRun again = Cli({"apply", "--json", planFile});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(NoCommandReceived());
    const ApplyResults unchanged = ReadApplyResults(again.out);
    ASSERT_EQ(unchanged.lines.size(), static_cast<std::size_t>(UNITS)) << again.err;
    for (const auto& [id, result] : unchanged.lines) {
        EXPECT_EQ(result["result"], "unchanged") << result.dump();
    }
    EXPECT_EQ(unchanged.summary["unchanged"], UNITS);
    std::cout << "apply again: nothing sent, " << again.took.count() << " ms\n";
}

// --- apply: the typical LAN and a unit that ignores commands ---------------------------------

/// Each case builds its plan from what the units report when it starts, so that the cases pass
/// in any order on the LAN they share.
class CliApplyTypicalTest : public CliLanTest {
  protected:
    using Fields = std::vector<std::string>;  // id, dhcp, ip, netmask, gateway, idx

    /// The lines of find --csv by "ID IDX".
    std::map<std::string, Fields> Current() {
        const CliRun found = Cli({"find", "--csv"});
        EXPECT_EQ(found.status, 0) << found.err;
        const cli::CsvReading csv = cli::ReadCsv(found.out);
        EXPECT_FALSE(csv.errorAt) << csv.error;
        std::map<std::string, Fields> lines;
        // An output without even a header has no first record to read the column names from. The
        // status and the error were already checked above.
        if (csv.records.empty()) {
            return lines;
        }
        // Columns are found by their names in the header, so the order find prints them in does
        // not matter here. A missing column makes at() throw and fails the test.
        std::map<std::string, std::size_t> column;
        for (std::size_t i = 0; i < csv.records[0].size(); ++i) {
            column[csv.records[0][i].text] = i;
        }
        for (const cli::CsvRecord& record : std::span(csv.records).subspan(1)) {
            Fields fields;
            for (const char* name : {"id", "dhcp", "ip", "netmask", "gateway", "idx"}) {
                fields.push_back(record.at(column.at(name)).text);
            }
            // Fields 0 and 5 are the ID and the Idx in the order of the list above, which gives
            // keys like "5E6F70 1".
            lines[fields[0] + ' ' + fields[5]] = fields;
        }
        return lines;
    }

    /// A plan of a header and these lines.
    std::string Plan(const std::vector<Fields>& lines) const {
        std::string text = "id,dhcp,ip,netmask,gateway,idx\n";
        for (const Fields& fields : lines) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // The comma goes before each field but the first, so empty fields still keep their
                // place: a DHCP line comes out as "123456,1,,,,1".
                text += (i > 0 ? "," : "") + fields[i];
            }
            text += '\n';
        }
        return File("plan.csv", text);
    }

    /// The line with a fixed address next to the one it has (the host part's last bit turned
    /// over): never the configuration the unit reports.
    static Fields Moved(Fields fields) {
        // Also turns a unit on DHCP into one with a fixed address, keeping the netmask and gateway
        // that it reports.
        fields[1] = "0";
        const std::size_t host = fields[2].rfind('.') + 1;
        // The exclusive or with 1 makes 57 into 56 and 56 into 57 again, so repeated runs switch a
        // unit between two addresses and do not walk through the subnet.
        fields[2] =
            fields[2].substr(0, host) + std::to_string(std::stoi(fields[2].substr(host)) ^ 1);
        return fields;
    }

    /// The bytes of the command for a moved first interface.
    static std::string Command(const Fields& fields) {
        const auto padded = [](const std::string& address) {
            std::string text;
            std::istringstream in(address);
            for (std::string octet; std::getline(in, octet, '.');) {
                text += (text.empty() ? "" : ".") + (octet.size() == 1 ? "0" + octet : octet);
            }
            return text;
        };
        return fields[0] + " 5 0 " + padded(fields[2]) + ' ' + padded(fields[3]) + ' ' +
               padded(fields[4]);
    }
};

TEST_F(CliApplyTypicalTest, ErrorInLineSevenSendsNothing) {
    const std::string plan =
        "id,dhcp,ip,netmask,gateway,idx\n"
        "0A1B2C,0,10.0.0.110,255.255.255.0,10.0.0.254,1\n"
        "0A1B2C,0,10.0.1.110,255.255.255.0,,2\n"
        "3C4D5E,1,,,,\n"
        "5E6F70,0,10.0.0.112,255.255.255.0,10.0.0.254,1\n"
        "00A0B0,1,,,,1\n"
        "ABCDEF,0,10.0.0.113,255.255.0,10.0.0.254,1\n";
    MarkLog();
    const CliRun run = Cli({"apply", File("plan.csv", plan)});
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_NE(run.err.find("plan.csv:7:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("netmask"), std::string::npos) << run.err;
    EXPECT_TRUE(Events("probe").empty());
    EXPECT_TRUE(NoCommandReceived());
}

TEST_F(CliApplyTypicalTest, DryRunShowsEachLineAndSendsNothing) {
    auto current = Current();
    const Fields store = current.at("5E6F70 1");
    const Fields moved = Moved(store);
    // One line for a first interface, one for a second interface and one that repeats what the
    // unit reports, so each kind of row in the dry run is covered.
    const std::string plan = Plan({moved, Moved(current.at("0A1B2C 2")), current.at("3C4D5E 1")});
    MarkLog();
    const CliRun run = Cli({"apply", "--dry-run", plan});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // The header and one row for each of the three lines of the plan, in the plan's order.
    ASSERT_EQ(lines.size(), 4U) << run.out;
    EXPECT_TRUE(lines[0].starts_with("LINE  ID      IDX  NAME")) << lines[0];
    EXPECT_NE(lines[1].find("Store room"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("dhcp " + store[1] + ", ip " + store[2] + ", netmask " + store[3] +
                            ", gateway " + store[4]),
              std::string::npos)
        << "what it reports: " << lines[1];
    EXPECT_NE(lines[1].find("dhcp 0, ip " + moved[2]), std::string::npos)
        << "what is planned: " << lines[1];
    // The row ends with the exact bytes that a real run would send, which Command() builds
    // independently from the same fields.
    EXPECT_TRUE(lines[1].ends_with(Command(moved))) << lines[1];
    EXPECT_NE(lines[2].find("0A1B2C 6 "), std::string::npos) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(std::string(TRAILER_TOKEN))) << lines[2];
    EXPECT_NE(lines[3].find("unchanged"), std::string::npos) << lines[3];
    EXPECT_TRUE(NoCommandReceived());
}

// Checks that an unchanged line costs nothing: its unit is reported as "unchanged" and the one
// command on the LAN is that of the other line.
TEST_F(CliApplyTypicalTest, OneLineUnchangedAndOneChangedSendsExactlyOneCommand) {
    auto current = Current();
    const Fields moved = Moved(current.at("3C4D5E 1"));
    const std::string plan = Plan({current.at("5E6F70 1"), moved});
    MarkLog();
    const CliRun run = Cli({"apply", "--json", plan});
    EXPECT_EQ(run.status, 0) << run.err;
    const ApplyResults results = ReadApplyResults(run.out);
    EXPECT_EQ(results.lines.at("5E6F70")["result"], "unchanged");
    EXPECT_EQ(results.lines.at("3C4D5E")["result"], "verified");
    EXPECT_EQ(results.lines.at("3C4D5E")["attempts"], 1);
    // Every unit host hears each broadcast: one command went out when each heard exactly one.
    const auto commands = CommandsByHost();
    EXPECT_EQ(commands.size(), 5U);
    for (const auto& [host, received] : commands) {
        // Sender, bytes and number are compared at once: the list must hold this one command and
        // nothing more.
        EXPECT_EQ(received, (std::vector<std::string>{"10.0.0.1 " + Command(moved)})) << host;
    }
    EXPECT_EQ(run.err, "quernet-cli: apply: 1 verified, 1 unchanged, 0 not verified, 0 not sent\n");
}

TEST_F(CliApplyTypicalTest, UnitThatIgnoresCommandsReportsOtherAfterTheLastAttempt) {
    // Read from the LAN when the case starts, as the address to be reported at the end is the one
    // the unit has now.
    const Fields deaf = Current().at("DEAF01 1");
    MarkLog();
    const CliRun run = Cli({"apply", "--json", "--attempts", "3", Plan({Moved(deaf)})});
    EXPECT_EQ(run.status, 7) << run.err;
    const ApplyResults results = ReadApplyResults(run.out);
    const json& result = results.lines.at("DEAF01");
    EXPECT_EQ(result["result"], "reports other");
    EXPECT_EQ(result["attempts"], 3);
    // Since the unit ignored the commands, the address in the result must be its old one and not
    // the planned one.
    EXPECT_EQ(result["reported"]["ip"], deaf[2]);
    EXPECT_EQ(results.summary["not_verified"], 1);
    const auto commands = CommandsByHost();
    EXPECT_EQ(commands.size(), 5U);
    for (const auto& [host, received] : commands) {
        // Three attempts mean three broadcasts, and each host hears all of them, whichever unit
        // they are for.
        EXPECT_EQ(received.size(), 3U) << host;
    }
    EXPECT_TRUE(Events("applied").empty());
}

TEST_F(CliApplyTypicalTest, SkipMissingSendsTheOthers) {
    const Fields moved = Moved(Current().at("5E6F70 1"));
    const std::string plan = Plan({{"123456", "1", "", "", "", "1"}, moved});
    MarkLog();
    // Without the option one ID that does not answer stops the whole plan with status 4, and the
    // line that could be sent is held back too.
    const CliRun refused = Cli({"apply", plan});
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_TRUE(NoCommandReceived());

    const CliRun run = Cli({"apply", "--json", "--skip-missing", plan});
    // The status is 0 although one line was not sent: with --skip-missing a unit that does not
    // answer is no failure, and it shows as "not found" and in the not_sent count.
    EXPECT_EQ(run.status, 0) << run.err;
    const ApplyResults results = ReadApplyResults(run.out);
    EXPECT_EQ(results.lines.at("123456")["result"], "not found");
    EXPECT_EQ(results.lines.at("5E6F70")["result"], "verified");
    EXPECT_EQ(results.summary["not_sent"], 1);
    for (const auto& [host, received] : CommandsByHost()) {
        EXPECT_EQ(received, (std::vector<std::string>{"10.0.0.1 " + Command(moved)})) << host;
    }
}

TEST_F(CliApplyTypicalTest, RoundTripFindEditApply) {
    // Every fixed address moves to host part 100 + its old one; DHCP lines and the unit that
    // ignores commands stay as they are.
    const std::map<std::string, Fields> current = Current();
    std::vector<Fields> lines;
    // Taken by value, so that the edit changes a copy and the map keeps what the units reported.
    for (auto [key, fields] : current) {
        if (fields[1] == "0" && fields[0] != "DEAF01") {
            const std::size_t host = fields[2].rfind('.') + 1;
            // Host part 57 becomes 157. The old host part may be at most 154, or the sum passes
            // 254 and is no usable address in a /24.
            fields[2] =
                fields[2].substr(0, host) + std::to_string(100 + std::stoi(fields[2].substr(host)));
        }
        lines.push_back(fields);
    }
    MarkLog();
    const CliRun run = Cli({"apply", "--json", Plan(lines)});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const ApplyResults results = ReadApplyResults(run.out);
    // Counted through the summary, because the plan has two lines for a unit with two interfaces
    // and the map by ID keeps one of them.
    EXPECT_EQ(results.summary["verified"].get<std::size_t>() +
                  results.summary["unchanged"].get<std::size_t>(),
              lines.size())
        << run.out;
    EXPECT_EQ(results.lines.at("DEAF01")["result"], "unchanged");
    const std::map<std::string, json> units = FindJson();
    for (const Fields& fields : lines) {
        // A new find is asked and not the output of apply, so that the check rests on what the
        // units themselves report; ID and Idx together pick the right interface.
        const json& unit = units.at(fields[0] + ' ' + fields[5]);
        EXPECT_EQ(unit["dhcp"], fields[1] == "1") << fields[0];
        EXPECT_EQ(unit["ip"], fields[2]) << fields[0];
    }
}

// --- safe addresses: the typical LAN, the spare unit F0F0F0 (host 5, 10.0.0.40), and 10.0.0.77
// on host 5 besides, which no unit reports ---------------------------------------------------

struct RuleCase {
    const char* name;
    // Used twice: as the name that begins the refusal, and as the argument of --force that lets
    // the same addresses through.
    const char* rule;
    std::vector<std::string> addresses;  // the options of set after the ID
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSafeRuleTest : public CliLanTest, public testing::WithParamInterface<RuleCase> {};

// Runs the same arguments twice. The first run has to stop at the rule before any datagram leaves;
// the second adds --force with the name of the rule, and must then send, verify and still mention
// on standard error what was passed. The unit takes the odd configuration and keeps answering,
// which lets the next case use it again.
TEST_P(CliSafeRuleTest, SetRefusesItBeforeItFindsAndForcedSendsAndVerifies) {
    const RuleCase& c = GetParam();
    std::vector<std::string> args{"set", "F0F0F0"};
    args.insert(args.end(), c.addresses.begin(), c.addresses.end());
    MarkLog();
    const CliRun refused = Cli(args);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("quernet-cli: set: " + std::string(c.rule) + ": "),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(Events("probe").empty()) << "not even a find";
    EXPECT_TRUE(NoCommandReceived());

    // Verified, so that the unit has taken it and answers again for the next case.
    args.insert(args.end(), {"--force", c.rule});
    const CliRun forced = Cli(args);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("F0F0F0: verified"), std::string::npos) << forced.out;
    EXPECT_NE(forced.err.find("; passed by --force " + std::string(c.rule)), std::string::npos)
        << forced.err;
    EXPECT_FALSE(NoCommandReceived());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CliSafeRuleTest,
    testing::Values(
        RuleCase{"NetmaskContiguous",
                 "netmask-contiguous",
                 {"--ip", "10.0.0.42", "--netmask", "255.0.255.0"}},
        RuleCase{"NetmaskZero", "netmask-zero", {"--ip", "10.0.0.42", "--netmask", "0.0.0.0"}},
        RuleCase{"NetmaskAllOnes",
                 "netmask-all-ones",
                 {"--ip", "10.0.0.42", "--netmask", "255.255.255.255"}},
        RuleCase{"IpZeroNetwork", "ip-zero-network", {"--ip", "0.0.0.5", "--netmask", "255.0.0.0"}},
        RuleCase{"IpLoopback", "ip-loopback", {"--ip", "127.0.0.5", "--netmask", "255.0.0.0"}},
        RuleCase{
            "IpMulticast", "ip-multicast", {"--ip", "224.0.0.5", "--netmask", "255.255.255.0"}},
        RuleCase{"IpNetworkAddress",
                 "ip-network-address",
                 {"--ip", "10.0.0.0", "--netmask", "255.255.255.0"}},
        RuleCase{"IpBroadcastAddress",
                 "ip-broadcast-address",
                 {"--ip", "10.0.0.255", "--netmask", "255.255.255.0"}},
        RuleCase{"GatewayOutsideSubnet",
                 "gateway-outside-subnet",
                 {"--ip", "10.0.0.42", "--netmask", "255.255.255.0", "--gateway", "10.0.1.254"}},
        RuleCase{"GatewayIsIp",
                 "gateway-is-ip",
                 {"--ip", "10.0.0.42", "--netmask", "255.255.255.0", "--gateway", "10.0.0.42"}},
        RuleCase{"GatewaySecondInterface",
                 "gateway-second-interface",
                 {"--second-interface", "--ip", "10.0.1.42", "--netmask", "255.255.255.0",
                  "--gateway", "10.0.1.254"}}),
    [](const auto& info) { return std::string(info.param.name); });

using CliSafeTest = CliLanTest;

TEST_F(CliSafeTest, ApplyNamesTheRuleWithLineAndColumnAndSendsWhenForced) {
    const std::string plan = File("plan.csv",
                                  "id,dhcp,ip,netmask,gateway\n"
                                  "3C4D5E,1,,,\n"
                                  "F0F0F0,0,10.0.0.43,255.255.255.0,10.0.1.254\n");
    MarkLog();
    const CliRun refused = Cli({"apply", plan});
    EXPECT_EQ(refused.status, 6) << refused.err;
    EXPECT_NE(refused.err.find(plan + ":3:34: gateway-outside-subnet: the gateway 10.0.1.254 is "
                                      "outside the subnet 10.0.0.0/24 of the IP"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(Events("probe").empty());
    EXPECT_TRUE(NoCommandReceived());

    const CliRun forced = Cli({"apply", "--force", "gateway-outside-subnet", plan});
    EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
    // Read back with a find, which shows that the gateway was really taken over and not just
    // reported as sent.
    EXPECT_EQ(FindJson().at("F0F0F0 1")["gateway"], "10.0.1.254");
}

struct InUseCase {
    const char* name;
    const char* ip;
    std::string holder;  // as the refusal names it
};

void PrintTo(const InUseCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSafeInUseTest : public CliLanTest, public testing::WithParamInterface<InUseCase> {};

/// The hardware address of `interface` in the namespace of netlab's host `host` ("h5").
std::string HostMac(const std::string& host, const std::string& interface) {
    // Asks the ip tool inside the namespace of the host, whose name is the netlab prefix, a dash
    // and the host; -o puts the whole answer on one line.
    const std::vector<std::string> args{
        "ip",   "-n",     std::string(std::getenv("NETLAB_PREFIX")) + '-' + host, "-o", "link",
        "show", interface};
    const ProgramRun run = RunProgram(args);
    const std::size_t ether = run.out.find("link/ether ");
    // "link/ether " is 11 characters long and a hardware address in text 17. When the marker is
    // missing, the whole output is returned, so that the failing comparison shows what ip said.
    return ether == std::string::npos ? run.out : run.out.substr(ether + 11, 17);
}

TEST_P(CliSafeInUseTest, SetRefusesItNamingTheHolderAndSendsNothing) {
    const InUseCase& c = GetParam();
    std::string holder = c.holder;
    // The hardware address can be asked for once the LAN is running, and test parameters are built
    // before that, so the full text for this case is put together here.
    if (holder == "HOST5") {
        holder = "the host with hardware address " + HostMac("h5", "eth0") + " on the link of eth0";
    }
    MarkLog();
    const CliRun run = Cli({"set", "F0F0F0", "--ip", c.ip, "--netmask", "255.255.255.0"});
    // In-use addresses have a status of their own, 9, apart from the 2 of addresses that are wrong
    // by themselves: this refusal needs a find and a probe first.
    EXPECT_EQ(run.status, 9) << run.err;
    EXPECT_NE(run.err.find("quernet-cli: set: address-in-use: " + std::string(c.ip) +
                           " is in use by " + holder + " (--force address-in-use"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(NoCommandReceived());
}

// The three kinds of holder: a unit that reports the address, one of this computer's own
// interfaces, and a host that shows itself in no find and is noticed by its answer to the probe.
INSTANTIATE_TEST_SUITE_P(
    Holders, CliSafeInUseTest,
    testing::Values(InUseCase{"AnotherUnit", "10.0.0.57",
                              "unit 3C4D5E \"Office (DHCP)\" (Idx 1, via eth0)"},
                    InUseCase{"ThisComputer", "10.0.0.1", "this computer (eth0)"},
                    InUseCase{"AHostOnTheLink", "10.0.0.77", "HOST5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSafeTest, ASwapOfTwoUnitsAddressesInOnePlanIsAccepted) {
    std::map<std::string, json> units = FindJson();
    // Both are read from the LAN and not written down, because other cases may have moved these
    // units before.
    const std::string a = units.at("0A1B2C 1")["ip"];
    const std::string b = units.at("5E6F70 1")["ip"];
    const std::string plan = File("swap.csv", "id,dhcp,ip,netmask,gateway\n0A1B2C,0," + b +
                                                  ",255.255.255.0,10.0.0.254\n5E6F70,0," + a +
                                                  ",255.255.255.0,10.0.0.254\n");
    const CliRun run = Cli({"apply", plan});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    units = FindJson();
    EXPECT_EQ(units.at("0A1B2C 1")["ip"], b);
    EXPECT_EQ(units.at("5E6F70 1")["ip"], a);
}

// --- fifty new units at the factory address: the typical LAN, the fifty and one unit placed
// at 10.0.0.101 on host 5, and 10.0.0.103 on host 5 besides --------------------------------------

using CliFactoryTest = CliLanTest;

/// The unit interfaces whose ID begins with "FAC", by ID.
std::map<std::string, json> NewUnits(const std::map<std::string, json>& units) {
    std::map<std::string, json> fresh;
    for (const auto& [key, unit] : units) {
        if (key.starts_with("FAC")) {
            // Keyed by ID without the Idx, which loses nothing as long as each new unit has one
            // interface.
            fresh[unit["id"]] = unit;
        }
    }
    return fresh;
}

// Follows new units through the whole work: found with one shared address, planned onto free ones,
// applied, found again without conflicts, audited against the plan, and audited once more after
// one of them was changed by hand. Each step uses the result of the one before, so the steps whose
// failure would make the rest meaningless are assertions.
TEST_F(CliFactoryTest, FiftyUnitsPlannedAppliedAndAudited) {
    const std::map<std::string, json> before = FindJson();
    ASSERT_EQ(NewUnits(before).size(), 50U);
    for (const auto& [id, unit] : NewUnits(before)) {
        // Fifty units share one address, so each of them is in conflict with the 49 others.
        EXPECT_EQ(unit["conflict_count"], 49) << id;
    }

    const CliRun plan =
        Cli({"plan", "--where-ip", "192.168.1.100", "--range", "10.0.0.100-10.0.0.199", "--netmask",
             "255.255.255.0", "--gateway", "10.0.0.254"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    const std::vector<std::string> lines = Lines(plan.out);
    ASSERT_EQ(lines.size(), 51U) << plan.out;
    EXPECT_EQ(lines[0], "id,name,dhcp,ip,netmask,gateway,idx,via");
    EXPECT_EQ(lines[1], "FAC001,New 1,0,10.0.0.100,255.255.255.0,10.0.0.254,1,eth0");
    // 10.0.0.101 is the placed unit's, 10.0.0.103 answers on the link.
    EXPECT_EQ(lines[2], "FAC002,New 2,0,10.0.0.102,255.255.255.0,10.0.0.254,1,eth0");
    EXPECT_EQ(lines[3], "FAC003,New 3,0,10.0.0.104,255.255.255.0,10.0.0.254,1,eth0");
    // The fiftieth unit would get .149 if the range were free; the two addresses passed over, .101
    // and .103, move it to .151.
    EXPECT_EQ(lines[50], "FAC050,New 50,0,10.0.0.151,255.255.255.0,10.0.0.254,1,eth0");
    // The plan's output goes back in as it was printed, its extra columns name and via included,
    // so apply and audit must accept them.
    const std::string planFile = File("factory.csv", plan.out);

    const CliRun apply = Cli({"apply", "--json", planFile});
    EXPECT_EQ(apply.status, 0) << apply.err;
    const ApplyResults results = ReadApplyResults(apply.out);
    ASSERT_EQ(results.lines.size(), 50U);
    for (const auto& [id, result] : results.lines) {
        EXPECT_EQ(result["result"], "verified") << result.dump();
    }
    EXPECT_EQ(results.summary["verified"], 50);

    const std::map<std::string, json> after = FindJson();
    std::set<std::string> given;
    for (const auto& [id, unit] : NewUnits(after)) {
        given.insert(unit["ip"].get<std::string>());
        EXPECT_EQ(unit["conflict_count"], 0) << id;
    }
    // Fifty different values among fifty units means that no address was given twice.
    EXPECT_EQ(given.size(), 50U) << "distinct";
    for (const auto& [key, unit] : after) {
        if (!key.starts_with("FAC")) {
            // Nor may a new unit have been given an address that one of the other units on the LAN
            // reports.
            EXPECT_FALSE(given.contains(unit["ip"].get<std::string>())) << key;
        }
    }

    const CliRun audit = Cli({"audit", planFile});
    EXPECT_EQ(audit.status, 0) << audit.out << audit.err;
    // Changes one unit behind the plan's back, so that the next audit has exactly one line to
    // complain about.
    const CliRun set = Cli({"set", "FAC001", "--ip", "10.0.0.160", "--netmask", "255.255.255.0",
                            "--gateway", "10.0.0.254"});
    ASSERT_EQ(set.status, 0) << set.err;
    const CliRun differs = Cli({"audit", planFile});
    EXPECT_EQ(differs.status, 7) << differs.out << differs.err;
    // The leading line break ties the text to the start of a row, and the 2 is the line of FAC001
    // in the plan, after the header.
    EXPECT_NE(differs.out.find("\n2     FAC001  1    differs      dhcp 0, ip 10.0.0.160,"),
              std::string::npos)
        << differs.out;
    EXPECT_EQ(differs.out.find("FAC002  1    differs"), std::string::npos) << differs.out;
}

// --- doctor ----------------------------------------------------------------------------------

/// doctor's report as one JSON object.
json DoctorJson(const CliRun& run) {
    return json::parse(run.out);  // throws unless the output is one JSON value
}

/// The finding of `report` that holds `part`, with its fix; empty when there is none.
std::pair<std::string, std::string> FindingWith(const json& report, const std::string& part) {
    // Returns the first finding that matches, so a text that fits several depends on the order in
    // which doctor lists them. The callers treat an empty pair as "no such finding".
    for (const json& finding : report["findings"]) {
        const std::string what = finding["finding"];
        if (what.find(part) != std::string::npos) {
            return {what, finding["fix"]};
        }
    }
    return {};
}

json InterfaceNamed(const json& report, const std::string& name) {
    for (const json& interface : report["interfaces"]) {
        if (interface["name"] == name) {
            return interface;
        }
    }
    // A null value when the report has no such interface; comparing a member of it with the
    // expected value then fails the test.
    return json();
}

/// Puts back what a case changed of its LAN, whichever way the case ends.
struct PutBack {
    // Runs its action when it goes out of scope, which covers the early return of a failed ASSERT.
    // It should be created before or right after the change it undoes, so that no return can come
    // between them. Copying is ruled out, as each copy would run the action once more.
    explicit PutBack(std::function<void()> putBack) : action(std::move(putBack)) {}
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;
    ~PutBack() { action(); }

    std::function<void()> action;
};

/// A printed fix as the test, already root, runs it: as a person pastes it into a shell.
std::vector<std::string> AsRoot(const std::string& fix) {
    EXPECT_NE(fix.find("sudo "), std::string::npos) << fix;
    // Defines sudo as a shell function that just runs its arguments, so the printed commands work
    // unedited and without sudo installed. With -e the shell stops at the first command that
    // fails, and its status tells the test.
    return {"sh", "-ec", "sudo() { \"$@\"; }\n" + fix};
}

// Strict reverse-path filtering on eth0 of the typical LAN: the unit 00A0B0 (host 4) is in a
// foreign subnet.
using CliDoctorRpFilterTest = CliLanTest;

TEST_F(CliDoctorRpFilterTest, NamesTheFilterOnTheInterfaceAndWhatItHides) {
    // Status 0 although one unit is hidden: the other units did answer, and the filter is reported
    // as a finding.
    const CliRun run = Cli({"doctor", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = DoctorJson(run);
    EXPECT_EQ(report["answered"], 4) << "every unit interface but the one in a foreign subnet";
    EXPECT_EQ(InterfaceNamed(report, "eth0")["rp_filter"]["effective"], 1);
    const auto [what, fix] = FindingWith(report, "Strict reverse-path filtering");
    EXPECT_NE(what.find("on eth0:"), std::string::npos) << run.out;
    EXPECT_NE(what.find("units in a foreign subnet"), std::string::npos) << what;
    // Compared as a whole, since the user copies it as it stands. The write goes through tee
    // because a plain redirection would be done by the user's own shell, without root.
    EXPECT_EQ(fix, "echo 0 | sudo tee /proc/sys/net/ipv4/conf/eth0/rp_filter >/dev/null");

    // The other case of this LAN needs the filter: it is put back whatever happens here.
    const PutBack strictAgain{[this] {
        Run({"sh", "-c", "echo 1 >/proc/sys/net/ipv4/conf/eth0/rp_filter"});
    }};
    // The printed fix is really run, and the find at the end shows whether it cures what the
    // finding described.
    const CliRun fixed = Run(AsRoot(fix));
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    // The unit's host is a Linux namespace: while the filter was on it marked this computer's
    // address as failed, and then drops its next replies without asking again for a while. A
    // unit asks again; the host is made to forget the failure as a unit would.
    const char* prefix = std::getenv("NETLAB_PREFIX");
    ASSERT_NE(prefix, nullptr);
    const CliRun forget =
        Run({"ip", "-n", std::string(prefix) + "-h4", "neigh", "flush", "dev", "eth0"});
    ASSERT_EQ(forget.status, 0) << forget.err;
    EXPECT_TRUE(FindJson().contains("00A0B0 1")) << "the unit in the foreign subnet";
}

TEST_F(CliDoctorRpFilterTest, RepliesSentDespiteTheFilterAreCounted) {
    // The unit's host learns this computer's hardware address without asking, so the refused
    // ARP request no longer keeps its reply from being sent.
    std::string mac = ReadFile("/sys/class/net/eth0/address");
    // The file ends in a line break, which must not become part of the argument to ip.
    mac.erase(mac.find_last_not_of('\n') + 1);
    const char* prefix = std::getenv("NETLAB_PREFIX");
    ASSERT_NE(prefix, nullptr);
    const std::string host = std::string(prefix) + "-h4";
    // A permanent entry needs no ARP exchange, so the unit's reply leaves its host and arrives at
    // this computer, where the filter drops and counts it.
    const CliRun neighbour = Run({"ip", "-n", host, "neigh", "replace", "10.0.0.1", "lladdr", mac,
                                  "dev", "eth0", "nud", "permanent"});
    ASSERT_EQ(neighbour.status, 0) << neighbour.err;
    const PutBack forgotten{[&] {
        Run({"ip", "-n", host, "neigh", "del", "10.0.0.1", "dev", "eth0"});
    }};

    const CliRun run = Cli({"doctor", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = DoctorJson(run);
    // The count may be absent from the report, and asking a value that is no number for an int
    // would throw.
    ASSERT_TRUE(report["rp_filter_drops"].is_number()) << run.out;
    // At least one and not an exact number, as a find may draw several replies from the same unit.
    EXPECT_GE(report["rp_filter_drops"].get<int>(), 1);
    const auto [what, fix] = FindingWith(report, "Strict reverse-path filtering");
    EXPECT_NE(what.find("dropped by reverse-path filtering on this computer"), std::string::npos)
        << what;

    // The same finding must reach a user who reads the plain text and not the JSON.
    const CliRun text = Cli({"doctor"});
    EXPECT_NE(text.out.find("dropped by reverse-path filtering on this computer"),
              std::string::npos)
        << text.out;
}

// A default-deny input firewall on the typical LAN: a short one, and one whose chains fan out
// for replies on a second interface, 93 rules that the walk takes once each.
using CliDoctorFirewallTest = CliLanTest;

TEST_F(CliDoctorFirewallTest, NamesThePolicyAndItsFixLetsTheRepliesIn) {
    const CliRun run = Cli({"doctor", "--json"});
    // Nothing got through the firewall, so the status is that of a find without answers. The
    // report is still printed on standard output and can be parsed.
    EXPECT_EQ(run.status, 3) << "no unit answered: " << run.err;
    const json report = DoctorJson(run);
    const std::string what =
        FindingWith(report, "The firewall drops the units' replies on eth0").first;
    EXPECT_NE(what.find(": nft chain inet filter input, policy drop."), std::string::npos)
        << run.out;
    // The first finding of the firewall holds the commands for every chain that drops.
    const std::string fix = FindingWith(report, "The firewall drops the units' replies").second;
    EXPECT_NE(fix.find("sudo nft 'insert rule inet filter input iifname { \"eth0\""),
              std::string::npos)
        << fix;

    const CliRun fixed = Run(AsRoot(fix));
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    // All five answer once the rule is in place, so the commands of the one finding must cover
    // every chain that dropped the replies.
    EXPECT_EQ(FindJson().size(), 5U) << "every unit interface of the typical LAN";
}

// A kill switch: an output rule drops what is sent on eth1, the second interface to segment 1.
using CliDoctorKillSwitchTest = CliLanTest;

// Here the probe is stopped on its way out, not the reply on its way in. The units still answer
// through eth0, so the status is 0 and the lost interface shows up as a finding only. After the
// fix is run, a second report must list eth1 as probed and no longer hold the finding.
TEST_F(CliDoctorKillSwitchTest, NamesTheOutputRuleAndItsFixLetsTheProbesOut) {
    const CliRun run = Cli({"doctor", "--json"});
    EXPECT_EQ(run.status, 0) << "the units answer on eth0: " << run.err;
    const json report = DoctorJson(run);
    const auto [what, fix] = FindingWith(report, "Find could not use eth1");
    EXPECT_NE(what.find("nft chain inet netlab_drop_output_0 output, oifname \"eth1\" drop"),
              std::string::npos)
        << run.out;
    // The rule is inserted and not added at the end, because it has to stand before the rule that
    // drops everything sent on eth1.
    EXPECT_EQ(fix,
              "sudo nft 'insert rule inet netlab_drop_output_0 output oifname { \"eth1\" } udp "
              "dport 8001 accept'\n");

    const CliRun fixed = Run(AsRoot(fix));
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    const CliRun again = Cli({"doctor", "--json"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("eth1"), std::string::npos) << "no longer refused: " << again.err;
    const json after = DoctorJson(again);
    EXPECT_EQ(InterfaceNamed(after, "eth1")["probed"], true) << again.out;
    EXPECT_TRUE(FindingWith(after, "Find could not use").first.empty()) << again.out;
}

// A unit cabled to eth1, a port with link and no address.
using CliDoctorPortTest = CliLanTest;

// A port with a cable but no address cannot send a find, so its unit stays unseen. The report has
// to separate that from an unplugged port, hence the check of the carrier, and the fix gives the
// port a link-local address, from which the unit is then heard.
TEST_F(CliDoctorPortTest, NamesThePortWithLinkAndNoAddress) {
    const CliRun run = Cli({"doctor", "--json"});
    EXPECT_EQ(run.status, 3) << "no unit answered: " << run.err;
    const json report = DoctorJson(run);
    const json eth1 = InterfaceNamed(report, "eth1");
    EXPECT_EQ(eth1["carrier"], true);
    EXPECT_EQ(eth1["not_probed_because"], "not probed: no IPv4 address");
    const auto [what, fix] = FindingWith(report, "eth1 has a link but no IPv4 address");
    EXPECT_FALSE(what.empty()) << run.out;
    EXPECT_EQ(fix, "sudo ip address add 169.254.77.1/16 dev eth1");

    const CliRun fixed = Run(AsRoot(fix));
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    const std::map<std::string, json> units = FindJson();
    ASSERT_TRUE(units.contains("CAB1ED 1"));
    EXPECT_EQ(units.at("CAB1ED 1")["via"]["interface"], "eth1");
}

// --- watch and commission: units that come and go while quernet-cli runs -------------------

/// quernet-cli started in the LAN and read line by line while it runs; killed at the bound.
class CliWatchTest : public CliLanTest {
  protected:
    // Long enough for the cases that wait for units to come and go, and an end for a program that
    // hangs: it is killed, its output ends and the reading functions return.
    static constexpr std::chrono::seconds BOUND{150};

    std::unique_ptr<RunningProgram> Start(std::vector<std::string> args) {
        if (!InPrivateNetworkNamespace()) {
            ADD_FAILURE() << "refusing to start quernet-cli outside a simulated LAN";
            // Callers have to check for null before they read from the program.
            return nullptr;
        }
        args.insert(args.begin(), QUERNET_CLI);
        return std::make_unique<RunningProgram>(args, RunLimits{BOUND, std::nullopt});
    }

    /// The JSON lines of `program` until one meets `wanted` (which is returned), each kept in
    /// `seen`; null when its output ends first.
    static json NextWhere(RunningProgram& program, std::vector<json>& seen,
                          const std::function<bool(const json&)>& wanted) {
        // Waits for the next line for as long as the program runs, and each line is read once: a
        // later call goes on behind the line returned here and does not find earlier ones. A line
        // that is not JSON makes the parse throw.
        while (const auto line = program.NextLine()) {
            seen.push_back(json::parse(*line));
            if (wanted(seen.back())) {
                return seen.back();
            }
        }
        return nullptr;
    }

    /// The record's lines after its header, as CSV records of texts.
    static std::vector<std::vector<std::string>> RecordLines(const std::string& path) {
        // The columns are then used by position: 0 the ID, 3 the IP given, 8 the time, 9 the
        // configuration before and 10 the result. The check of the header below holds them in
        // these places.
        std::vector<std::vector<std::string>> lines;
        const cli::CsvReading reading = cli::ReadCsv(ReadFile(path));
        EXPECT_FALSE(reading.errorAt) << reading.error;
        for (std::size_t i = 1; i < reading.records.size(); ++i) {
            std::vector<std::string> cells;
            for (const cli::CsvField& field : reading.records[i]) {
                cells.push_back(field.text);
            }
            lines.push_back(cells);
        }
        if (!reading.records.empty()) {
            std::string header;
            for (const cli::CsvField& field : reading.records[0]) {
                header += (header.empty() ? "" : ",") + field.text;
            }
            EXPECT_EQ(header, "id,name,dhcp,ip,netmask,gateway,idx,via,time,before,result");
        }
        return lines;
    }

    static bool IsEvent(const json& line, const std::string& event, const std::string& id) {
        // The first test keeps lines without an event, such as the summary at the end, away from
        // the comparisons after it.
        return line.contains("event") && line["event"] == event && line["id"] == id;
    }
};

using CliWatchEventsTest = CliWatchTest;

// Follows two units in a fixed order: both appear, one is changed by a command, the other leaves.
// Since lines are read once, each search starts behind the one before, so the order of the
// searches has to be the order of the events.
TEST_F(CliWatchEventsTest, AppearedChangedGoneThenEndsOnSigterm) {
    const auto watch = Start({"watch", "--json"});
    ASSERT_NE(watch, nullptr);
    std::vector<json> seen;
    const json stays = NextWhere(
        *watch, seen, [](const json& line) { return IsEvent(line, "appeared", "A7C001"); });
    ASSERT_FALSE(stays.is_null());
    EXPECT_EQ(stays["ip"], "10.0.0.61");
    EXPECT_EQ(stays["name"], "Stays");
    EXPECT_EQ(stays["via"], json::parse(R"({"interface":"eth0","address":"10.0.0.1"})"));
    EXPECT_EQ(stays["from"], "10.0.0.40");
    EXPECT_TRUE(stays["time"].get<std::string>().ends_with("Z"));
    ASSERT_FALSE(NextWhere(*watch, seen, [](const json& line) {
                     return IsEvent(line, "appeared", "A7C002");
                 }).is_null());

    // A second process makes the change while the watch runs, as a user in another terminal would.
    const CliRun set = Cli({"set", "A7C001", "--ip", "10.0.0.71", "--netmask", "255.255.255.0",
                            "--gateway", "10.0.0.254"});
    ASSERT_EQ(set.status, 0) << set.err;
    const json changed = NextWhere(
        *watch, seen, [](const json& line) { return IsEvent(line, "changed", "A7C001"); });
    ASSERT_FALSE(changed.is_null());
    // The list must hold the IP alone, so the netmask and gateway sent with it may not show up as
    // changes.
    EXPECT_EQ(changed["changes"],
              json::parse(R"([{"field":"ip","old":"10.0.0.61","new":"10.0.0.71"}])"));
    EXPECT_EQ(changed["ip"], "10.0.0.71");

    const json gone =
        NextWhere(*watch, seen, [](const json& line) { return IsEvent(line, "gone", "A7C002"); });
    ASSERT_FALSE(gone.is_null()) << "the unit that left";
    EXPECT_EQ(gone["ip"], "10.0.0.62");
    // Looks through all lines read so far and not just the last, because the restart could have
    // been reported before the other unit left.
    EXPECT_FALSE(std::any_of(seen.begin(), seen.end(), [](const json& line) {
        return IsEvent(line, "gone", "A7C001");
    })) << "its restart after the command is no leaving";

    ASSERT_TRUE(watch->Signal(SIGTERM));
    const ProgramRun ended = watch->Wait();
    EXPECT_EQ(ended.status, 0) << ended.err;
    // The summary is the last line, printed after the signal; its absence would mean that the
    // program was cut off and did not end by itself.
    const std::vector<json> rest = JsonLines(ended.out);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back()["summary"]["gone"], 1) << ended.out;
    EXPECT_GE(rest.back()["summary"]["changed"], 1);
    EXPECT_NE(ended.err.find("watch: "), std::string::npos) << ended.err;
}

/// The arguments of a commission of the units at the factory address into 10.0.0.100-199.
std::vector<std::string> CommissionArgs(const std::string& record) {
    return {"commission",    "--json",        "--where-ip",
            "192.168.1.100", "--range",       "10.0.0.100-10.0.0.199",
            "--netmask",     "255.255.255.0", "--gateway",
            "10.0.0.254",    "--record",      record};
}

std::uint32_t Address(const json& text) {
    return ParseFullAddress(text.get<std::string>()).value_or(0);
}

bool IsResult(const json& line) {
    return line.contains("result");
}

using CliCommissionTest = CliWatchTest;

// Two things run side by side: a thread that notes when the simulator logs each unit, and this
// thread, which reads the results of the program. The difference is the time from a unit's
// appearance to its verified line. Afterwards the printed results, the record and an audit must
// all agree.
TEST_F(CliCommissionTest, TwentyUnitsOneByOneEachVerifiedAndRecorded) {
    // When each unit appears, as its simulator logs it, seen from a thread that reads the log.
    std::mutex lock;
    // Written by the reader thread and read by the test, so both take the lock first.
    std::map<std::string, Clock::time_point> appeared;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const std::string path = std::getenv("NETLAB_LOG");
        std::size_t read = 0;
        while (!done) {
            const std::string text = ReadFile(path);
            // Cuts the text after its last line break, so that a line still being written waits
            // for the next round. Without any line break rfind gives npos, and adding 1 makes that
            // 0: nothing is read yet.
            const std::size_t end = text.rfind('\n') + 1;
            for (const json& entry : JsonLines(text.substr(read, end - read))) {
                if (entry["event"] == "appeared") {
                    const std::lock_guard hold(lock);
                    appeared.emplace(entry["unit"], Clock::now());
                }
            }
            read = std::max(read, end);
            // Bounds the error of a noted time to roughly this pause and the time of reading the
            // log.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const std::string record = (dir / "line3.csv").string();
    const auto commission = Start(CommissionArgs(record));
    ASSERT_NE(commission, nullptr);
    std::vector<json> results;
    std::vector<std::chrono::milliseconds> took;
    while (results.size() < 20) {
        // The list of lines seen is the list of results here, so the count and the checks below
        // expect the program to print nothing but results up to this point.
        const json result = NextWhere(*commission, results, IsResult);
        if (result.is_null()) {
            // Leaves the loop and not the test, since the reader thread must be stopped and joined
            // first; the size is asserted after that.
            break;
        }
        const std::lock_guard hold(lock);
        const auto at = appeared.find(result["unit"]["id"]);
        if (at != appeared.end()) {
            took.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - at->second));
        }
    }
    // Has to be set before the join, or the thread would never leave its loop.
    done = true;
    reader.join();
    ASSERT_TRUE(commission->Signal(SIGINT));
    const ProgramRun ended = commission->Wait();
    EXPECT_EQ(ended.status, 0) << ended.err;
    ASSERT_EQ(results.size(), 20U) << ended.err;

    std::set<std::uint32_t> given;
    std::uint32_t last = 0;
    for (const json& result : results) {
        EXPECT_EQ(result["result"], "verified") << result.dump();
        const std::uint32_t address = Address(result["given"]["ip"]);
        // Strictly rising addresses show that the range is handed out from its start upwards and
        // that no address comes twice.
        EXPECT_GT(address, last) << "in range order: " << result.dump();
        EXPECT_LE(address, Address("10.0.0.199"));
        last = address;
        given.insert(address);
    }
    EXPECT_EQ(given.size(), 20U) << "distinct";
    EXPECT_GE(*given.begin(), Address("10.0.0.100"));

    const auto lines = RecordLines(record);
    ASSERT_EQ(lines.size(), 20U);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Rows are compared with the printed results one by one, so the record must be in the same
        // order as the output.
        EXPECT_EQ(lines[i][0], results[i]["unit"]["id"]);
        EXPECT_EQ(lines[i][3], results[i]["given"]["ip"]);
        EXPECT_EQ(lines[i][8], results[i]["time"]);
        EXPECT_EQ(lines[i][9], "dhcp 0, ip 192.168.1.100, netmask 255.255.255.0, gateway 0.0.0.0");
        EXPECT_EQ(lines[i][10], "verified");
    }
    // The record is a plan: audit finds every unit as it says.
    const CliRun audit = Cli({"audit", record});
    EXPECT_EQ(audit.status, 0) << audit.out << audit.err;

    ASSERT_EQ(took.size(), 20U) << "every appearance seen in the log";
    std::sort(took.begin(), took.end());
    // The times are sorted, so index 9 is the tenth of twenty, the lower of the two middle values.
    std::cout << "appearance to verified line, 20 units: median " << took[9].count()
              << " ms, worst " << took.back().count() << " ms\n";
}

using CliCommissionRestartTest = CliWatchTest;

// Kills a commission halfway and starts it again with the same record. The second run has to learn
// from the record which units are done and which addresses are given, and must not touch either.
TEST_F(CliCommissionRestartTest, KilledAndStartedAgainGoesOnWhereItStopped) {
    const std::string record = (dir / "line3.csv").string();
    std::vector<json> first;
    {
        const auto commission = Start(CommissionArgs(record));
        ASSERT_NE(commission, nullptr);
        while (std::count_if(first.begin(), first.end(), IsResult) < 10) {
            ASSERT_FALSE(NextWhere(*commission, first, IsResult).is_null());
        }
        // SIGKILL leaves the program no chance to write anything more, so whatever it had printed
        // must already be in the record.
        ASSERT_TRUE(commission->Signal(SIGKILL));
        // A program ended by a signal is reported as 128 plus its number, here 128 + 9 = 137.
        EXPECT_EQ(commission->Wait().status, 128 + SIGKILL);
    }
    const auto recorded = RecordLines(record);
    // May be more than ten, as the program could have recorded further units between the last line
    // read and its end. The rest of the test therefore counts from the record and not from the
    // lines read.
    ASSERT_GE(recorded.size(), 10U) << "every line printed is in the record";
    std::set<std::string> firstIds;
    std::set<std::string> firstAddresses;
    for (const auto& line : recorded) {
        EXPECT_EQ(line[10], "verified");
        firstIds.insert(line[0]);
        firstAddresses.insert(line[3]);
    }

    // Set after the first run has ended, so the events below are those of the second alone.
    MarkLog();
    const auto again = Start(CommissionArgs(record));
    ASSERT_NE(again, nullptr);
    std::vector<json> second;
    // The lines read now and those of the first run must make up twenty units together.
    while (std::count_if(second.begin(), second.end(), IsResult) + recorded.size() < 20) {
        ASSERT_FALSE(NextWhere(*again, second, IsResult).is_null());
    }
    ASSERT_TRUE(again->Signal(SIGTERM));
    EXPECT_EQ(again->Wait().status, 0);
    for (const json& result : second) {
        if (IsResult(result)) {
            EXPECT_EQ(result["result"], "verified") << result.dump();
            EXPECT_FALSE(firstIds.contains(result["unit"]["id"])) << result.dump();
            EXPECT_FALSE(firstAddresses.contains(result["given"]["ip"])) << result.dump();
        }
    }
    // Not a datagram of the second run named a unit of the first.
    for (const json& command : Events("command")) {
        const std::string bytes = Bytes(command["bytes"]);
        for (const std::string& id : firstIds) {
            EXPECT_EQ(bytes.find(id), std::string::npos) << bytes;
        }
    }
    for (const json& applied : Events("applied")) {
        EXPECT_FALSE(firstIds.contains(applied["unit"])) << applied.dump();
    }
    // Twenty rows in all: the second run added to the file and did not start it anew or write a
    // unit twice.
    EXPECT_EQ(RecordLines(record).size(), 20U);
}

using CliCommissionTogetherTest = CliWatchTest;

// Eleven units wait at the factory address together, and the first of them ignores commands. It
// must use up its attempts, be reported and recorded as failed, and not keep the others from being
// verified.
TEST_F(CliCommissionTogetherTest, UnitsOfOneRunEachGetTheirOwnAddressAndADeafOneIsRecordedFailed) {
    const std::string record = (dir / "line3.csv").string();
    const auto commission = Start(CommissionArgs(record));
    ASSERT_NE(commission, nullptr);
    std::vector<json> seen;
    std::vector<json> results;
    // Other lines may come between the results, so they are collected in a list of their own and
    // counted there.
    while (results.size() < 11) {
        const json result = NextWhere(*commission, seen, IsResult);
        ASSERT_FALSE(result.is_null());
        results.push_back(result);
    }
    ASSERT_TRUE(commission->Signal(SIGINT));
    const ProgramRun ended = commission->Wait();
    // One failed unit decides the status of the whole run, although the ten others were verified.
    EXPECT_EQ(ended.status, 7) << "a unit reports other: " << ended.err;

    EXPECT_EQ(results[0]["unit"]["id"], "B00000");
    EXPECT_EQ(results[0]["result"], "reports other");
    EXPECT_EQ(results[0]["attempts"], 5);
    std::set<std::string> given{results[0]["given"]["ip"]};
    for (std::size_t i = 1; i < results.size(); ++i) {
        char id[24];
        // The index is the number in the ID: 1 gives B00001 and 10 gives B00010, so entry i
        // belongs to the unit with that number.
        std::snprintf(id, sizeof id, "B%05zu", i);
        EXPECT_EQ(results[i]["unit"]["id"], id) << "in the order of their IDs";
        EXPECT_EQ(results[i]["result"], "verified") << results[i].dump();
        EXPECT_GT(Address(results[i]["given"]["ip"]), Address(results[i - 1]["given"]["ip"]));
        given.insert(results[i]["given"]["ip"]);
    }
    // The address tried with the failed unit counts as given too and may not go to another one.
    EXPECT_EQ(given.size(), 11U) << "each its own";
    const auto lines = RecordLines(record);
    ASSERT_EQ(lines.size(), 11U);
    EXPECT_EQ(lines[0][10], "reports other");
}

// --- reach: the typical LAN with web pages, a host whose page is not on port 80, and a host on
// the link that holds 192.168.7.254 --------------------------------------------------------------

using CliReachTest = CliLanTest;

/// The line of `text` that holds `part`, from `part` on; empty when none does.
std::string FromPart(const std::string& text, const std::string& part) {
    for (const std::string& line : Lines(text)) {
        // Starts at the match, so indentation or words before a command are left out and the rest
        // can be run as it is.
        if (const std::size_t at = line.find(part); at != std::string::npos) {
            return line.substr(at);
        }
    }
    return {};
}

TEST_F(CliReachTest, UnitsInTheComputersSubnetAreDirectAndTheForeignOneNone) {
    const std::map<std::string, json> units = FindJson();
    for (const char* id : {"0A1B2C 1", "3C4D5E 1", "5E6F70 1", "0E0E0E 1"}) {
        EXPECT_EQ(units.at(id)["reach"], "direct") << id;
    }
    EXPECT_EQ(units.at("00A0B0 1")["reach"], "none");
    // The same unit is direct on its first interface and none on its second, so reach belongs to
    // an address and not to a unit.
    EXPECT_EQ(units.at("0A1B2C 2")["reach"], "none") << "10.0.1.0/24 is no subnet of this computer";

    const CliRun table = Cli({"find"});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    const std::size_t column = lines.at(0).find("REACH");
    ASSERT_NE(column, std::string::npos) << lines[0];
    EXPECT_EQ(lines.at(1).substr(0, 6), "00A0B0");
    // The column is found through the header; six characters cover "direct", the longest value, so
    // "none" is filled up with two blanks.
    EXPECT_EQ(lines[1].substr(column, 6), "none  ") << lines[1];
}

// Takes the user's way: open refuses with status 10 and prints two commands, the first is run, and
// open then prints the link to the page. The page is fetched as well, to show that the unit is
// really reached. The second command serves to leave the computer as it was.
TEST_F(CliReachTest, OpenGivesTheCommandThatReachesAForeignUnitAndThenItsPage) {
    const std::map<std::string, json> units = FindJson();
    const CliRun before = Cli({"open", "00A0B0", "--print"});
    EXPECT_EQ(before.status, 10) << before.err;
    EXPECT_EQ(before.out, "");
    const std::string add = FromPart(before.err, "sudo ip address add ");
    const std::string del = FromPart(before.err, "sudo ip address del ");
    ASSERT_TRUE(add.ends_with("/24 dev eth0")) << before.err;
    ASSERT_FALSE(del.empty()) << before.err;
    // "sudo ip address add " is 20 characters long, so this is the address between it and the
    // slash of the prefix length.
    const std::string address = add.substr(20, add.find('/') - 20);
    EXPECT_TRUE(address.starts_with("192.168.7.")) << add;
    EXPECT_NE(address, "192.168.7.254") << "a host on the link answers for it";
    for (const auto& [key, unit] : units) {
        // The suggested address must be free: neither a unit's own nor a gateway that a unit
        // reports, though that gateway lies in the same subnet.
        EXPECT_NE(unit["ip"], address) << key;
        EXPECT_NE(unit["gateway"], address) << key;
    }

    // Set up before the address is added, with the removal command that open itself printed, so
    // that command is tried too.
    const PutBack removed{[&] { Run(AsRoot(del)); }};
    const CliRun added = Run(AsRoot(add));
    ASSERT_EQ(added.status, 0) << added.err;
    const CliRun after = Cli({"open", "00A0B0", "--print"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, "http://192.168.7.20/\n");
    const auto page = HttpGet(ParseUnitAddress("192.168.7.20").value(), UNIT_WEB_PORT,
                              std::chrono::seconds(10), std::size_t{65536});
    ASSERT_TRUE(page) << std::strerror(page.Error());
    EXPECT_NE(page.Value().find("00A0B0"), std::string::npos) << page.Value();
}

// The host is in reach but its port 80 is closed, which is another failure than a missing route
// and has status 11. With the right port the same unit opens, and the port then has to appear in
// the link.
TEST_F(CliReachTest, OpenOfAUnitWhosePortNothingListensOnIsNoAnswer) {
    const CliRun refused = Cli({"open", "0E0E0E", "--print"});
    EXPECT_EQ(refused.status, 11) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("TCP port 80 was not accepted"), std::string::npos) << refused.err;
    const CliRun other = Cli({"open", "0E0E0E", "--print", "--port", "8081"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.out, "http://10.0.0.40:8081/\n");
}

TEST_F(CliReachTest, SetIntoAForeignSubnetEndsWithTheReachNote) {
    // Moves the unit back to its old address for the other cases. The way back works although the
    // unit cannot be reached at its new address, since commands are broadcast on the link.
    const PutBack home{[this] {
        Cli({"set", "0F0F0F", "--ip", "10.0.0.41", "--netmask", "255.255.255.0", "--gateway",
             "10.0.0.254"});
    }};
    const CliRun run = Cli({"set", "0F0F0F", "--ip", "192.168.9.50", "--netmask", "255.255.255.0"});
    // Still a success: the unit took the address and its answer verified it. That it cannot be
    // opened from here is a note on standard error.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("0F0F0F: verified")) << run.out;
    EXPECT_NE(run.err.find("quernet-cli: set: 0F0F0F at its new address 192.168.9.50 cannot be "
                           "reached: this computer has no route to 192.168.9.50"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\n  sudo ip address add 192.168.9.254/24 dev eth0\n"),
              std::string::npos)
        << run.err;
}

// The advice must not depend on the command that gives it: doctor has to suggest the same kind of
// address as open does. The way to remove it follows as a shell comment, so pasting the whole fix
// adds the address and does not take it away at once.
TEST_F(CliReachTest, DoctorFindsTheUnitItCannotReachWithTheSameFix) {
    const CliRun run = Cli({"doctor", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto [what, fix] = FindingWith(DoctorJson(run), "unit 00A0B0 at 192.168.7.20");
    EXPECT_NE(what.find("cannot be reached"), std::string::npos) << run.out;
    EXPECT_TRUE(fix.starts_with("sudo ip address add 192.168.7.")) << fix;
    EXPECT_NE(fix.find("\n# to take it away again: sudo ip address del 192.168.7."),
              std::string::npos)
        << fix;
}

}  // namespace
}  // namespace quernet::test
