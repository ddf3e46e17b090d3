// The command line: what each subcommand's options ask for, and the usage errors that end the
// program before anything is sent.

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "FakeSockets.h"

namespace quernet::test {
namespace {

using cli::ApplyRequest;
using cli::Code;
using cli::DEFAULT_VERIFY_TIMEOUT;
using cli::EXIT_STATUS_MEANINGS;
using cli::ExitStatus;
using cli::ExitStatusMeaning;
using cli::FindRequest;
using cli::OutputFormat;
using cli::ParseCommandLine;
using cli::Request;
using cli::SetRequest;

// One parse and all it produced. The variant holds either the request to carry out or the status
// to end with, never both, and the two strings hold what was written to each stream, so a test can
// check the outcome and the text together.
struct Parsed {
    std::variant<Request, ExitStatus> result;
    std::string out;
    std::string err;
};

// Takes the vector by value because the program's name is inserted in front as the first argument.
// Tests list only what a user types after it, and an empty list is the program run with nothing at
// all.
Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quernet-cli");
    std::ostringstream out;
    std::ostringstream err;
    auto result = ParseCommandLine(args, out, err);
    return {std::move(result), out.str(), err.str()};
}

/// The request of the kind T, or T's defaults after a failed expectation.
template <class T>
T As(const Parsed& parsed) {
    // Two variants are unwrapped in turn: the result first, for a request and not a status, then
    // the request, for the subcommand's own kind. These are EXPECTs since gtest's ASSERT macros
    // work only in functions that return void; the test goes on with a default T instead of
    // dereferencing null. When a usage error came back, the first failure prints its message.
    const auto* request = std::get_if<Request>(&parsed.result);
    EXPECT_NE(request, nullptr) << parsed.err;
    const T* wanted = request ? std::get_if<T>(request) : nullptr;
    EXPECT_NE(wanted, nullptr);
    return wanted ? *wanted : T{};
}

// Gives -1 when the parse produced a request. That lies outside the 0 to 13 listed by the help, so
// comparing it with Ok or Usage fails the test instead of passing by accident.
ExitStatus StatusOf(const Parsed& parsed) {
    const auto* status = std::get_if<ExitStatus>(&parsed.result);
    return status ? *status : static_cast<ExitStatus>(-1);
}

TEST(CommandLine, FindDefaultsToTheWindowsRun) {
    const FindRequest find = As<FindRequest>(Parse({"find"}));
    EXPECT_EQ(find.format, OutputFormat::Table);
    EXPECT_TRUE(find.interfaces.empty());
    // Zero passes and zero expected units mean that the option was not given. A typed --expect 0
    // is a usage error, so the two cannot be confused.
    EXPECT_EQ(find.passes, 0);
    EXPECT_EQ(find.expect, 0U);
}

TEST(CommandLine, FindOptions) {
    const FindRequest find = As<FindRequest>(
        Parse({"find", "--json", "--interface", "eth1", "--interface", "br0", "--expect", "7"}));
    EXPECT_EQ(find.format, OutputFormat::JsonLines);
    // A repeated --interface adds to the list, in the order typed, and does not replace the
    // earlier one.
    EXPECT_EQ(find.interfaces, (std::vector<std::string>{"eth1", "br0"}));
    EXPECT_EQ(find.expect, 7U);
    // Parsed separately, because --json and --csv together are a usage error.
    EXPECT_EQ(As<FindRequest>(Parse({"find", "--csv"})).format, OutputFormat::Csv);
}

struct WaitCase {
    const char* seconds;
    // The wait in passes of 100 ms, with a started pass counted whole: 1.25 s is 12.5 passes, so
    // 13.
    int passes;
};

class FindWaitTest : public testing::TestWithParam<WaitCase> {};

TEST_P(FindWaitTest, ListensInWholePasses) {
    EXPECT_EQ(As<FindRequest>(Parse({"find", "--wait", GetParam().seconds})).passes,
              GetParam().passes);
}

// 0.1 s is exactly one pass, while 0.05 s is refused among the usage errors. 0.3 has no exact
// binary form, so this case catches a conversion whose tiny error would give 2 or 4 passes instead
// of 3.
INSTANTIATE_TEST_SUITE_P(Seconds, FindWaitTest,
                         testing::Values(WaitCase{"3", 30}, WaitCase{"0.1", 1},
                                         WaitCase{"1.25", 13}, WaitCase{"10", 100},
                                         WaitCase{"0.3", 3}));

TEST(CommandLine, SetFixedAddresses) {
    const SetRequest set =
        As<SetRequest>(Parse({"set", "0A1B2C", "--ip", "192.168.001.10", "--netmask",
                              "255.255.255.0", "--verify-timeout", "4.5"}));
    EXPECT_EQ(set.change.id, "0A1B2C");
    EXPECT_FALSE(set.change.dhcp);
    EXPECT_FALSE(set.change.secondInterface);
    // The address is stored in normal form: the padded 001 is read as decimal and comes out as 1.
    EXPECT_EQ(set.change.addresses.ip, "192.168.1.10");
    EXPECT_EQ(set.change.addresses.netmask, "255.255.255.0");
    // An omitted --gateway becomes the all-zero address, not an empty string.
    EXPECT_EQ(set.change.addresses.gateway, "0.0.0.0");
    EXPECT_FALSE(set.dryRun);
    // Seconds on the command line, with a fraction allowed, become milliseconds: 4.5 gives 4500.
    EXPECT_EQ(set.delivery.verifyTimeout, std::chrono::milliseconds(4500));
    EXPECT_EQ(set.delivery.attempts, cli::DEFAULT_ATTEMPTS);
}

TEST(CommandLine, SetDhcpAndSecondInterface) {
    const SetRequest dhcp = As<SetRequest>(Parse({"set", "3C4D5E", "--dhcp", "--no-verify"}));
    EXPECT_TRUE(dhcp.change.dhcp);
    EXPECT_EQ(dhcp.change.addresses.ip, "");
    // Without verification the timeout is empty, which differs from a timeout of zero: apply
    // accepts --verify-timeout 0 and keeps it as a value of 0 ms.
    EXPECT_FALSE(dhcp.delivery.verifyTimeout) << "no find after the command";
    // One attempt, whatever the default, since without a find nothing tells which units need the
    // command again. Asking for more along with --no-verify is a usage error.
    EXPECT_EQ(dhcp.delivery.attempts, 1);
    const SetRequest second =
        As<SetRequest>(Parse({"set", "0A1B2C", "--second-interface", "--ip", "10.0.1.5",
                              "--netmask", "255.255.255.0", "--gateway", "10.0.1.1"}));
    EXPECT_TRUE(second.change.secondInterface);
    EXPECT_EQ(second.change.addresses.gateway, "10.0.1.1");
    EXPECT_EQ(second.delivery.verifyTimeout, DEFAULT_VERIFY_TIMEOUT);
    const SetRequest dryRun =
        As<SetRequest>(Parse({"set", "3C4D5E", "--dhcp", "--dry-run", "--attempts", "2"}));
    EXPECT_TRUE(dryRun.dryRun);
    EXPECT_EQ(dryRun.delivery.attempts, 2);
}

TEST(CommandLine, Apply) {
    const ApplyRequest apply = As<ApplyRequest>(Parse({"apply", "plan.csv", "--dry-run"}));
    EXPECT_EQ(apply.plan, "plan.csv");
    EXPECT_TRUE(apply.dryRun);
    EXPECT_FALSE(apply.skipMissing);
    EXPECT_EQ(apply.format, OutputFormat::Table);
    // Zero stands for a rate that was not given; a typed --rate 0 is refused, so it cannot arrive
    // here by request.
    EXPECT_EQ(apply.delivery.rate, 0) << "the default, from the interfaces";
    EXPECT_EQ(apply.delivery.attempts, cli::DEFAULT_ATTEMPTS);
    EXPECT_EQ(apply.delivery.verifyTimeout, DEFAULT_VERIFY_TIMEOUT);
    const ApplyRequest paced =
        As<ApplyRequest>(Parse({"apply", "p.csv", "--rate", "250", "--attempts", "3",
                                "--skip-missing", "--verify-timeout", "0"}));
    EXPECT_EQ(paced.delivery.rate, 250);
    EXPECT_EQ(paced.delivery.attempts, 3);
    EXPECT_TRUE(paced.skipMissing);
    EXPECT_EQ(paced.delivery.verifyTimeout, std::chrono::milliseconds(0));
    // The option comes before the plan here and after it above: both orders must parse.
    EXPECT_EQ(As<ApplyRequest>(Parse({"apply", "--json", "p.csv"})).format,
              OutputFormat::JsonLines);
}

struct UsageCase {
    const char* name;
    std::vector<const char*> args;
    const char* says;  // a part of what goes to standard error
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of UsageCase.
// Without it, a failure would show the case as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, EndsWithStatusTwoAndSaysWhy) {
    const Parsed parsed = Parse(GetParam().args);
    EXPECT_EQ(StatusOf(parsed), ExitStatus::Usage);
    EXPECT_NE(parsed.err.find(GetParam().says), std::string::npos) << parsed.err;
    // Errors go to standard error alone, so a script that reads standard output never takes a
    // message for data.
    EXPECT_EQ(parsed.out, "");
}

// Each case's name becomes part of its test's name through the lambda at the end, so names must be
// unique and made of letters, digits and underscores. "nan" and "inf" have cases because the
// standard conversions accept them as numbers. The short addresses "10.0.0" and "10" have theirs
// because some classic address parsers, such as inet_aton, would take them.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    testing::Values(
        UsageCase{"NoSubcommand", {}, "quernet-cli: "},
        UsageCase{"UnknownSubcommand", {"list"}, "list"},
        UsageCase{"JsonAndCsv", {"find", "--json", "--csv"}, "--csv"},
        UsageCase{"WaitTooShort", {"find", "--wait", "0.05"}, "--wait"},
        UsageCase{"ExpectZero", {"find", "--expect", "0"}, "--expect"},
        UsageCase{"WaitNotANumber", {"find", "--wait", "nan"}, "not a finite number"},
        UsageCase{"VerifyTimeoutInfinite",
                  {"set", "0A1B2C", "--dhcp", "--verify-timeout", "inf"},
                  "not a finite number"},
        UsageCase{"SetWithoutId", {"set", "--dhcp"}, "ID"},
        UsageCase{"SetWithoutConfiguration", {"set", "0A1B2C"}, "--dhcp, or --ip and --netmask"},
        UsageCase{"DhcpAndIp", {"set", "0A1B2C", "--dhcp", "--ip", "1.2.3.4"}, "--dhcp"},
        UsageCase{"IpWithoutNetmask", {"set", "0A1B2C", "--ip", "1.2.3.4"}, "--netmask"},
        UsageCase{"WrongIp",
                  {"set", "0A1B2C", "--ip", "10.0.0", "--netmask", "255.0.0.0"},
                  "wrong --ip \"10.0.0\""},
        UsageCase{"WrongNetmask",
                  {"set", "0A1B2C", "--ip", "10.0.0.5", "--netmask", "255.255.0"},
                  "wrong --netmask \"255.255.0\""},
        UsageCase{
            "WrongGateway",
            {"set", "0A1B2C", "--ip", "10.0.0.5", "--netmask", "255.0.0.0", "--gateway", "10"},
            "wrong --gateway \"10\""},
        UsageCase{"DhcpOnSecondInterface",
                  {"set", "0A1B2C", "--dhcp", "--second-interface"},
                  "second interface cannot take DHCP"},
        UsageCase{"NoVerifyWithTimeout",
                  {"set", "0A1B2C", "--dhcp", "--no-verify", "--verify-timeout", "3"},
                  "--verify-timeout"},
        UsageCase{"NoVerifyWithAttempts",
                  {"set", "0A1B2C", "--dhcp", "--no-verify", "--attempts", "3"},
                  "--attempts"},
        UsageCase{"ApplyWithoutPlan", {"apply"}, "PLAN"},
        UsageCase{"RateZero", {"apply", "p.csv", "--rate", "0"}, "--rate"},
        UsageCase{"NoAttempts", {"apply", "p.csv", "--attempts", "0"}, "--attempts"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpListsEverySubcommandOptionAndExitStatus) {
    const Parsed parsed = Parse({"--help"});
    EXPECT_EQ(StatusOf(parsed), ExitStatus::Ok);
    for (const char* part :
         {"quernet-cli find [OPTIONS]:", "quernet-cli set [OPTIONS] ID:",
          "quernet-cli apply [OPTIONS] PLAN:", "--interface", "--expect", "--second-interface",
          "--verify-timeout", "--dry-run", "--rate", "--attempts", "--skip-missing"}) {
        EXPECT_NE(parsed.out.find(part), std::string::npos) << part;
    }
    // The expected lines are built from the same table the help uses, so a status added there is
    // covered without a change here.
    for (const ExitStatusMeaning& meaning : EXIT_STATUS_MEANINGS) {
        const std::string line =
            "  " + std::to_string(Code(meaning.status)) + "  " + std::string(meaning.meaning);
        EXPECT_NE(parsed.out.find(line), std::string::npos) << line;
    }
}

// Scripts test the numbers, so each is pinned here as a literal, apart from the table --help is
// printed from: renumbering a status must fail a test.
TEST(CommandLine, ExitStatusNumbersStayPut) {
    const Parsed parsed = Parse({"--help"});
    // Each literal is a number and the start of its meaning. The two leading spaces matter: they
    // keep "  2  " from matching inside the line for 12, where a 1 stands before the 2.
    for (const char* line :
         {"  0  find, doctor: units answered", "  1  a socket could not be",
          "  2  wrong options or arguments", "  3  find, doctor, plan: no unit",
          "  4  set, apply, plan: an ID did not answer",
          "  5  set, apply: two units answer with one ID", "  6  apply, audit: the plan has errors",
          "  7  set, apply, commission: a unit answered",
          "  8  set, apply, commission: a unit did not answer again",
          "  9  set, apply: an address is in use", "  10  open: this computer has no direct route",
          "  11  open: the unit is reached directly, but nothing",
          "  12  find --expect N: some, but fewer",
          "  13  commission: the record is not a regular file"}) {
        EXPECT_NE(parsed.out.find(line), std::string::npos) << line;
    }
}

TEST(CommandLine, WatchDefaultsAndOptions) {
    const cli::WatchRequest defaults = As<cli::WatchRequest>(Parse({"watch"}));
    EXPECT_EQ(defaults.timing.interval, std::chrono::milliseconds(2000));
    EXPECT_EQ(defaults.timing.goneAfter, 3);
    EXPECT_EQ(defaults.format, OutputFormat::Table);
    const cli::WatchRequest given = As<cli::WatchRequest>(Parse(
        {"watch", "--json", "--interval", "0.5", "--gone-after", "5", "--interface", "eth1"}));
    EXPECT_EQ(given.timing.interval, std::chrono::milliseconds(500));
    EXPECT_EQ(given.timing.goneAfter, 5);
    EXPECT_EQ(given.format, OutputFormat::JsonLines);
    EXPECT_EQ(given.interfaces, std::vector<std::string>{"eth1"});
    EXPECT_EQ(StatusOf(Parse({"watch", "--gone-after", "0"})), ExitStatus::Usage);
    // The interval has a lower limit above 0.1 s, though find accepts that as a wait; the 0.5 s
    // above is within it.
    EXPECT_EQ(StatusOf(Parse({"watch", "--interval", "0.1"})), ExitStatus::Usage);
}

TEST(CommandLine, CommissionTakesTheChoiceOfPlanAndARecord) {
    const auto commission = As<cli::CommissionRequest>(
        Parse({"commission", "--range", "10.0.0.100-10.0.0.199", "--netmask", "255.255.255.0",
               "--gateway", "10.0.0.254", "--where-ip", "192.168.1.100", "--order", "name",
               "--record", "line3.csv"}));
    EXPECT_EQ(commission.record, "line3.csv");
    // The range is split at the dash and, like the other addresses here, held as a parsed address,
    // where set keeps text.
    EXPECT_EQ(commission.choice.range.first, Ipv4(10, 0, 0, 100));
    EXPECT_EQ(commission.choice.gateway, Ipv4(10, 0, 0, 254));
    EXPECT_EQ(commission.choice.whereIp, Ipv4(192, 168, 1, 100));
    EXPECT_EQ(commission.choice.order, cli::PlanOrder::Name);
    // With --dhcp the range, netmask and gateway can all be left out; the record cannot, as the
    // first row below shows.
    EXPECT_TRUE(As<cli::CommissionRequest>(Parse({"commission", "--dhcp", "--record", "r.csv"}))
                    .choice.dhcp);
    struct Row {
        const char* name;
        std::vector<const char*> args;
        const char* says;
    };
    // The last row is complete except for an octet of 999, above the limit of 255, so only
    // --where-ip can be at fault. These rows share one test, so each failure prints the row's
    // name.
    for (const Row& row :
         {Row{"no record", {"commission", "--dhcp"}, "--record is required"},
          Row{"no range", {"commission", "--record", "r.csv"}, "give --range, or --dhcp"},
          Row{"wrong address",
              {"commission", "--record", "r.csv", "--range", "10.0.0.1-10.0.0.9", "--netmask",
               "255.255.255.0", "--where-ip", "10.0.0.999"},
              "commission: wrong --where-ip"}}) {
        const Parsed parsed = Parse(row.args);
        EXPECT_EQ(StatusOf(parsed), ExitStatus::Usage) << row.name;
        EXPECT_NE(parsed.err.find(row.says), std::string::npos) << row.name << ": " << parsed.err;
    }
}

TEST(CommandLine, SubcommandHelpAndVersion) {
    const Parsed help = Parse({"set", "--help"});
    // Help wins over the missing ID, which without --help would be a usage error.
    EXPECT_EQ(StatusOf(help), ExitStatus::Ok);
    EXPECT_NE(help.out.find("Usage: quernet-cli set [OPTIONS] ID"), std::string::npos);
    // Only set's own help is printed. The word must not appear in it anywhere, so the table of
    // exit statuses, which names apply, cannot be added to it without changing this test.
    EXPECT_EQ(help.out.find("apply"), std::string::npos);
    const Parsed version = Parse({"--version"});
    EXPECT_EQ(StatusOf(version), ExitStatus::Ok);
    // Only the major version is pinned, so minor releases leave the test alone.
    EXPECT_TRUE(version.out.starts_with("quernet-cli 1.")) << version.out;
}

}  // namespace
}  // namespace quernet::test
