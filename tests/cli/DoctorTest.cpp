// doctor's parts on fixtures: the kernel's files, firewall rule sets as nft and iptables write
// them, the findings made of a report, and the subcommand on the fake sockets with a scripted
// computer.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DoctorOutput.h"
#include "DoctorReport.h"
#include "FakeSockets.h"
#include "Firewall.h"
#include "Host.h"
#include "JsonLines.h"
#include "ProcReaders.h"
#include "Subcommands.h"
#include "TestFiles.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

namespace fs = std::filesystem;
using cli::BlockingRule;
using cli::Finding;
using nlohmann::json;

const fs::path DATA = QUERNET_CLI_TEST_DATA;
const fs::path ROOT = DATA / "root";  // rp_filter: all 1, lo 0, eth0 0, eth1 2; 7 drops

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// --- the kernel's files ----------------------------------------------------------------------

TEST(ProcReadersTest, ReversePathFilterIsTheLargerOfAllAndTheInterfacesOwn) {
    struct Row {
        const char* name;
        const char* interface;
        std::optional<int> effective;
    };
    const Row rows[] = {
        {"all stricter than the interface", "eth0", 1},
        {"the interface looser than all, and larger", "eth1", 2},
        {"an interface without a folder", "eth9", std::nullopt},
        {"a name that would leave the folder", "../conf/all", std::nullopt},
        {"the folder itself", ".", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto rp = cli::ReadRpFilter(ROOT, row.interface);
        EXPECT_EQ(rp ? std::optional(rp->Effective()) : std::nullopt, row.effective) << row.name;
    }
    EXPECT_EQ(cli::ReadRpFilter(ROOT, "eth1")->all, 1);
    EXPECT_EQ(cli::ReadRpFilter(ROOT, "eth1")->own, 2);
}

TEST(ProcReadersTest, ReversePathDropsAreReadFromTheirColumnOrNotAtAll) {
    EXPECT_EQ(cli::ReadReversePathDrops(ROOT), 7U);
    EXPECT_EQ(cli::ReadReversePathDrops(DATA / "nowhere"), std::nullopt);

    const fs::path other =
        fs::path(testing::TempDir()) / ("doctor-test." + std::to_string(getpid()));
    fs::create_directories(other / "proc/net");
    std::ofstream(other / "proc/net/netstat")
        << "TcpExt: SyncookiesSent ArpFilter\nTcpExt: 0 0\nIpExt: InNoRoutes\nIpExt: 3\n";
    EXPECT_EQ(cli::ReadReversePathDrops(other), std::nullopt) << "no such counter";
    std::ofstream(other / "proc/net/netstat")
        << "TcpExt: ArpFilter IPReversePathFilter\nTcpExt: 0 x12\n";
    EXPECT_EQ(cli::ReadReversePathDrops(other), std::nullopt) << "not a number";
    fs::remove_all(other);
}

// --- firewall rule sets ----------------------------------------------------------------------

struct FirewallRow {
    const char* name;
    const char* file;
    std::vector<std::string> interfaces;
    std::vector<BlockingRule> blocking;
    std::string fix;
};

TEST(FirewallTest, RulesThatDropNewUdpFromTheUnitPortAreNamedWithTheirFix) {
    const FirewallRow rows[] = {
        {"default deny: established and related do not cover a reply to a broadcast",
         "default-deny.json",
         {"lo", "eth0"},
         {{"inet filter input", "policy drop", {"eth0"}}},
         "sudo nft 'insert rule inet filter input iifname { \"eth0\" } udp sport 8001 accept'\n"},
        {"a rule for the units' port lets them in",
         "replies-allowed.json",
         {"lo", "eth0", "eth1"},
         {},
         ""},
        {"a drop in a chain jumped to, for one interface only",
         "jump-drop.json",
         {"eth0", "eth1"},
         {{"ip guard lan", "udp sport 1-9999 counter drop # handle 5", {"eth1"}}},
         "sudo nft 'insert rule ip guard input iifname { \"eth1\" } udp sport 8001 accept'\n"},
    };
    for (const FirewallRow& row : rows) {
        const cli::FirewallVerdict verdict =
            cli::CheckNftRuleset(json::parse(ReadFile(DATA / row.file)), row.interfaces);
        ASSERT_EQ(verdict.blocking.size(), row.blocking.size()) << row.name;
        for (std::size_t i = 0; i < row.blocking.size(); ++i) {
            EXPECT_EQ(verdict.blocking[i].chain, row.blocking[i].chain) << row.name;
            EXPECT_EQ(verdict.blocking[i].rule, row.blocking[i].rule) << row.name;
            EXPECT_EQ(verdict.blocking[i].interfaces, row.blocking[i].interfaces) << row.name;
        }
        EXPECT_EQ(verdict.fix, row.fix) << row.name;
    }
}

TEST(FirewallTest, IptablesPolicyDropIsNamedWhereNoRuleAcceptsTheReplies) {
    const std::vector<std::string> interfaces{"lo", "eth0", "eth1"};
    const cli::FirewallVerdict verdict =
        cli::CheckIptablesRules(ReadFile(DATA / "iptables-default-deny.txt"), interfaces);
    ASSERT_EQ(verdict.blocking.size(), 1U);
    EXPECT_EQ(verdict.blocking[0].rule, "-P INPUT DROP");
    EXPECT_EQ(verdict.blocking[0].interfaces, std::vector<std::string>{"eth0"})
        << "eth1 jumps to a chain that accepts port 8001";
    EXPECT_EQ(verdict.fix, "sudo iptables -I INPUT -i eth0 -p udp --sport 8001 -j ACCEPT\n");
}

// --- findings --------------------------------------------------------------------------------

InterfaceState Up(bool carrier = true) {
    return InterfaceState{true, carrier, true, false, false};
}

cli::InterfaceReport Probed(const std::string& name, Ipv4Address address, cli::RpFilter rp) {
    return {name, Up(), {{address, 24, true, std::nullopt}}, rp, std::nullopt, 0};
}

std::string All(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& finding : findings) {
        text += finding.what + "\n  fix: " + finding.fix + '\n';
    }
    return text;
}

cli::DoctorReport LookedReport() {
    cli::DoctorReport report;
    report.find = FindResult::UnitsFound;
    report.firewall.look = cli::FirewallLook::Looked;
    report.firewall.tool = "nft";
    report.rpDropsBefore = 10;
    report.rpDropsAfter = 10;
    return report;
}

TEST(DoctorFindingsTest, StrictFilteringIsNamedWhetherOrNotTheCounterMoved) {
    cli::DoctorReport report = LookedReport();
    report.interfaces = {Probed("eth0", Ipv4(10, 0, 0, 1), {0, 1}),
                         Probed("eth1", Ipv4(10, 0, 9, 1), {0, 0})};
    std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 1U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what, "Strict reverse-path filtering (rp_filter 1) on eth0:"))
        << findings[0].what;
    EXPECT_TRUE(Has(findings[0].what, "foreign subnet"));
    EXPECT_TRUE(Has(findings[0].what, "0 replies were dropped")) << "a unit refused ARP sends none";
    EXPECT_EQ(findings[0].fix, "sudo sysctl -w net.ipv4.conf.eth0.rp_filter=0");

    report.rpDropsAfter = 13;
    findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_TRUE(
        Has(findings[0].what, "3 replies were dropped by reverse-path filtering on this computer"));
}

TEST(DoctorFindingsTest, StrictnessForAllIsLoweredWithoutLooseningTheOtherInterfaces) {
    cli::DoctorReport report = LookedReport();
    // Refused by an output rule: strict too, but no unit can answer there anyway.
    cli::InterfaceReport wlan = Probed("wlan0", Ipv4(192, 168, 1, 5), {1, 0});
    wlan.refused = RefusedInterface{{"wlan0", Ipv4(192, 168, 1, 5)}, RefusedAt::Send, EPERM};
    report.interfaces = {Probed("eth0.100", Ipv4(10, 0, 0, 1), {1, 0}), wlan};
    const std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 2U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what, "Find could not use wlan0")) << findings[0].what;
    EXPECT_TRUE(Has(findings[0].what, "kill switch"));
    EXPECT_EQ(findings[1].fix,
              "sudo sysctl -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.wlan0.rp_filter=1 "
              "net.ipv4.conf.eth0/100.rp_filter=0")
        << "a VLAN's dot is a slash in a sysctl key";
}

TEST(DoctorFindingsTest, PortsAndFirewallAreNamedWithTheirFixes) {
    cli::DoctorReport report = LookedReport();
    report.find = FindResult::NoUnits;
    report.interfaces = {
        {"lo", InterfaceState{true, true, false, false, true}, {}, cli::RpFilter{}, {}, 0},
        Probed("eth0", Ipv4(10, 0, 0, 1), {0, 0}),
        {"eth1", Up(), {}, cli::RpFilter{}, {}, 0},
        {"eth2", Up(false), {}, cli::RpFilter{}, {}, 0},
        {"eth3", InterfaceState{}, {}, cli::RpFilter{}, {}, 0},
    };
    report.firewall.verdict.blocking = {{"inet filter input", "policy drop", {"eth0"}}};
    report.firewall.verdict.fix = "sudo nft 'insert rule ...'\n";
    const std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 3U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what,
                    "The firewall drops the units' replies on eth0: nft chain "
                    "inet filter input, policy drop"))
        << findings[0].what;
    EXPECT_EQ(findings[0].fix, "sudo nft 'insert rule ...'\n");
    EXPECT_TRUE(Has(findings[1].what, "eth1 has a link but no IPv4 address")) << findings[1].what;
    EXPECT_EQ(findings[1].fix, "sudo ip address add 169.254.77.1/16 dev eth1");
    EXPECT_TRUE(Has(findings[2].what, "eth3 is down")) << findings[2].what;
    EXPECT_EQ(findings[2].fix, "sudo ip link set eth3 up");
}

TEST(DoctorFindingsTest, WithoutRootItSaysItCouldNotLookAndHowToCheck) {
    cli::DoctorReport report = LookedReport();
    report.firewall = {};
    report.interfaces = {Probed("eth0", Ipv4(10, 0, 0, 1), {0, 0})};
    const std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 1U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what, "could not be read without root")) << findings[0].what;
    EXPECT_TRUE(Has(findings[0].fix, "sudo nft list ruleset"));
}

TEST(DoctorFindingsTest, NoUnitAndNothingFoundSaysSo) {
    cli::DoctorReport report = LookedReport();
    report.find = FindResult::NoUnits;
    report.interfaces = {Probed("eth0", Ipv4(10, 0, 0, 1), {0, 0})};
    const std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_TRUE(Has(findings[0].what, "No unit answered, and nothing on this computer"));
    report.find = FindResult::UnitsFound;
    EXPECT_TRUE(cli::Findings(report).empty());
}

// --- the subcommand --------------------------------------------------------------------------

/// A computer scripted for doctor: its interface table, the fixture tree as its files, and the
/// programs it has, each run recorded.
class FakeHost final : public cli::Host {
  public:
    std::vector<InterfaceEntry> table;
    bool superuser = true;
    std::map<std::string, ProgramRun> programs;  // by name; others are not installed
    std::vector<std::vector<std::string>> ran;

    ErrorOr<std::vector<InterfaceEntry>> InterfaceTable() override { return table; }
    fs::path Root() const override { return ROOT; }
    bool IsSuperuser() const override { return superuser; }
    ProgramRun Run(std::span<const std::string> argv) override {
        ran.emplace_back(argv.begin(), argv.end());
        const auto found = programs.find(argv.front());
        return found != programs.end() ? found->second : ProgramRun{};
    }
};

class DoctorTest : public testing::Test {
  protected:
    DoctorTest() {
        sockets.interfaces = {{"lo", Ipv4(127, 0, 0, 1)}, {"eth0", Ipv4(10, 0, 0, 1)}};
        const InterfaceState loopback{true, true, false, false, true};
        host.table = {
            {"lo", loopback, std::nullopt, 0},
            {"eth0", Up(), std::nullopt, 0},
            {"eth1", Up(), std::nullopt, 0},
            {"tun0", InterfaceState{true, false, false, true, false}, std::nullopt, 0},
            {"lo", loopback, Ipv4(127, 0, 0, 1), 8},
            {"eth0", Up(), Ipv4(10, 0, 0, 1), 24},
            {"tun0", InterfaceState{true, false, false, true, false}, Ipv4(10, 8, 0, 2), 32}};
        host.programs["nft"] = ProgramRun{true, 0, ReadFile(DATA / "default-deny.json"), ""};
    }

    cli::ExitStatus Run(std::vector<const char*> args) {
        args.insert(args.begin(), "quernet-cli");
        cli::Session session(sockets, out, err, false, &host);
        return cli::RunCommandLine(session, args);
    }

    void UnitAnswers() {
        const std::string reply =
            "5E6F70 0 10.0.0.12       255.255.255.0   10.0.0.254      "
            "Store room" +
            std::string{'\0', ' ', '0', '\0'};
        sockets.Queue(1, reply, std::chrono::milliseconds(20), Ipv4(10, 0, 0, 12));
    }

    FakeSockets sockets;
    FakeHost host;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(DoctorTest, ListsEachInterfaceRunsOneFindAndExitsZeroWhenUnitsAnswer) {
    UnitAnswers();
    EXPECT_EQ(Run({"doctor"}), cli::ExitStatus::Ok) << err.str();
    EXPECT_EQ(sockets.sent.size(), 2U) << "one probe on each endpoint, once";
    const std::string text = out.str();
    std::map<std::string, std::string> lines;
    for (const std::string& line : Lines(text)) {
        lines[line.substr(0, line.find(' '))] = line;
    }
    EXPECT_TRUE(Has(lines["eth0"], "10.0.0.1/24")) << text;
    EXPECT_TRUE(Has(lines["eth0"], "probed, 1 reply")) << text;
    EXPECT_TRUE(Has(lines["eth1"], "not probed: no IPv4 address")) << text;
    EXPECT_TRUE(Has(lines["tun0"], "point-to-point")) << text;
    EXPECT_TRUE(Has(lines["tun0"], "not probed: point-to-point")) << text;
    EXPECT_TRUE(Has(lines["eth0"], "1 strict")) << "all is 1 in the fixture: " << text;
    EXPECT_TRUE(Has(text, "1 unit interface answered; 0 replies were dropped")) << text;
    EXPECT_TRUE(Has(text, "eth1 has a link but no IPv4 address")) << text;
    EXPECT_TRUE(Has(text, "nft chain inet filter input, policy drop")) << text;
    EXPECT_EQ(host.ran, (std::vector<std::vector<std::string>>{{"nft", "-j", "list", "ruleset"}}));
}

TEST_F(DoctorTest, JsonIsOneObjectAndNoUnitExitsAsFindDoes) {
    host.programs.erase("nft");
    host.programs["iptables"] =
        ProgramRun{true, 0, ReadFile(DATA / "iptables-default-deny.txt"), ""};
    EXPECT_EQ(Run({"doctor", "--json"}), cli::ExitStatus::NoUnits) << err.str();
    EXPECT_EQ(host.ran.back(), (std::vector<std::string>{"iptables", "-S"}))
        << "iptables when there is no nft";
    const json report = json::parse(out.str());
    EXPECT_EQ(report["answered"], 0);
    EXPECT_EQ(report["firewall"]["tool"], "iptables");
    EXPECT_EQ(report["firewall"]["blocking"][0]["interfaces"], json::array({"eth0"}));
    EXPECT_EQ(report["interfaces"][1]["name"], "eth0");
    EXPECT_EQ(report["interfaces"][1]["rp_filter"]["effective"], 1);
    EXPECT_EQ(report["interfaces"][2]["not_probed_because"], "not probed: no IPv4 address");
    EXPECT_FALSE(report["findings"].empty());
}

TEST_F(DoctorTest, WithoutRootNoProgramRunsAndTheReportSaysWhy) {
    host.superuser = false;
    UnitAnswers();
    EXPECT_EQ(Run({"doctor"}), cli::ExitStatus::Ok);
    EXPECT_TRUE(host.ran.empty());
    EXPECT_TRUE(Has(out.str(), "Firewall: not checked: reading the rules needs root")) << out.str();
}

TEST_F(DoctorTest, HelpThatMakesTheManualHasTheSubcommandAndItsStatuses) {
    EXPECT_EQ(Run({"--help"}), cli::ExitStatus::Ok);
    EXPECT_TRUE(Has(out.str(), "quernet-cli doctor [OPTIONS]:")) << out.str();
    EXPECT_TRUE(Has(out.str(), "find, doctor, plan: no unit answered"));
    EXPECT_TRUE(host.ran.empty());
    EXPECT_TRUE(sockets.sent.empty());
}

TEST_F(DoctorTest, AnInterfaceRefusedDuringTheRunIsNamedAndTheOthersStillCount) {
    UnitAnswers();
    sockets.Fail(FakeSockets::Call::SendTo, 2, EPERM);  // eth0's probe; lo's went out
    EXPECT_EQ(Run({"doctor", "--json"}), cli::ExitStatus::NoUnits) << err.str();
    const json report = json::parse(out.str());
    EXPECT_EQ(report["interfaces"][0]["probed"], true);
    EXPECT_EQ(report["interfaces"][1]["probed"], false);
    EXPECT_EQ(report["interfaces"][1]["not_probed_because"], "refused during the run");
    EXPECT_EQ(host.ran.back(), (std::vector<std::string>{"nft", "-j", "list", "ruleset"}));
    EXPECT_TRUE(report["firewall"]["blocking"].empty()) << "eth0 was not probed: " << report;
    EXPECT_TRUE(Has(err.str(), "eth0 (10.0.0.1): sendto failed with error 1")) << err.str();
}

TEST_F(DoctorTest, AFirewallThatCannotBeReadIsSaidWithTheCommandOfItsOwnTool) {
    struct Row {
        const char* name;
        std::map<std::string, ProgramRun> programs;
        const char* checked;
        const char* finding;  // empty: no finding about the firewall
        const char* fix;
    };
    const Row rows[] = {
        {"neither tool installed", {}, "no tool", "", ""},
        {"nft fails",
         {{"nft", {true, 1, "", "Error: x\nmore"}}},
         "failed",
         "could not be read (nft: Error: x)",
         "sudo nft list ruleset"},
        {"nft writes what is not JSON",
         {{"nft", {true, 0, "not json", ""}}},
         "failed",
         "(nft: its output is not JSON)",
         "sudo nft list ruleset"},
        {"iptables fails where there is no nft",
         {{"iptables", {true, 4, "", "iptables: Permission denied"}}},
         "failed",
         "(iptables: iptables: Permission denied)",
         "sudo iptables -S INPUT"},
    };
    for (const Row& row : rows) {
        host.programs = row.programs;
        out.str("");
        Run({"doctor", "--json"});
        const json report = json::parse(out.str());
        EXPECT_EQ(report["firewall"]["checked"], row.checked) << row.name;
        std::string finding;
        std::string fix;
        for (const json& f : report["findings"]) {
            if (Has(f["finding"].get<std::string>(), "firewall")) {
                finding = f["finding"].get<std::string>();
                fix = f["fix"].get<std::string>();
            }
        }
        EXPECT_TRUE(Has(finding, row.finding)) << row.name << ": " << finding;
        EXPECT_EQ(fix, row.fix) << row.name;
    }
}

TEST(DoctorTextTest, AFixOfSeveralLinesGivesEachItsOwnFixLine) {
    const Finding findings[] = {{"Two rules drop the replies.", "sudo a\nsudo b\n"},
                                {"One line without an ending.", "sudo c"}};
    std::ostringstream text;
    cli::WriteDoctorText(text, cli::DoctorReport{}, findings);
    EXPECT_TRUE(Has(text.str(),
                    "  1. Two rules drop the replies.\n     fix: sudo a\n     fix: sudo b\n"
                    "  2. One line without an ending.\n     fix: sudo c\n"))
        << text.str();
}

TEST_F(DoctorTest, AFindThatCannotStartIsANetworkFailure) {
    sockets.Fail(FakeSockets::Call::Socket, 1, EMFILE);
    EXPECT_EQ(Run({"doctor"}), cli::ExitStatus::NetworkFailure);
}

}  // namespace
}  // namespace quernet::test
