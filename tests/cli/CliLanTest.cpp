// quernet-cli on a simulated LAN: find, set and apply against the units netlab runs, checked by
// their output, their exit status and the datagrams the units logged. Every case runs under
// tools/netlab/netlab (see CMakeLists.txt); anywhere else it is skipped, and the program is never
// started outside a network namespace made for it.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LanLog.h"
#include "NetnsGuard.h"
#include "RunProgram.h"
#include "TestFiles.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> objects;
    for (const std::string& line : Lines(text)) {
        objects.push_back(json::parse(line));  // throws unless each line is one JSON value
    }
    return objects;
}

/// A string of the unitsim log back as the bytes it stands for, one character per byte.
std::string Bytes(const std::string& utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        bytes += lead < 0x80 ? static_cast<char>(lead)
                             : static_cast<char>(((lead & 0x1F) << 6) |
                                                 (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
    return bytes;
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    std::chrono::milliseconds took{};
};

class CliLanTest : public testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("NETLAB_LOG") == nullptr || !InPrivateNetworkNamespace()) {
            GTEST_SKIP() << "runs quernet-cli on a simulated LAN only: start it under "
                            "tools/netlab/netlab";
        }
        // In a user namespace every unit answers on loopback: the LANs here need hosts and
        // computer interfaces of their own.
        if (!RootLan()) {
            GTEST_SKIP() << "needs a LAN of ip netns namespaces (netlab as root)";
        }
        dir = fs::temp_directory_path() /
              ("cli_lan_test." + std::to_string(getpid()) + '.' + std::to_string(++runs_));
        fs::create_directories(dir);
    }

    void TearDown() override {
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
        if (!InPrivateNetworkNamespace()) {
            ADD_FAILURE() << "refusing to start " << args.front() << " outside a simulated LAN";
            return run;
        }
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
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    /// The events of the units' log from now on are those that Events() returns.
    void MarkLog() { logMark = ReadFile(std::getenv("NETLAB_LOG")).size(); }

    /// The units' log entries of kind `event` since MarkLog().
    std::vector<json> Events(const std::string& event) const {
        std::vector<json> events;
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
            units[unit["id"].get<std::string>() + ' ' + unit["idx"].get<std::string>()] = unit;
        }
        return units;
    }

    fs::path dir;
    std::size_t logMark = 0;
    static inline int runs_ = 0;
};

// --- finds in a row on a computer with as many addresses as a find probes --------------------

using CliManyAddressesTest = CliLanTest;

TEST_F(CliManyAddressesTest, EveryFindInARowHearsEveryUnit) {
    // Each unit answers every address; one find right after another, as a verification does.
    for (int find = 1; find <= 3; ++find) {
        EXPECT_EQ(FindJson().size(), 5U) << "find " << find;
    }
}

// --- find: the typical LAN on eth0 (segment 1) with a late unit, two named units on eth1 ------

using CliFindTest = CliLanTest;

TEST_F(CliFindTest, JsonListsEveryUnitInterfaceWithItsOrigin) {
    const std::map<std::string, json> units = FindJson();
    ASSERT_EQ(units.size(), 8U);
    EXPECT_EQ(units.at("0A1B2C 2"), json::parse(R"({"id":"0A1B2C","dhcp":false,
        "ip":"10.0.1.10","netmask":"255.255.255.0","gateway":"0.0.0.0","name":"Lab bench",
        "idx":"2","via":{"interface":"eth0","address":"10.0.0.1"},"from":"10.0.0.10"})"));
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
    ASSERT_EQ(lines.size(), 9U) << table.out;
    EXPECT_TRUE(lines[0].starts_with("ID ")) << lines[0];
    EXPECT_NE(lines[0].find("VIA"), std::string::npos);
    // The window's order: by unit key, a unit's second interface before its first.
    std::vector<std::string> order;
    for (std::size_t i = 1; i < lines.size(); ++i) {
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
    EXPECT_EQ(rows[0], "id,dhcp,ip,netmask,gateway,idx");
    EXPECT_EQ(rows[2], "0A1B2C,0,10.0.1.10,255.255.255.0,0.0.0.0,2");
    EXPECT_EQ(rows[5], "3C4D5E,1,10.0.0.57,255.255.255.0,10.0.0.254,1");
}

TEST_F(CliFindTest, InterfaceLeavesTheOtherSegmentOut) {
    const std::map<std::string, json> eth1 = FindJson({"--interface", "eth1"});
    EXPECT_EQ(eth1.size(), 2U);
    EXPECT_TRUE(eth1.contains("AB0001 1") && eth1.contains("AB0002 1"));
    const std::map<std::string, json> eth0 = FindJson({"--interface", "eth0"});
    EXPECT_EQ(eth0.size(), 6U);
    EXPECT_FALSE(eth0.contains("AB0001 1"));
}

TEST_F(CliFindTest, ExpectEndsTheRunBeforeALateUnitAnswers) {
    // Five unit interfaces of segment 1 answer at once; the sixth only after 1.5 s.
    const std::map<std::string, json> early = FindJson({"--interface", "eth0", "--expect", "5"});
    EXPECT_EQ(early.size(), 5U);
    EXPECT_FALSE(early.contains("1A7E00 1"));
}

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

class CliSetVerifiedTest : public CliLanTest, public testing::WithParamInterface<SetCase> {};

TEST_P(CliSetVerifiedTest, SendsTheWindowsBytesOnEachInterfaceAndVerifies) {
    MarkLog();
    const CliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("verified"), std::string::npos) << run.out;
    // Every unit host heard the command once from each of the computer's interfaces.
    const std::map<std::string, std::vector<std::string>> commands = CommandsByHost();
    EXPECT_EQ(commands.size(), 6U);
    std::vector<std::string> expected;
    for (const std::string& address : ComputerAddresses()) {
        expected.push_back(address + ' ' + GetParam().command);
    }
    for (const auto& [host, received] : commands) {
        EXPECT_EQ(received, expected) << host;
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

TEST_F(CliSetTest, UnitThatIgnoresTheCommandIsNotVerified) {
    MarkLog();
    const CliRun run = Cli({"set", "DEAF01", "--ip", "10.0.0.41", "--netmask", "255.255.255.0",
                            "--verify-timeout", "2"});
    EXPECT_EQ(run.status, 7) << run.out << run.err;
    EXPECT_NE(run.out.find("not verified"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("10.0.0.40"), std::string::npos) << "what it reports: " << run.out;
    EXPECT_FALSE(NoCommandReceived());
    EXPECT_TRUE(Events("applied").empty());
}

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

// --- apply -----------------------------------------------------------------------------------

using CliApplyTest = CliLanTest;

TEST_F(CliApplyTest, TwoHundredUnitsReaddressedFromOnePlan) {
    // unitsim --count 200: IDs 100000 to 1000C7 at 10.200.0.1 to 10.200.0.200, /16.
    std::string plan = "id,dhcp,ip,netmask,gateway\n";
    for (int i = 0; i < 200; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%06X,0,10.201.%d.%d,255.255.0.0,10.201.255.254\n",
                      0x100000 + i, i / 100, i % 100 + 1);
        plan += line;
    }
    MarkLog();
    const CliRun run = Cli({"apply", "--json", File("plan.csv", plan)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<json> results = JsonLines(run.out);
    ASSERT_EQ(results.size(), 200U);
    for (const json& result : results) {
        EXPECT_EQ(result["result"], "verified") << result.dump();
    }
    EXPECT_EQ(Events("applied").size(), 200U);
    std::cout << "apply: 200 units re-addressed and verified in " << run.took.count() << " ms\n";
    RecordProperty("apply_200_ms", std::to_string(run.took.count()));
}

TEST_F(CliApplyTest, ErrorInLineSevenSendsNothing) {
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

TEST_F(CliApplyTest, DryRunSendsNothing) {
    const std::string plan =
        "id,dhcp,ip,netmask,gateway,idx\n"
        "5E6F70,0,10.0.0.112,255.255.255.0,10.0.0.254,1\n"
        "0A1B2C,0,10.0.1.110,255.255.255.0,,2\n";
    MarkLog();
    const CliRun run = Cli({"apply", "--dry-run", File("plan.csv", plan)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("5E6F70 5 0 10.00.00.112 255.255.255.00 10.00.00.254"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("0A1B2C 6 10.00.01.110 255.255.255.00 " + std::string(TRAILER_TOKEN)),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(NoCommandReceived());
}

TEST_F(CliApplyTest, RoundTripFindEditApply) {
    const CliRun found = Cli({"find", "--csv"});
    ASSERT_EQ(found.status, 0) << found.err;
    // Every fixed address moves to host part 100 + its old one; DHCP lines stay as they are.
    std::string plan;
    for (const std::string& line : Lines(found.out)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        if (fields.at(1) == "0") {
            const std::size_t host = fields[2].rfind('.') + 1;
            fields[2] =
                fields[2].substr(0, host) + std::to_string(100 + std::stoi(fields[2].substr(host)));
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            plan += (i > 0 ? "," : "") + fields[i];
        }
        plan += '\n';
    }
    MarkLog();
    const CliRun run = Cli({"apply", "--json", File("plan.csv", plan)});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<json> results = JsonLines(run.out);
    ASSERT_EQ(results.size(), Lines(found.out).size() - 1);
    for (const json& result : results) {
        EXPECT_EQ(result["result"], "verified") << result.dump();
    }
    const std::map<std::string, json> units = FindJson();
    EXPECT_EQ(units.at("5E6F70 1")["ip"], "10.0.0.112");
    EXPECT_EQ(units.at("0A1B2C 2")["ip"], "10.0.1.110");
    EXPECT_EQ(units.at("3C4D5E 1")["dhcp"], true);
}

// --- doctor ----------------------------------------------------------------------------------

/// doctor's report as one JSON object.
json DoctorJson(const CliRun& run) {
    return json::parse(run.out);  // throws unless the output is one JSON value
}

/// The finding of `report` that holds `part`, with its fix; empty when there is none.
std::pair<std::string, std::string> FindingWith(const json& report, const std::string& part) {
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
    return json();
}

/// Puts back what a case changed of its LAN, whichever way the case ends.
struct PutBack {
    explicit PutBack(std::function<void()> putBack) : action(std::move(putBack)) {}
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;
    ~PutBack() { action(); }

    std::function<void()> action;
};

/// A printed fix as the test, already root, runs it: as a person pastes it into a shell.
std::vector<std::string> AsRoot(const std::string& fix) {
    EXPECT_NE(fix.find("sudo "), std::string::npos) << fix;
    return {"sh", "-ec", "sudo() { \"$@\"; }\n" + fix};
}

// Strict reverse-path filtering on eth0 of the typical LAN: the unit 00A0B0 (host 4) is in a
// foreign subnet.
using CliDoctorRpFilterTest = CliLanTest;

TEST_F(CliDoctorRpFilterTest, NamesTheFilterOnTheInterfaceAndWhatItHides) {
    const CliRun run = Cli({"doctor", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = DoctorJson(run);
    EXPECT_EQ(report["answered"], 4) << "every unit interface but the one in a foreign subnet";
    EXPECT_EQ(InterfaceNamed(report, "eth0")["rp_filter"]["effective"], 1);
    const auto [what, fix] = FindingWith(report, "Strict reverse-path filtering");
    EXPECT_NE(what.find("on eth0:"), std::string::npos) << run.out;
    EXPECT_NE(what.find("units in a foreign subnet"), std::string::npos) << what;
    EXPECT_EQ(fix, "echo 0 | sudo tee /proc/sys/net/ipv4/conf/eth0/rp_filter >/dev/null");

    // The other case of this LAN needs the filter: it is put back whatever happens here.
    const PutBack strictAgain{[this] {
        Run({"sh", "-c", "echo 1 >/proc/sys/net/ipv4/conf/eth0/rp_filter"});
    }};
    const CliRun fixed = Run(AsRoot(fix));
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_TRUE(FindJson().contains("00A0B0 1")) << "the unit in the foreign subnet";
}

TEST_F(CliDoctorRpFilterTest, RepliesSentDespiteTheFilterAreCounted) {
    // The unit's host learns this computer's hardware address without asking, so the refused
    // ARP request no longer keeps its reply from being sent.
    std::string mac = ReadFile("/sys/class/net/eth0/address");
    mac.erase(mac.find_last_not_of('\n') + 1);
    const char* prefix = std::getenv("NETLAB_PREFIX");
    ASSERT_NE(prefix, nullptr);
    const std::string host = std::string(prefix) + "-h4";
    const CliRun neighbour = Run({"ip", "-n", host, "neigh", "replace", "10.0.0.1", "lladdr", mac,
                                  "dev", "eth0", "nud", "permanent"});
    ASSERT_EQ(neighbour.status, 0) << neighbour.err;
    const PutBack forgotten{[&] {
        Run({"ip", "-n", host, "neigh", "del", "10.0.0.1", "dev", "eth0"});
    }};

    const CliRun run = Cli({"doctor", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = DoctorJson(run);
    ASSERT_TRUE(report["rp_filter_drops"].is_number()) << run.out;
    EXPECT_GE(report["rp_filter_drops"].get<int>(), 1);
    const auto [what, fix] = FindingWith(report, "Strict reverse-path filtering");
    EXPECT_NE(what.find("dropped by reverse-path filtering on this computer"), std::string::npos)
        << what;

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
    EXPECT_EQ(FindJson().size(), 5U) << "every unit interface of the typical LAN";
}

// A kill switch: an output rule drops what is sent on eth1, the second interface to segment 1.
using CliDoctorKillSwitchTest = CliLanTest;

TEST_F(CliDoctorKillSwitchTest, NamesTheOutputRuleAndItsFixLetsTheProbesOut) {
    const CliRun run = Cli({"doctor", "--json"});
    EXPECT_EQ(run.status, 0) << "the units answer on eth0: " << run.err;
    const json report = DoctorJson(run);
    const auto [what, fix] = FindingWith(report, "Find could not use eth1");
    EXPECT_NE(what.find("nft chain inet netlab_drop_output_0 output, oifname \"eth1\" drop"),
              std::string::npos)
        << run.out;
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

}  // namespace
}  // namespace quernet::test
