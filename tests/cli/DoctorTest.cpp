// doctor's parts on fixtures: the kernel's files, firewall rule sets as nft and iptables write
// them, the findings made of a report, and the subcommand on the fake sockets with a scripted
// computer.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "RunProgram.h"
#include "ShellWord.h"
#include "Subcommands.h"
#include "TestFiles.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

namespace fs = std::filesystem;
using cli::BlockingRule;
using cli::Finding;
using nlohmann::json;

// Expected results are held in tables of rows and compared with what the parts of doctor return,
// so a new case is mostly a new row plus a fixture file. Rule sets pass through CheckNftRuleset or
// CheckIptablesRules into a verdict, a verdict is placed in a DoctorReport, and Findings turns
// that report into texts with fixes. The later tests drive the same path from the command line
// through the DoctorTest fixture, whose fake sockets, fake host and output streams are shared by
// the runs within one test. A test that runs the subcommand again therefore empties the output
// stream first. QUERNET_CLI_TEST_DATA has to be defined by the build as the folder of these data
// files.
const fs::path DATA = QUERNET_CLI_TEST_DATA;
const fs::path ROOT = DATA / "root";  // rp_filter: all 1, lo 0, eth0 0, eth1 2; 7 drops

// The search is case-sensitive, and an empty part is found in any text, so a row with an empty
// expectation passes here whatever the text is.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// --- the kernel's files ----------------------------------------------------------------------

TEST(ProcReadersTest, ReversePathFilterIsTheLargerOfAllAndTheInterfacesOwn) {
    // An empty effective value means the reader must return no result at all, which is different
    // from returning 0 for a filter that is switched off.
    struct Row {
        const char* name;
        const char* interface;
        std::optional<int> effective;
    };
    // The fixture has 1 for all interfaces together. With eth0's own 0 the larger is 1, and with
    // eth1's own 2 the larger is 2. The last two names would resolve to real folders if they were
    // joined to the path unchecked, so they must be refused because of their form, not because a
    // file is absent.
    const Row rows[] = {
        {"all stricter than the interface", "eth0", 1},
        {"the interface looser than all, and larger", "eth1", 2},
        {"an interface without a folder", "eth9", std::nullopt},
        {"a name that would leave the folder", "../conf/all", std::nullopt},
        {"the folder itself", ".", std::nullopt},
    };
    for (const Row& row : rows) {
        // The ternary maps a missing result to a missing number, so one comparison covers both
        // kinds of row and Effective() is not called on an empty optional.
        const auto rp = cli::ReadRpFilter(ROOT, row.interface);
        EXPECT_EQ(rp ? std::optional(rp->Effective()) : std::nullopt, row.effective) << row.name;
    }
    // Both raw values must survive beside the effective one, because the fix depends on which of
    // the two makes the filter strict.
    EXPECT_EQ(cli::ReadRpFilter(ROOT, "eth1")->all, 1);
    EXPECT_EQ(cli::ReadRpFilter(ROOT, "eth1")->own, 2);
}

// The counter's position is found by its name in the header line and its value is taken from the
// line below. Missing file, missing name and unreadable number must all give an empty result,
// since a 0 would read as "no replies were dropped".
TEST(ProcReadersTest, ReversePathDropsAreReadFromTheirColumnOrNotAtAll) {
    EXPECT_EQ(cli::ReadReversePathDrops(ROOT), 7U);
    EXPECT_EQ(cli::ReadReversePathDrops(DATA / "nowhere"), std::nullopt);

    // The process id in the folder name keeps test processes that run at the same time from
    // overwriting each other's file.
    const fs::path other =
        fs::path(testing::TempDir()) / ("doctor-test." + std::to_string(getpid()));
    fs::create_directories(other / "proc/net");
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // read that follows needs that, otherwise it could see an empty file.
    std::ofstream(other / "proc/net/netstat")
        << "TcpExt: SyncookiesSent ArpFilter\nTcpExt: 0 0\nIpExt: InNoRoutes\nIpExt: 3\n";
    EXPECT_EQ(cli::ReadReversePathDrops(other), std::nullopt) << "no such counter";
    // Opening the file again truncates it, so the first content does not linger. This time the
    // column is there, but its value starts with a letter.
    std::ofstream(other / "proc/net/netstat")
        << "TcpExt: ArpFilter IPReversePathFilter\nTcpExt: 0 x12\n";
    EXPECT_EQ(cli::ReadReversePathDrops(other), std::nullopt) << "not a number";
    // The checks above are EXPECT and not ASSERT, so a failing one does not skip this removal.
    fs::remove_all(other);
}

// --- firewall rule sets ----------------------------------------------------------------------

const std::vector<cli::CheckedInterface> INTERFACES{{"lo", {Ipv4(127, 0, 0, 1)}},
                                                    {"eth0", {Ipv4(10, 0, 0, 1)}},
                                                    {"eth1", {Ipv4(10, 0, 9, 1)}},
                                                    {"wlan0", {Ipv4(192, 168, 1, 5)}}};

/// A verdict's rules one a line: "CHAIN | RULE | INTERFACES", and when doctor is not sure,
/// " | unsure: CHAIN | RULE | WHY".
std::string Summary(const cli::PathVerdict& verdict) {
    // The expected strings in the tables are compared with this text exactly, including the order
    // of rules and of interface names. A change of the format here means changing the rows too.
    std::string text;
    for (const BlockingRule& rule : verdict.blocking) {
        text += rule.chain + " | " + rule.rule + " |";
        // Each name brings its own leading space, so a rule for eth0 and eth1 ends in "| eth0
        // eth1" with no trailing space.
        for (const std::string& name : rule.interfaces) {
            text += ' ' + name;
        }
        // The unsure part names the rule that could not be judged, which may be another one than
        // the blocking rule: a policy drop can be unsure because of an earlier accept on a mark.
        if (!rule.Sure()) {
            text +=
                " | unsure: " + rule.unsureChain + " | " + rule.unsureRule + " | " + rule.unsureWhy;
        }
        text += '\n';
    }
    return text;
}

// The tool decides both the folder of the fixture and the parser that reads it, as the two write
// entirely different formats.
enum class Tool { Nft, Iptables };

// One row is one rule set checked in one direction. Replies come from the units' port, so their
// fixes match on sport 8001, while probes go to that port and their fixes match on dport 8001.
struct FirewallRow {
    const char* name;
    Tool tool;
    const char* file;      // under data/nft or data/iptables
    std::string blocking;  // Summary() of the replies, or of the probes for Probes rows
    // Commands separated by newlines, compared byte for byte. The nft form joins the interfaces of
    // one chain into a set, while the iptables form needs a command per interface, since -i takes
    // a single name.
    std::string fix;
    // The default lets the rows for replies leave this out; the two kill-switch rows set it.
    bool probes = false;  // the probes leaving by the interfaces, not the replies coming in
};

TEST(FirewallTest, EachRuleFormDropsWhatTheKernelWouldAndTheFixLetsItThrough) {
    // The rule that blocks and the place of the fix can differ. In jump-drop.json the drop sits in
    // chain lan, but the accept is inserted into input, where the packet enters, so that it is met
    // before the jump. The interface names in a fix follow the order of INTERFACES even when
    // several rules block: in ports.json the catch-all drop holds lo and wlan0, the range
    // 8000-8010 holds eth0 because 8001 lies inside it, and one fix lists lo, eth0, wlan0.
    const FirewallRow rows[] = {
        {"default deny: established and related do not cover a reply to a broadcast", Tool::Nft,
         "default-deny.json", "inet filter input | policy drop | eth0 eth1 wlan0\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth0\", \"eth1\", \"wlan0\" } udp "
         "sport 8001 accept'\n"},
        {"a rule for the units' port lets them in", Tool::Nft, "replies-allowed.json",
         "inet filter input | policy drop | wlan0\n",
         "sudo nft 'insert rule inet filter input iifname { \"wlan0\" } udp sport 8001 accept'\n"},
        {"a drop in a chain jumped to, for one interface only", Tool::Nft, "jump-drop.json",
         "ip guard lan | udp sport 1-9999 counter drop # handle 5 | eth1\n",
         "sudo nft 'insert rule ip guard input iifname { \"eth1\" } udp sport 8001 accept'\n"},
        {"a drop two chains down", Tool::Nft, "chains.json",
         "inet filter b | iifname \"eth1\" drop # handle 6 | eth1\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth1\" } udp sport 8001 accept'\n"},
        {"a goto does not come back: its chain's end is the policy", Tool::Nft, "goto.json",
         "inet filter input | policy drop | eth1 wlan0\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth1\", \"wlan0\" } udp sport 8001 "
         "accept'\n"},
        {"a return goes on after the jump", Tool::Nft, "return.json",
         "inet filter guard | iifname { \"eth0\", \"eth1\" } drop # handle 8 | eth1\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth1\" } udp sport 8001 accept'\n"},
        {"a reject drops", Tool::Nft, "reject.json",
         "ip filter input | iifname \"eth0\" reject # handle 3 | eth0\n"
         "ip filter input | iifname \"eth1\" meta l4proto udp reject # handle 2 | eth1\n",
         "sudo nft 'insert rule ip filter input iifname { \"eth0\", \"eth1\" } udp sport 8001 "
         "accept'\n"},
        {"negations; another protocol's header never holds", Tool::Nft, "negation.json",
         "inet filter input | iifname != \"eth0\" meta l4proto udp drop # handle 4 | lo eth1 "
         "wlan0\n",
         "sudo nft 'insert rule inet filter input iifname { \"lo\", \"eth1\", \"wlan0\" } udp "
         "sport 8001 accept'\n"},
        {"wildcard names", Tool::Nft, "wildcards.json", "inet filter input | policy drop | eth0\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth0\" } udp sport 8001 accept'\n"},
        {"input hooks in priority order: an accept ends only its own chain", Tool::Nft,
         "priorities.json",
         "inet early input | iifname \"eth1\" drop # handle 2 | eth1\n"
         "inet late input | policy drop | eth0 eth1 wlan0\n",
         "sudo nft 'insert rule inet early input iifname { \"eth1\" } udp sport 8001 accept'\n"
         "sudo nft 'insert rule inet late input iifname { \"eth0\", \"eth1\", \"wlan0\" } udp "
         "sport 8001 accept'\n"},
        {"port ranges, sets of them and comparisons", Tool::Nft, "ports.json",
         "inet filter input | drop # handle 7 | lo wlan0\n"
         "inet filter input | iifname \"eth0\" udp sport 8000-8010 drop # handle 3 | eth0\n",
         "sudo nft 'insert rule inet filter input iifname { \"lo\", \"eth0\", \"wlan0\" } udp "
         "sport 8001 accept'\n"},
        {"a drop keyed on the unit's address is unsure, never ignored", Tool::Nft,
         "source-address.json",
         "inet filter input | iifname \"eth0\" ip saddr != 10.0.0.0/8 drop # handle 2 | eth0 | "
         "unsure: inet filter input | iifname \"eth0\" ip saddr != 10.0.0.0/8 drop # handle 2 | "
         "it depends on the unit's address\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth0\" } udp sport 8001 accept'\n"},
        {"an accept that cannot be judged does not count as not matching", Tool::Nft,
         "unjudged-accept.json",
         "inet filter input | policy drop | eth0 eth1 wlan0 | unsure: inet filter input | meta "
         "mark 1 accept # handle 3 | it depends on meta mark 1\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth0\", \"eth1\", \"wlan0\" } udp "
         "sport 8001 accept'\n"},
        {"verdict maps", Tool::Nft, "vmap.json",
         "inet filter input | iifname vmap { \"lo\" : accept, \"eth0\" : jump lan, \"eth1\" : "
         "drop } # handle 6 | eth1\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth1\" } udp sport 8001 accept'\n"},
        {"a loop is cut and named", Tool::Nft, "loop.json",
         "inet filter b | iifname \"eth1\" jump a # handle 6 | eth1 | unsure: inet filter b | "
         "iifname \"eth1\" jump a # handle 6 | it jumps back into chain inet filter a, which led "
         "to it (a loop)\n",
         "sudo nft 'insert rule inet filter input iifname { \"eth1\" } udp sport 8001 accept'\n"},
        {"93 rules of fan-out, each chain walked once", Tool::Nft, "fanout.json",
         "inet filter guard | iifname \"eth1\" udp sport 8001 drop # handle 13 | eth1\n"
         "inet filter input | policy drop | eth0 eth1 wlan0\n",
         "sudo nft 'insert rule inet filter guard iifname { \"eth1\" } udp sport 8001 accept'\n"
         "sudo nft 'insert rule inet filter input iifname { \"eth0\", \"eth1\", \"wlan0\" } udp "
         "sport 8001 accept'\n"},
        {"a kill switch drops the probes on one interface", Tool::Nft, "kill-switch.json",
         "inet killswitch output | oifname \"eth1\" drop # handle 3 | eth1\n",
         "sudo nft 'insert rule inet killswitch output oifname { \"eth1\" } udp dport 8001 "
         "accept'\n",
         true},
        {"iptables: a policy drop, a jump to a chain that accepts", Tool::Iptables,
         "default-deny.txt", "INPUT | -P INPUT DROP | eth0 wlan0\n",
         "sudo iptables -I INPUT -i eth0 -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i wlan0 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: a goto does not come back", Tool::Iptables, "goto.txt",
         "INPUT | -P INPUT DROP | eth1 wlan0\n",
         "sudo iptables -I INPUT -i eth1 -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i wlan0 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: a return goes on after the jump, a reject drops", Tool::Iptables,
         "return-reject.txt",
         "guard | -A guard -j REJECT --reject-with icmp-port-unreachable | lo eth1 wlan0\n",
         "sudo iptables -I INPUT -i lo -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i eth1 -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i wlan0 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: negations", Tool::Iptables, "negation.txt",
         "INPUT | -A INPUT ! -i eth0 -p udp -j DROP | lo eth1 wlan0\n",
         "sudo iptables -I INPUT -i lo -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i eth1 -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i wlan0 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: wildcard names", Tool::Iptables, "wildcards.txt",
         "INPUT | -P INPUT DROP | lo eth0\n",
         "sudo iptables -I INPUT -i lo -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i eth0 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: port ranges and multiport", Tool::Iptables, "ports.txt",
         "INPUT | -A INPUT -j DROP | lo wlan0\n"
         "INPUT | -A INPUT -i eth0 -p udp -m udp --sport 8000:8010 -j DROP | eth0\n",
         "sudo iptables -I INPUT -i lo -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i eth0 -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i wlan0 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: a loop is cut and named", Tool::Iptables, "loop.txt",
         "b | -A b -i eth1 -j a | eth1 | unsure: b | -A b -i eth1 -j a | it jumps back into "
         "chain a, which led to it (a loop)\n",
         "sudo iptables -I INPUT -i eth1 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: a drop keyed on the unit's address is unsure", Tool::Iptables,
         "source-address.txt",
         "INPUT | -A INPUT -i eth0 ! -s 10.0.0.0/8 -j DROP | eth0 | unsure: INPUT | -A INPUT -i "
         "eth0 ! -s 10.0.0.0/8 -j DROP | it depends on the unit's address\n",
         "sudo iptables -I INPUT -i eth0 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: an accept that cannot be judged", Tool::Iptables, "unjudged-accept.txt",
         "INPUT | -P INPUT DROP | eth0 eth1 wlan0 | unsure: INPUT | -A INPUT -m mark --mark 0x1 "
         "-j ACCEPT | it depends on -m mark --mark 0x1\n",
         "sudo iptables -I INPUT -i eth0 -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i eth1 -p udp --sport 8001 -j ACCEPT\n"
         "sudo iptables -I INPUT -i wlan0 -p udp --sport 8001 -j ACCEPT\n"},
        {"iptables: a kill switch", Tool::Iptables, "kill-switch.txt",
         "OUTPUT | -A OUTPUT -o eth1 -j DROP | eth1\n",
         "sudo iptables -I OUTPUT -o eth1 -p udp --dport 8001 -j ACCEPT\n", true},
    };
    // The rows share no state, so their order does not matter and a row can be added anywhere in
    // the table.
    for (const FirewallRow& row : rows) {
        // An empty span stands for a direction that is not to be checked. Exactly one of the two
        // lists below is filled in a row.
        const std::span<const cli::CheckedInterface> none;
        const std::span<const cli::CheckedInterface> probed = row.probes ? none : INTERFACES;
        const std::span<const cli::CheckedInterface> refused = row.probes ? INTERFACES : none;
        // Both checkers take the interfaces for replies first and those for probes second.
        // Swapping them would compile without complaint, as the types are equal.
        const cli::FirewallVerdict verdict =
            row.tool == Tool::Nft
                ? cli::CheckNftRuleset(ReadFile(DATA / "nft" / row.file), probed, refused)
                : cli::CheckIptablesRules(ReadFile(DATA / "iptables" / row.file), probed, refused);
        // An unreadable fixture would leave nothing meaningful to compare, so the test stops here
        // and shows the parser's message with the row's name.
        ASSERT_EQ(verdict.error, "") << row.name;
        const cli::PathVerdict& checked = row.probes ? verdict.probes : verdict.replies;
        const cli::PathVerdict& other = row.probes ? verdict.replies : verdict.probes;
        EXPECT_EQ(Summary(checked), row.blocking) << row.name;
        EXPECT_EQ(checked.fix, row.fix) << row.name;
        // The direction that got no interfaces must stay empty, which shows that rules of one hook
        // are not charged to the other.
        EXPECT_TRUE(other.blocking.empty()) << row.name;
    }
}

/// `levels` chains, each jumping to the next; the last drops.
std::string NestedChains(int levels) {
    // The braces are left to the caller, because the first chain has to add its hook, priority and
    // policy to these same members while the inner chains have none.
    const auto chain = [](int i) {
        return "\"family\": \"inet\", \"table\": \"t\", \"name\": \"c" + std::to_string(i) + '"';
    };
    // The leading comma lets a rule be appended straight after an earlier item; it would be
    // malformed as the first item of the list.
    const auto rule = [](int i, const std::string& statement) {
        return ", {\"rule\": {\"family\": \"inet\", \"table\": \"t\", \"chain\": \"c" +
               std::to_string(i) + "\", \"expr\": [" + statement + "]}}";
    };
    // Chain c0 is the one with a hook, and its policy accepts. A drop can therefore only come from
    // the rule at the very end of the jumps.
    std::string text = "{\"nftables\": [{\"chain\": {" + chain(0) +
                       ", \"type\": \"filter\", \"hook\": \"input\", \"prio\": 0, \"policy\": "
                       "\"accept\"}}";
    // Chain i is written before the rule of chain i-1 that jumps to it. For levels = 2 the items
    // are c0, c1, the rule c0 to c1, c2, the rule c1 to c2, and then the drop in c2.
    for (int i = 1; i <= levels; ++i) {
        text += ", {\"chain\": {" + chain(i) + "}}" +
                rule(i - 1, "{\"jump\": {\"target\": \"c" + std::to_string(i) + "\"}}");
    }
    // With levels = 0 the loop adds nothing and the drop lands in c0 itself. The JSON stays
    // shallow however large the number is, because the depth lies in the jumps and not in the
    // brackets.
    return text + rule(levels, "{\"drop\": null}") + "]}";
}

/// The default-deny rule set with the right side of its rule for "lo" nested `depth` lists deep.
std::string DeepRight(int depth) {
    // Starting from a rule set that is otherwise readable makes the nested value the single
    // difference from the default-deny case.
    std::string text = ReadFile(DATA / "nft/default-deny.json");
    const std::string lo = "\"right\": \"lo\"";
    // The search needs the fixture's exact spacing. Without a match the position would be npos and
    // replace would throw std::out_of_range, so reformatting the fixture breaks the tests that use
    // this.
    const auto at = text.find(lo);
    // For depth 2 the text becomes "right": [["lo"]]. Opening and closing brackets balance, so the
    // result is still valid JSON and what is tested is the depth alone.
    return text.replace(
        at, lo.size(),
        "\"right\": " + std::string(depth, '[') + "\"lo\"" + std::string(depth, ']'));
}

// Three different limits are exercised: the depth of jumps, the depth to which a value is judged,
// and the depth of JSON that is accepted. The first two end in an unsure rule, the third in an
// error for the whole rule set.
TEST(FirewallTest, NestingOfAnyDepthEndsAsUnsureNeverAsACrash) {
    // A view of the second entry of INTERFACES, which is eth0. It owns nothing, so it relies on
    // INTERFACES living as long as the program.
    const std::span<const cli::CheckedInterface> eth0(&INTERFACES[1], 1);
    // Sixteen jumps lead from c0 to c16 and the answer must still be certain: the summary has no
    // unsure part. The rule text is a bare "drop", since these generated rules carry no handle.
    const cli::FirewallVerdict kernel = cli::CheckNftRuleset(NestedChains(16), eth0, {});
    EXPECT_EQ(Summary(kernel.replies), "inet t c16 | drop | eth0\n")
        << "as deep as the kernel goes";

    // Ten thousand jumps would exhaust the stack if they were followed by unbounded recursion. The
    // rule set itself is well formed, so error stays empty and the doubt is attached to the one
    // blocking rule.
    const cli::FirewallVerdict deep = cli::CheckNftRuleset(NestedChains(10'000), eth0, {});
    ASSERT_EQ(deep.error, "");
    ASSERT_EQ(deep.replies.blocking.size(), 1U);
    // Indexing is allowed here because the ASSERT on the size just before ends the test when the
    // list is empty.
    EXPECT_EQ(deep.replies.blocking[0].unsureWhy, "its jumps nest deeper than the kernel allows");

    // Twenty brackets stay below the 64 levels the reader accepts, so the rule set is read, but
    // the value is too deep to be compared with an interface name.
    const cli::FirewallVerdict right = cli::CheckNftRuleset(DeepRight(20), INTERFACES, {});
    ASSERT_EQ(right.error, "");
    ASSERT_EQ(right.replies.blocking.size(), 1U) << Summary(right.replies);
    // In the unchanged rule set lo is let in and does not appear as blocked. Here its accept
    // cannot be judged, so lo joins the others as possibly dropped, which is the cautious answer.
    EXPECT_EQ(right.replies.blocking[0].interfaces,
              (std::vector<std::string>{"lo", "eth0", "eth1", "wlan0"}));
    EXPECT_FALSE(right.replies.blocking[0].Sure()) << "the accept for lo cannot be judged";

    // Now the limit on the JSON itself is hit, and the result is an error and no verdict. A depth
    // of 100,000 makes unbounded recursion show itself as a crash.
    EXPECT_EQ(cli::CheckNftRuleset(DeepRight(100'000), INTERFACES, {}).error,
              "its output nests deeper than 64 levels");
}

// The two tools differ in what they can express. A double quote ends a string in nft's language,
// so a"b has no nft command, whereas iptables receives the name as a plain argument and shell
// quoting is enough. Control bytes are refused for both, as the command is meant to be read in a
// terminal and copied.
TEST(FirewallTest, NamesThatCannotBeWrittenInACommandAreSaidSoInTheFix) {
    // The address lists are empty because neither the matching nor the fix in this test needs an
    // address.
    const std::vector<cli::CheckedInterface> hostile{
        {"it's", {}}, {"a\"b", {}}, {"eth\x1b]52;c;QQ==\x07", {}}};
    const cli::FirewallVerdict nft =
        cli::CheckNftRuleset(ReadFile(DATA / "nft/default-deny.json"), hostile, {});
    // The whole nft rule is one single-quoted shell word, so the apostrophe in it's becomes '\'':
    // close the quote, add an escaped apostrophe, open the quote again. A name that cannot be
    // written is left out of the command and gets a comment line, so the rest of the fix can still
    // be pasted.
    EXPECT_EQ(nft.replies.fix,
              "sudo nft 'insert rule inet filter input iifname { \"it'\\''s\" } udp sport 8001 "
              "accept'\n"
              "# not printed: the interface name a\"b cannot be written safely in a command; let "
              "UDP from port 8001 in there by hand\n"
              "# not printed: the interface name eth\\x1B]52;c;QQ==\\x07 cannot be written safely "
              "in a command; let UDP from port 8001 in there by hand\n");
    const cli::FirewallVerdict iptables =
        cli::CheckIptablesRules(ReadFile(DATA / "iptables/default-deny.txt"), hostile, {});
    // The same two kinds of line appear, but only the name with control bytes ends as a comment.
    // The apostrophe is written as in the nft fix, this time inside the word that holds just the
    // name.
    EXPECT_EQ(iptables.replies.fix,
              "sudo iptables -I INPUT -i 'it'\\''s' -p udp --sport 8001 -j ACCEPT\n"
              "sudo iptables -I INPUT -i 'a\"b' -p udp --sport 8001 -j ACCEPT\n"
              "# not printed: the interface name eth\\x1B]52;c;QQ==\\x07 cannot be written safely "
              "in a command; let UDP from port 8001 in there by hand\n");
}

// --- names in commands -----------------------------------------------------------------------

TEST(ShellWordTest, HostileNamesComeBackFromTheShellByteForByte) {
    // Together these cover option-like names, substitutions, separators, globs, redirections,
    // history and brace expansion, comments, and several arrangements of quotes. A name that is
    // nothing but quotes is the case that naive wrapping gets wrong.
    const std::string names[] = {"eth0", "up",  "help", "-x",    "a=b",  "it's", "$(id)", "`id`",
                                 "a;b",  "a|b", "*",    "~",     "a\"b", "a\\b", "!x",    "a&b",
                                 "a>b",  "'",   "''",   "a'b'c", "%s",   "#x",   "{a,b}"};
    for (const std::string& name : names) {
        // Quoting is defined for printable names, so this is the precondition of ShellWord that
        // the fixes above follow too.
        ASSERT_TRUE(cli::IsPrintableName(name)) << name;
        const std::string word = cli::ShellWord(name);
        // The format is fixed and the name is its argument, so the name "%s" is printed and not
        // interpreted. printf adds no newline, which lets the output be compared with the name
        // without trimming.
        const std::vector<std::string> argv{"sh", "-c", "printf %s " + word};
        // A real shell does the reading back, so the test does not depend on a second description
        // of the quoting rules.
        const ProgramRun run = RunProgram(argv);
        EXPECT_EQ(run.out, name) << word;
        // This holds in both directions: a plain name must come through unquoted, which keeps
        // ordinary commands readable, and a name that is not plain must have been changed.
        EXPECT_EQ(word == name, cli::IsPlainName(name)) << "quoted unless plain: " << word;
    }
}

// Printable is stricter than valid. A space is refused because the end of the name could not be
// seen, and the two bytes of a UTF-8 letter are refused although they are well formed. The dot of
// a VLAN name has to pass.
TEST(ShellWordTest, OnlyNamesATerminalShowsAsTypedArePrintable) {
    EXPECT_TRUE(cli::IsPrintableName("eth0.100"));
    EXPECT_FALSE(cli::IsPrintableName(""));
    EXPECT_FALSE(cli::IsPrintableName("a b"));
    EXPECT_FALSE(cli::IsPrintableName("eth\x1b]52;c;QQ==\x07"));
    EXPECT_FALSE(cli::IsPrintableName("caf\xc3\xa9"));
    EXPECT_FALSE(cli::IsPrintableName("a\x7f"));
    // The length is given because the constructor from a literal alone would stop at the zero byte
    // and test the harmless name "a".
    EXPECT_FALSE(cli::IsPrintableName(std::string("a\0b", 3)));
}

// --- findings --------------------------------------------------------------------------------

InterfaceState Up(bool carrier = true) {
    // The positions matter, as these are unnamed booleans: the first two are up and carrier, and
    // the last two mark a point-to-point link and the loopback, as the states built further down
    // show. With carrier = false the interface is up but has no link.
    return InterfaceState{true, carrier, true, false, false};
}

// The filter is given as {all, own}. So {0, 1} is strict through the interface's own value and {1,
// 0} through the value for all, and the fixes differ between the two.
cli::InterfaceReport Probed(const std::string& name, Ipv4Address address, cli::RpFilter rp) {
    return {name, Up(), {{address, 24, true, std::nullopt}}, rp, std::nullopt, 0, {}};
}

// Used as the message of a failed count, so that a surplus finding shows up with its text and fix.
std::string All(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& finding : findings) {
        text += finding.what + "\n  fix: " + finding.fix + '\n';
    }
    return text;
}

// The quiet starting point: units answered, the firewall was read without a blocking rule, and the
// drop counter stood still. A test changes one thing in it, and so a finding can be traced to that
// change.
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
    // eth0's effective value is max(0, 1) = 1, which is strict, and eth1's is max(0, 0) = 0. Two
    // interfaces are given so that the finding can be seen to name the right one.
    report.interfaces = {Probed("eth0", Ipv4(10, 0, 0, 1), {0, 1}),
                         Probed("eth1", Ipv4(10, 0, 9, 1), {0, 0})};
    std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 1U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what, "Strict reverse-path filtering (rp_filter 1) on eth0:"))
        << findings[0].what;
    EXPECT_TRUE(Has(findings[0].what, "foreign subnet"));
    // The number is the difference of the two readings, 10 - 10 = 0. The finding must appear
    // regardless of it.
    EXPECT_TRUE(Has(findings[0].what, "0 replies were dropped")) << "a unit refused ARP sends none";
    // Writing the interface's own value is enough because the value for all is 0 already. The pipe
    // into sudo tee is needed because a redirection would be opened by the calling shell, without
    // root.
    EXPECT_EQ(findings[0].fix,
              "echo 0 | sudo tee /proc/sys/net/ipv4/conf/eth0/rp_filter >/dev/null");

    // 13 - 10 = 3 replies. The counter belongs to the whole computer and not to an interface,
    // which is why the text says "on this computer".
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
    // EPERM at sending is what a local output rule produces, and the finding about a kill switch
    // rests on it.
    wlan.refused = RefusedInterface{{"wlan0", Ipv4(192, 168, 1, 5)}, RefusedAt::Send, EPERM};
    // The dot in eth0.100 is an ordinary character in a path under /proc, whereas a sysctl key
    // uses dots as separators. That is a reason for the fix to write to the path.
    report.interfaces = {Probed("eth0.100", Ipv4(10, 0, 0, 1), {1, 0}), wlan};
    const std::vector<Finding> findings = cli::Findings(report);
    // One finding for the refused interface and one for the filter. wlan0 is not named as a second
    // strict interface.
    ASSERT_EQ(findings.size(), 2U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what, "Find could not use wlan0")) << findings[0].what;
    EXPECT_TRUE(Has(findings[0].what, "kill switch"));
    // Both interfaces have 0 of their own and are strict only through all = 1. Lowering all to 0
    // would turn wlan0 from max(1, 0) = 1 into max(0, 0) = 0, so its own value is raised to 1
    // first. With the lines in the other order wlan0 would be unfiltered for a moment.
    EXPECT_EQ(findings[1].fix,
              "echo 1 | sudo tee /proc/sys/net/ipv4/conf/wlan0/rp_filter >/dev/null\n"
              "echo 0 | sudo tee /proc/sys/net/ipv4/conf/all/rp_filter "
              "/proc/sys/net/ipv4/conf/eth0.100/rp_filter >/dev/null")
        << "wlan0 keeps its strictness, set before the value for all is lowered";
}

TEST(DoctorFindingsTest, PortsAndFirewallAreNamedWithTheirFixes) {
    cli::DoctorReport report = LookedReport();
    report.find = FindResult::NoUnits;
    // Five states of which two deserve a finding: eth1 has a link and no address, and eth3 is
    // down. The loopback, the healthy eth0 and eth2, which has no link, must stay silent.
    report.interfaces = {
        {"lo", InterfaceState{true, true, false, false, true}, {}, cli::RpFilter{}, {}, 0, {}},
        Probed("eth0", Ipv4(10, 0, 0, 1), {0, 0}),
        {"eth1", Up(), {}, cli::RpFilter{}, {}, 0, {}},
        {"eth2", Up(false), {}, cli::RpFilter{}, {}, 0, {}},
        {"eth3", InterfaceState{}, {}, cli::RpFilter{}, {}, 0, {}},
    };
    // The last three members of the rule are the unsure chain, rule and reason. Left empty they
    // make the rule a sure one, and the text says "drops" and not "may drop". The fix is a dummy,
    // to show that it is handed on unchanged.
    report.firewall.verdict.replies = {{{"inet filter input", "policy drop", {"eth0"}, {}, {}, {}}},
                                       "sudo nft 'insert rule ...'\n"};
    const std::vector<Finding> findings = cli::Findings(report);
    // The order is checked through the indexes below: the firewall comes before the interfaces,
    // and those follow the order of the report.
    ASSERT_EQ(findings.size(), 3U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what,
                    "The firewall drops the units' replies on eth0: nft chain "
                    "inet filter input, policy drop"))
        << findings[0].what;
    EXPECT_EQ(findings[0].fix, "sudo nft 'insert rule ...'\n");
    EXPECT_TRUE(Has(findings[1].what, "eth1 has a link but no IPv4 address")) << findings[1].what;
    EXPECT_EQ(findings[1].fix, "sudo ip address add 169.254.77.1/16 dev eth1");
    EXPECT_TRUE(Has(findings[2].what, "eth3 is down")) << findings[2].what;
    EXPECT_EQ(findings[2].fix, "sudo ip link set dev eth3 up");
}

TEST(DoctorFindingsTest, FixesTakeAnyNameAndSayWhenOneCannotBePrinted) {
    // Both fixes are spelled out per name because the name stands alone as an argument in one and
    // in the middle of a path in the other.
    struct Row {
        const char* name;
        std::string interface;
        std::string down;    // the fix of the interface down
        std::string strict;  // the fix of its strict reverse-path filtering
    };
    // The word dev in front makes ip take "up" or "help" as a name and not as a keyword. In the
    // path just the name is quoted, as the shell joins 'a=b' with the text on both sides into one
    // word.
    const Row rows[] = {
        {"a name that ip reads as a keyword", "up", "sudo ip link set dev up up",
         "echo 0 | sudo tee /proc/sys/net/ipv4/conf/up/rp_filter >/dev/null"},
        {"another", "help", "sudo ip link set dev help up",
         "echo 0 | sudo tee /proc/sys/net/ipv4/conf/help/rp_filter >/dev/null"},
        {"an equals sign, which a sysctl key cannot hold", "a=b", "sudo ip link set dev 'a=b' up",
         "echo 0 | sudo tee /proc/sys/net/ipv4/conf/'a=b'/rp_filter >/dev/null"},
        {"a quote and a command", "x'$(id)", "sudo ip link set dev 'x'\\''$(id)' up",
         "echo 0 | sudo tee /proc/sys/net/ipv4/conf/'x'\\''$(id)'/rp_filter >/dev/null"},
        {"controls: named, never printed", "eth\x1b]52;c;QQ==\x07",
         "# not printed: the interface name eth\\x1B]52;c;QQ==\\x07 cannot be written safely in "
         "a command; bring it up by hand",
         "# not printed: the interface name eth\\x1B]52;c;QQ==\\x07 cannot be written safely in "
         "a command; write 0 to its rp_filter by hand"},
    };
    for (const Row& row : rows) {
        cli::DoctorReport report = LookedReport();
        // A default state is an interface that is down, so the one finding is about bringing it
        // up.
        report.interfaces = {{row.interface, InterfaceState{}, {}, cli::RpFilter{}, {}, 0, {}}};
        std::vector<Finding> findings = cli::Findings(report);
        ASSERT_EQ(findings.size(), 1U) << row.name;
        EXPECT_EQ(findings[0].fix, row.down) << row.name;
        // The description is checked as well as the fix, because it prints the name too and would
        // otherwise carry the escape byte to the terminal.
        EXPECT_EQ(findings[0].what.find('\x1b'), std::string::npos) << row.name;

        // The same name again, now up with an address and {all, own} = {0, 1}. Replacing the whole
        // list keeps the finding of the first half from appearing a second time.
        report.interfaces = {Probed(row.interface, Ipv4(10, 0, 0, 1), {0, 1})};
        findings = cli::Findings(report);
        ASSERT_EQ(findings.size(), 1U) << row.name;
        EXPECT_EQ(findings[0].fix, row.strict) << row.name;
    }
}

// A port of a bridge normally has no address of its own, because the bridge carries it. veth1 and
// eth1 are in the same state here and differ in the bridge alone, so that member has to be what
// silences the finding.
TEST(DoctorFindingsTest, ABridgesPortWithoutAnAddressIsNoFinding) {
    cli::DoctorReport report = LookedReport();
    report.interfaces = {Probed("br0", Ipv4(172, 17, 0, 1), {0, 0}),
                         {"veth1", Up(), {}, cli::RpFilter{}, {}, 0, "br0"},
                         {"eth1", Up(), {}, cli::RpFilter{}, {}, 0, {}}};
    const std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 1U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what, "eth1 has a link but no IPv4 address"));
    EXPECT_EQ(report.interfaces[1].WhyNotProbed(), "a port of br0");
}

TEST(DoctorFindingsTest, MoreAddressesThanTheBoundAreNamedWithThoseToRemove) {
    std::vector<InterfaceEntry> table;
    // Two more than the bound, so that the number to remove differs from one and from the total.
    for (std::size_t i = 0; i < MAX_INTERFACES + 2; ++i) {
        table.push_back(
            {"eth0", Up(),
             Ipv4(10, 1, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)), 16});
    }
    cli::DoctorReport report = LookedReport();
    report.find = FindResult::Failed;
    // The table passes through the same choice that Find uses, so the count in the finding agrees
    // with what would have been probed.
    report.interfaces = cli::InterfaceReports(table, ChooseInterfaces(table));
    const std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 1U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what,
                    "258 IPv4 addresses that Find would probe, 2 more than the "
                    "256 it can open endpoints for"))
        << findings[0].what;
    // The surplus consists of the entries beyond the first 256, here indexes 256 and 257. Each
    // gets a command with its prefix, since ip needs the address as it was assigned.
    EXPECT_EQ(findings[0].fix,
              "sudo ip address del 10.1.1.0/16 dev eth0\nsudo ip address del 10.1.1.1/16 dev eth0");
}

// Two sources must meet in one finding: the sockets report that sending on eth1 was refused, and
// the rule set tells which rule did it.
TEST(DoctorFindingsTest, AKillSwitchIsNamedByItsOutputRuleWithTheCommandThatLetsProbesOut) {
    cli::DoctorReport report = LookedReport();
    cli::InterfaceReport eth1 = Probed("eth1", Ipv4(10, 0, 9, 1), {0, 0});
    eth1.refused = RefusedInterface{{"eth1", Ipv4(10, 0, 9, 1)}, RefusedAt::Send, EPERM};
    report.interfaces = {Probed("eth0", Ipv4(10, 0, 0, 1), {0, 0}), eth1};
    // Used interfaces are checked against the input rules and refused ones against the output
    // rules. Here that means eth0 for replies and eth1 for probes.
    report.firewall.verdict = cli::CheckNftRuleset(ReadFile(DATA / "nft/kill-switch.json"),
                                                   cli::UsedInterfaces(report.interfaces),
                                                   cli::RefusedInterfaces(report.interfaces));
    std::vector<Finding> findings = cli::Findings(report);
    // One finding and not two: the rule found in the output chain explains the refusal and is not
    // listed again by itself.
    ASSERT_EQ(findings.size(), 1U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what, "Find could not use eth1")) << findings[0].what;
    EXPECT_TRUE(Has(findings[0].what, "nft chain inet killswitch output, oifname \"eth1\" drop"))
        << findings[0].what;
    EXPECT_EQ(findings[0].fix,
              "sudo nft 'insert rule inet killswitch output oifname { \"eth1\" } udp dport 8001 "
              "accept'\n");

    // A default firewall report is one in which nobody looked. The refusal is still known from the
    // sockets, but the rule behind it is not, so the fix can only be to run doctor with the rights
    // to read it.
    report.firewall = {};  // not root
    findings = cli::Findings(report);
    EXPECT_TRUE(Has(findings[0].fix, "sudo quernet-cli doctor")) << findings[0].fix;
    EXPECT_FALSE(Has(findings[0].fix, "list ruleset")) << "a look is not a fix";
}

// An uncertain rule must keep its doubt in the finding, in the summary line and in the closing
// words.
TEST(DoctorFindingsTest, AnUnsureDropSaysWhatCannotBeJudgedAndNeverThatNothingHidesAUnit) {
    cli::DoctorReport report = LookedReport();
    report.find = FindResult::NoUnits;
    report.interfaces = {Probed("eth0", Ipv4(10, 0, 0, 1), {0, 0})};
    // The second list is empty because nothing was refused in this report, so no output rule needs
    // checking.
    report.firewall.verdict = cli::CheckNftRuleset(ReadFile(DATA / "nft/unjudged-accept.json"),
                                                   cli::UsedInterfaces(report.interfaces), {});
    const std::vector<Finding> findings = cli::Findings(report);
    // Although no unit answered, the sentence that nothing on this computer hides one must not be
    // added: a rule that may drop replies is reason enough to withhold it.
    ASSERT_EQ(findings.size(), 1U) << All(findings);
    EXPECT_EQ(findings[0].what,
              "The firewall may drop the units' replies on eth0: nft chain inet filter input, "
              "policy drop, unless nft chain inet filter input, meta mark 1 accept # handle 3 "
              "lets them through first. Doctor cannot tell whether it does: it depends on meta "
              "mark 1. To check, let the replies through ahead of it as below and run find again.");
    EXPECT_EQ(findings[0].fix,
              "sudo nft 'insert rule inet filter input iifname { \"eth0\" } udp sport 8001 "
              "accept'\n");
    std::ostringstream text;
    cli::WriteDoctorText(text, report, findings);
    EXPECT_TRUE(Has(text.str(), "Firewall: input rules may drop the units' replies")) << text.str();
    // This searches the complete text, so the word must not appear in any other part of the output
    // for such a report.
    EXPECT_FALSE(Has(text.str(), "nothing")) << text.str();
}

TEST(DoctorFindingsTest, WithoutRootItSaysItCouldNotLookAndHowToCheck) {
    cli::DoctorReport report = LookedReport();
    // The default value again means the rules were not read. This is a finding even though units
    // answered, because a reader could otherwise take the silence for a firewall without blocking
    // rules.
    report.firewall = {};
    report.interfaces = {Probed("eth0", Ipv4(10, 0, 0, 1), {0, 0})};
    const std::vector<Finding> findings = cli::Findings(report);
    ASSERT_EQ(findings.size(), 1U) << All(findings);
    EXPECT_TRUE(Has(findings[0].what, "could not be read without root")) << findings[0].what;
    EXPECT_TRUE(Has(findings[0].fix, "sudo nft list ruleset"));
}

// The sentence is a last resort, given when no unit answered and no other cause was found. Turning
// the result to UnitsFound, with everything else equal, must leave the list empty.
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
    // True by default because most tests want the firewall read; one test clears it to see that no
    // program is started.
    bool superuser = true;
    std::map<std::string, ProgramRun> programs;  // by name; others are not installed
    // Every request is recorded, also one for a program that is not installed, so a test can see
    // what was tried and in which order.
    std::vector<std::vector<std::string>> ran;

    // The table is returned as a copy, so the code under test cannot change the script for a later
    // run.
    ErrorOr<std::vector<InterfaceEntry>> InterfaceTable() override { return table; }
    fs::path Root() const override { return ROOT; }
    bool IsSuperuser() const override { return superuser; }
    // Grows in step with ran: the entry at an index holds the limits of the command at the same
    // index.
    std::vector<RunLimits> limits;

    ProgramRun Run(std::span<const std::string> argv, const RunLimits& within) override {
        ran.emplace_back(argv.begin(), argv.end());
        limits.push_back(within);
        // The command line must hold at least the program's name. Arguments do not influence the
        // answer, so a program gives the same output whatever it is asked.
        const auto found = programs.find(argv.front());
        // A default ProgramRun is one that did not start, which is how a missing program looks to
        // the caller. Returning status 0 with started set would look like a program that had
        // nothing to say.
        return found != programs.end() ? found->second : ProgramRun{};
    }
};

// The sockets and the host describe the same computer from two sides and have to agree: an
// interface that the sockets offer for probing should also have an address row in the host's
// table.
class DoctorTest : public testing::Test {
  protected:
    DoctorTest() {
        // Two interfaces can be probed, lo first and eth0 second. Tests refer to them by this
        // position when they queue a reply or let a call fail.
        sockets.interfaces = {{"lo", Ipv4(127, 0, 0, 1)}, {"eth0", Ipv4(10, 0, 0, 1)}};
        const InterfaceState loopback{true, true, false, false, true};
        // Rows without an address come first and describe the links, then one row follows per
        // address. Rows of one name are merged in the report, which lists lo, eth0, eth1 and tun0.
        // eth1 has no address row, and tun0 has one but is point-to-point, so neither is probed.
        host.table = {
            {"lo", loopback, std::nullopt, 0},
            {"eth0", Up(), std::nullopt, 0},
            {"eth1", Up(), std::nullopt, 0},
            {"tun0", InterfaceState{true, false, false, true, false}, std::nullopt, 0},
            {"lo", loopback, Ipv4(127, 0, 0, 1), 8},
            {"eth0", Up(), Ipv4(10, 0, 0, 1), 24},
            {"tun0", InterfaceState{true, false, false, true, false}, Ipv4(10, 8, 0, 2), 32}};
        // The members are started, status, output and error output. This rule set blocks eth0, so
        // a default run has a firewall finding even when units answer.
        host.programs["nft"] = ProgramRun{true, 0, ReadFile(DATA / "nft/default-deny.json"), ""};
    }

    cli::ExitStatus Run(std::vector<const char*> args) {
        // The parser expects the program's name in front, as in argv, so tests pass just the words
        // after it.
        args.insert(args.begin(), "quernet-cli");
        // A new session is made for each run, but it refers to the fixture's sockets, streams and
        // host, which keep their contents between runs.
        cli::Session session(sockets, out, err, false, &host);
        return cli::RunCommandLine(session, args);
    }

    void UnitAnswers() {
        // The reply is text in padded columns that ends with zero bytes. Those are added through a
        // list of characters, because a string built from a literal would be cut at the first
        // zero.
        const std::string reply =
            "5E6F70 0 10.0.0.12       255.255.255.0   10.0.0.254      "
            "Store room" +
            std::string{'\0', ' ', '0', '\0'};
        // Index 1 is eth0's endpoint, which follows lo's. The sender lies in eth0's subnet, and
        // the reply must be queued before Run is called.
        sockets.Queue(1, reply, std::chrono::milliseconds(20), Ipv4(10, 0, 0, 12));
    }

    FakeSockets sockets;
    FakeHost host;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(DoctorTest, ListsEachInterfaceRunsOneFindAndExitsZeroWhenUnitsAnswer) {
    // The reply has to wait in the fake before the run starts, since nothing else in this test
    // would make a unit answer.
    UnitAnswers();
    EXPECT_EQ(Run({"doctor"}), cli::ExitStatus::Ok) << err.str();
    // lo and eth0 get one probe each. More would mean that doctor ran Find twice or repeated its
    // probes.
    EXPECT_EQ(sockets.sent.size(), 2U) << "one probe on each endpoint, once";
    const std::string text = out.str();
    // Lines are filed under their first word, and a later line with the same first word replaces
    // the earlier one. The [] lookups below create an empty entry for a missing interface, so its
    // check fails and prints the text.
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
    // Both readings of the counter come from the same fixture file, so the difference is 7 - 7 =
    // 0.
    EXPECT_TRUE(Has(text, "1 unit interface answered; 0 replies were dropped")) << text;
    EXPECT_TRUE(Has(text, "eth1 has a link but no IPv4 address")) << text;
    EXPECT_TRUE(Has(text, "nft chain inet filter input, policy drop")) << text;
    // The whole list is compared, which shows that nft ran once and that iptables was not asked as
    // well.
    EXPECT_EQ(host.ran, (std::vector<std::vector<std::string>>{{"nft", "-j", "list", "ruleset"}}));
}

TEST_F(DoctorTest, JsonIsOneObjectAndNoUnitExitsAsFindDoes) {
    // Without an entry the fake answers that nft did not start, which is the condition for falling
    // back to iptables.
    host.programs.erase("nft");
    host.programs["iptables"] =
        ProgramRun{true, 0, ReadFile(DATA / "iptables/default-deny.txt"), ""};
    EXPECT_EQ(Run({"doctor", "--json"}), cli::ExitStatus::NoUnits) << err.str();
    // The last command is checked because the attempt at nft is recorded too.
    EXPECT_EQ(host.ran.back(), (std::vector<std::string>{"iptables", "-S"}))
        << "iptables when there is no nft";
    const json report = json::parse(out.str());
    EXPECT_EQ(report["answered"], 0);
    EXPECT_EQ(report["firewall"]["tool"], "iptables");
    // lo was probed as well but is absent here, as this rule set lets it in. eth1 has no address
    // and is not checked.
    EXPECT_EQ(report["firewall"]["blocking"][0]["interfaces"], json::array({"eth0"}));
    EXPECT_EQ(report["interfaces"][1]["name"], "eth0");
    EXPECT_EQ(report["interfaces"][1]["rp_filter"]["effective"], 1);
    EXPECT_EQ(report["interfaces"][2]["not_probed_because"], "not probed: no IPv4 address");
    EXPECT_FALSE(report["findings"].empty());
}

// Lacking root limits the report but is no failure: the status follows from the unit that
// answered.
TEST_F(DoctorTest, WithoutRootNoProgramRunsAndTheReportSaysWhy) {
    host.superuser = false;
    UnitAnswers();
    EXPECT_EQ(Run({"doctor"}), cli::ExitStatus::Ok);
    EXPECT_TRUE(host.ran.empty());
    EXPECT_TRUE(Has(out.str(), "Firewall: not checked: reading the rules needs root")) << out.str();
}

// Help has to be answered before any work begins, so neither a program nor a probe may have been
// started.
TEST_F(DoctorTest, HelpThatMakesTheManualHasTheSubcommandAndItsStatuses) {
    EXPECT_EQ(Run({"--help"}), cli::ExitStatus::Ok);
    EXPECT_TRUE(Has(out.str(), "quernet-cli doctor [OPTIONS]:")) << out.str();
    EXPECT_TRUE(Has(out.str(), "find, doctor, plan: no unit answered"));
    EXPECT_TRUE(host.ran.empty());
    EXPECT_TRUE(sockets.sent.empty());
}

TEST_F(DoctorTest, AnInterfaceRefusedDuringTheRunIsNamedAndTheOthersStillCount) {
    UnitAnswers();
    // The calls are counted from 1, so the second SendTo fails. The queued reply belongs to eth0's
    // endpoint and no longer counts, which is why the run ends with NoUnits.
    sockets.Fail(FakeSockets::Call::SendTo, 2, EPERM);  // eth0's probe; lo's went out
    EXPECT_EQ(Run({"doctor", "--json"}), cli::ExitStatus::NoUnits) << err.str();
    const json report = json::parse(out.str());
    EXPECT_EQ(report["interfaces"][0]["probed"], true);
    EXPECT_EQ(report["interfaces"][1]["probed"], false);
    EXPECT_EQ(report["interfaces"][1]["not_probed_because"], "refused during the run");
    EXPECT_EQ(host.ran.back(), (std::vector<std::string>{"nft", "-j", "list", "ruleset"}));
    // eth0's replies would be dropped by this rule set, but it was refused and is no longer among
    // the used interfaces, and lo is let in. So the list is empty.
    EXPECT_TRUE(report["firewall"]["blocking"].empty()) << "eth0 was not probed: " << report;
    // EPERM is 1 on Linux, which is the number in the message.
    EXPECT_TRUE(Has(err.str(), "eth0 (10.0.0.1): sendto failed with error 1")) << err.str();
}

/// The finding of a doctor --json report that holds `part`, with its fix; empty when none.
std::pair<std::string, std::string> FindingWith(const json& report, const std::string& part) {
    // The first match in the order of the report wins, so the part has to be specific enough to
    // pick the intended finding.
    for (const json& finding : report["findings"]) {
        if (Has(finding["finding"].get<std::string>(), part)) {
            return {finding["finding"], finding["fix"]};
        }
    }
    // Two empty strings. Callers tell a missing finding by the empty text, as a real one contains
    // the part searched for.
    return {};
}

// Sets started, which separates a program that ran and failed from one that is not installed. The
// flags for a timeout and for too much output keep their defaults and are set by the caller where
// needed.
ProgramRun Ran(int status, std::string out, std::string err = "") {
    ProgramRun run;
    run.started = true;
    run.status = status;
    run.out = std::move(out);
    run.err = std::move(err);
    return run;
}

// Three outcomes must stay apart: no tool, which is no finding, a tool that failed, and a tool
// whose output makes no sense. The advised command belongs to the tool that was really used.
TEST_F(DoctorTest, AFirewallThatCannotBeReadIsSaidWithTheCommandOfItsOwnTool) {
    // 128 + 9 is the usual shell form for a process ended by signal 9. The expected message speaks
    // of the time limit and not of status 137, so the flag has to be looked at before the status.
    ProgramRun hangs = Ran(128 + 9, "{\"nftables\": [");
    hangs.timedOut = true;
    // The flag makes this the overflow case; a hundred bytes are far from the limit. The cut
    // output must not be reported as bad JSON.
    ProgramRun floods = Ran(128 + 9, std::string(100, '['));
    floods.overflowed = true;
    struct Row {
        const char* name;
        std::map<std::string, ProgramRun> programs;
        const char* checked;
        const char* finding;  // empty: no finding about the firewall
        const char* fix;
    };
    // Of an error output of several lines only the first is quoted, so "more" does not appear. The
    // tool's name is put in front even when its message begins with it, hence "iptables:
    // iptables:".
    const Row rows[] = {
        {"neither tool installed", {}, "no tool", "", ""},
        {"nft fails",
         {{"nft", Ran(1, "", "Error: x\nmore")}},
         "failed",
         "Could not read the firewall: nft: Error: x. ",
         "sudo nft list ruleset"},
        {"nft fails without a word",
         {{"nft", Ran(1, "")}},
         "failed",
         "Could not read the firewall: nft: it ended with status 1. ",
         "sudo nft list ruleset"},
        {"nft does not finish",
         {{"nft", hangs}},
         "failed",
         "Could not read the firewall: nft: it did not finish within 5 s. ",
         "sudo nft list ruleset"},
        {"nft writes without end",
         {{"nft", floods}},
         "failed",
         "Could not read the firewall: nft: it wrote more than 16 MiB. ",
         "sudo nft list ruleset"},
        {"nft writes what is not JSON",
         {{"nft", Ran(0, "not json")}},
         "failed",
         "Could not read the firewall: nft: its output is not JSON. ",
         "sudo nft list ruleset"},
        {"iptables fails where there is no nft",
         {{"iptables", Ran(4, "", "iptables: Permission denied")}},
         "failed",
         "Could not read the firewall: iptables: iptables: Permission denied. ",
         "sudo iptables -S INPUT"},
    };
    for (const Row& row : rows) {
        // The fixture lives through all rows, so the programs are replaced and the recorded limits
        // and output are emptied before each run. Otherwise json::parse would meet two objects in
        // a row.
        host.programs = row.programs;
        host.limits.clear();
        out.str("");
        Run({"doctor", "--json"});
        const json report = json::parse(out.str());
        EXPECT_EQ(report["firewall"]["checked"], row.checked) << row.name;
        const auto [finding, fix] = FindingWith(report, "firewall");
        // For the row without a tool the expected text is empty and this passes by itself. The
        // comparison of the fix below is what shows that no firewall finding with a fix was made.
        EXPECT_TRUE(Has(finding, row.finding)) << row.name << ": " << finding;
        EXPECT_EQ(fix, row.fix) << row.name;
        ASSERT_FALSE(host.limits.empty()) << row.name;
        EXPECT_EQ(host.limits.front().time, std::chrono::seconds(5)) << row.name;
        // 16 << 20 is 16,777,216 bytes, the 16 MiB of the message above. The braces make the shift
        // happen in std::size_t.
        EXPECT_EQ(host.limits.front().output, std::size_t{16} << 20) << row.name;
    }
}

/// The default-deny rule set of nft, changed by `edit` into a shape nft never writes.
std::string Edited(const char* file, const std::function<void(json&)>& edit) {
    // The edit gets a reference to the list inside the parsed document, so its changes are in the
    // text that is written out again. Working on parsed JSON keeps the result well formed, and
    // what breaks is the shape alone.
    json ruleset = json::parse(ReadFile(DATA / "nft" / file));
    edit(ruleset["nftables"]);
    return ruleset.dump();
}

TEST_F(DoctorTest, AnyShapeOfTheRulesEndsInAFindingAndAStatusOfFind) {
    // Items of default-deny.json: 0 metainfo, 1 table, 2 chain input, 3 to 6 its rules;
    // jump-drop.json: 4 the rule of input that jumps to lan.
    struct Row {
        // The finding is searched for as a part of the text, so a row may give just the words that
        // identify its case.
        const char* name;
        const char* tool;
        std::string output;
        const char* finding;
    };
    const Row rows[] = {
        {"a chain without hook", "nft",
         Edited("default-deny.json", [](json& items) { items[2]["chain"].erase("hook"); }),
         "Could not read the firewall: nft: chain inet filter input has a type, priority or "
         "policy but no hook."},
        {"a policy that is a number", "nft",
         Edited("default-deny.json", [](json& items) { items[2]["chain"]["policy"] = 1; }),
         "chain inet filter input has a \"policy\" that is neither \"accept\" nor \"drop\""},
        {"a handle that is a text", "nft",
         Edited("default-deny.json", [](json& items) { items[3]["rule"]["handle"] = "x"; }),
         "a rule of chain inet filter input has a \"handle\" that is not a number"},
        {"a jump target that is a number", "nft",
         Edited("jump-drop.json",
                [](json& items) { items[4]["rule"]["expr"][1]["jump"]["target"] = 5; }),
         "a rule of chain ip guard input has a jump whose target is not a chain of its table"},
        {"a jump to a chain that is not there", "nft",
         Edited("jump-drop.json",
                [](json& items) { items[4]["rule"]["expr"][1]["jump"]["target"] = "nowhere"; }),
         "has a jump whose target is not a chain of its table"},
        {"a list that is an object", "nft", R"({"nftables": {"chain": {}}})",
         "its output has no list \"nftables\""},
        {"statements that are not a list", "nft",
         Edited("default-deny.json",
                [](json& items) { items[3]["rule"]["expr"] = json::object(); }),
         "has an \"expr\" that is not a list"},
        {"an item that is not an object", "nft",
         Edited("default-deny.json", [](json& items) { items[1] = 7; }),
         "item 2 of its list is not an object of one member"},
        {"a family that is a number", "nft",
         Edited("default-deny.json", [](json& items) { items[2]["chain"]["family"] = 2; }),
         "item 3 (a chain) has no text \"family\""},
        {"a match without a right side", "nft",
         Edited("default-deny.json",
                [](json& items) { items[3]["rule"]["expr"][0]["match"].erase("right"); }),
         "has a match without a left and a right side"},
        {"JSON nested 100,000 deep", "nft", std::string(100'000, '[') + std::string(100'000, ']'),
         "its output nests deeper than 64 levels"},
        {"a right side nested 100,000 deep", "nft", DeepRight(100'000),
         "its output nests deeper than 64 levels"},
        {"a right side nested deeper than values are judged", "nft", DeepRight(20),
         "The firewall may drop the units' replies on lo and eth0"},
        {"chains nested deeper than the kernel allows", "nft", NestedChains(1000),
         "its jumps nest deeper than the kernel allows"},
        {"iptables: a line that is no rule", "iptables", "-P INPUT DROP\nCOMMIT\n",
         "Could not read the firewall: iptables: line 2 is not a policy"},
        {"iptables: a goto to no chain", "iptables", "-A INPUT -g nowhere\n",
         "line 1 goes to nowhere, which is not a chain"},
        {"iptables: a chain without a name", "iptables", "-A \"\" -j DROP\n-A INPUT -g \"\"\n",
         "line 1 names a chain without a name"},
    };
    for (const Row& row : rows) {
        host.programs = {{row.tool, Ran(0, row.output)}};
        // Each shape is run without and with an answering unit, because the exit status must
        // depend on Find alone. The reply is used up by its run, so the next row starts again
        // without one.
        for (const bool answers : {false, true}) {
            if (answers) {
                UnitAnswers();
            }
            out.str("");
            const cli::ExitStatus status = Run({"doctor", "--json"});
            EXPECT_EQ(status, answers ? cli::ExitStatus::Ok : cli::ExitStatus::NoUnits) << row.name;
            const json report = json::parse(out.str());
            // It is enough that the finding exists. Its fix differs between a rule set that could
            // not be read and one that could not be judged, and is covered by other tests.
            EXPECT_FALSE(FindingWith(report, row.finding).first.empty())
                << row.name << ": " << report["findings"];
        }
    }
}

TEST_F(DoctorTest, EveryTextFromOutsideReachesTheTerminalWithItsControlsShown) {
    const std::string hostile = "eth\x1b]52;c;QQ==\x07";
    // The name comes in through the interface table, and the interface is down, so it is printed
    // in the table, in a finding and in the place of its fix.
    host.table.push_back({hostile, InterfaceState{}, std::nullopt, 0});
    // The literal is split because a hexadecimal escape takes as many digits as follow: written
    // together, \x9b31 would be one value too large for a char. The byte 0x9B is the one-byte form
    // of ESC [, so looking for ESC alone would miss it.
    host.programs = {{"nft", Ran(1, "",
                                 "Error: \x1b[2J\x9b"
                                 "31m gone")}};
    Run({"doctor"});
    const std::string text = out.str();
    EXPECT_TRUE(Has(text, "eth\\x1B]52;c;QQ==\\x07 is down")) << text;
    EXPECT_TRUE(Has(text, "# not printed: the interface name eth\\x1B]52;c;QQ==\\x07")) << text;
    EXPECT_TRUE(Has(text, "nft: Error: \\x1B[2J\\x9B31m gone")) << text;
    // This covers the controls below 0x20 except the newline that ends lines, then DEL, and the
    // range 0x80 to 0x9F. The complete output is examined, so a text that was forgotten elsewhere
    // is caught too.
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
        // Plain char may be signed, and 0x9B would then be -101. The cast makes the range
        // comparisons mean what they say.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || (byte >= 0x7F && byte < 0xA0);
    })) << text;

    // Rule texts of the rule set.
    host.programs = {
        {"nft", Ran(0, Edited("default-deny.json", [](json& items) {
                        items[6]["rule"]["expr"][0]["match"]["right"] = 22;
                        items[6]["rule"]["expr"].push_back({{"comment\x1b[2J", nullptr}});
                    }))}};
    out.str("");
    Run({"doctor"});
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
}

// The bridge is found from the fixture tree, not from the interface table, so this covers the path
// that the earlier test of findings skips by naming br0 itself.
TEST_F(DoctorTest, ABridgesPortIsShownAsOneAndNotFlagged) {
    host.table.push_back({"veth1", Up(), std::nullopt, 0});  // a link to br0 in the fixture
    Run({"doctor"});
    const std::string text = out.str();
    EXPECT_TRUE(Has(text, "not probed: a port of br0")) << text;
    EXPECT_FALSE(Has(text, "veth1 has a link")) << text;
    // eth1 has the same state and no bridge. Its finding shows that the check is still active and
    // was not silenced for both.
    EXPECT_TRUE(Has(text, "eth1 has a link but no IPv4 address")) << text;
}

TEST(DoctorTextTest, AFixOfSeveralLinesGivesEachItsOwnFixLine) {
    // The first fix ends in a newline as the firewall's fixes do, the second does not, like those
    // for interfaces. Neither form may produce an empty fix line or run into the next finding.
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
    // EMFILE is the error for too many open files. As the first socket fails there is nothing to
    // probe with, and the status has to differ from NoUnits, which would claim that a search took
    // place.
    sockets.Fail(FakeSockets::Call::Socket, 1, EMFILE);
    EXPECT_EQ(Run({"doctor"}), cli::ExitStatus::NetworkFailure);
}

}  // namespace
}  // namespace quernet::test
