#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

#include "CliVersion.h"
#include "Discovery.h"
#include "Session.h"
#include "ShownText.h"

namespace quernet::cli {
namespace {

using std::chrono::milliseconds;

constexpr double MAX_WAIT_SECONDS = 600;
constexpr double MAX_VERIFY_SECONDS = 3600;

constexpr const char* DESCRIPTION =
    "Finds Oltrix Web-Server units on the local Ethernet by UDP broadcast and changes their IP "
    "configuration, each change verified. Nothing is sent to a unit before every input has been "
    "checked. Progress goes to standard error while it is a terminal.";

constexpr const char* EXAMPLES = R"(Examples:
  quernet-cli find
                              every unit interface that answers, as a table
  quernet-cli find --json --interface eth1 --expect 12
                              JSON Lines, probing from eth1 only, done as soon as 12 have answered
  quernet-cli set 5E6F70 --ip 10.0.0.99 --netmask 255.255.255.0 --gateway 10.0.0.254
                              fixed addresses for the unit 5E6F70, verified
  quernet-cli set 0A1B2C --second-interface --ip 10.0.1.99 --netmask 255.255.255.0
                              the address of a unit's second interface (Idx 2)
  quernet-cli set 3C4D5E --dhcp
                              the unit takes its address from DHCP
  quernet-cli find --csv > plan.csv
                              a plan of every unit as it is: edit the addresses, then
  quernet-cli apply --dry-run plan.csv
                              check the plan and the units and show the commands, sending nothing
  quernet-cli apply plan.csv
                              send, wait, verify: one result per unit
  sudo quernet-cli doctor
                              why a unit may be missing, with the commands that fix it
)";

constexpr const char* FIND_FOOTER =
    R"(The run sends the probe from every local IPv4 interface (or the ones named) and
lists one line per unit interface, in the order of the window's "Find".

Table columns: ID, DHCP, IP, NETMASK, GATEWAY, IDX, VIA (local interface and
address the reply came in on), FROM (the unit's source address), NAME.

With --json, one object per line with id, dhcp (true/false), ip, netmask,
gateway (dotted, no leading zeros; null when the unit's text is not an address),
name (the unit's bytes as Latin-1, in UTF-8), idx ("1", "2" or "-"), via
{interface, address} and from.

With --csv, the header id,dhcp,ip,netmask,gateway,idx and one line per unit
interface: the columns that apply reads. A cell that a spreadsheet would take
for a formula (=, +, -, @) starts with ', and control characters and
backslashes are written as \xNN; apply reads both back as they were.

Text from a unit or the system reaches the terminal with its control
characters shown as \xNN; JSON is ASCII, the rest escaped as \uXXXX.
)";

constexpr const char* SET_FOOTER =
    R"(Finds first and sends nothing when the ID does not answer or when two units
answer with it. Sends what the window's "Send" sends, from every local IPv4
interface, waits as long as the window's countdown (1.5 s for a unit's first
interface, 9 s otherwise), then finds again until the unit reports the new
configuration or the verify timeout has passed. Prints "verified", "not
verified: the unit reports ..." or "not verified: not seen again".
)";

constexpr const char* APPLY_FOOTER =
    R"(PLAN is a CSV file: a header naming the columns id, dhcp, ip, netmask, gateway
and optionally idx, in any order, then one line per unit interface. dhcp is 1
(the addresses are not read) or 0 (ip and netmask needed; an empty gateway is
0.0.0.0). idx is 2 for a unit's second interface (no DHCP, gateway not sent),
else 1, - or empty. 'find --csv' writes such a file.

The whole plan is checked before anything is sent: every error is named with
its line and column, and so are IDs given twice, fixed addresses given twice,
IDs that do not answer and IDs that two units answer with.

Then every unit gets its command and the longest countdown passes once; a unit
with both interfaces in the plan gets its second command after that countdown
(a unit hears nothing while it takes over a change), and one more countdown
passes. Finds then verify all changes together. One result per line of the
plan: verified, reports other, not seen or not sent.
)";

constexpr const char* DOCTOR_FOOTER =
    R"(Tells what on this computer can keep a unit from being found, each finding in
plain words with the command that fixes it.

Interfaces: up or down, carrier, broadcast or point-to-point, the IPv4
addresses, and whether "Find" probes each and if not why (no address, down,
point-to-point, or refused during the run, as by a VPN's kill switch). Ports
that have a link but no IPv4 address are named with the command that gives
one an address.

Reverse-path filtering (rp_filter) of each interface: strict filtering drops
the replies of units in a foreign subnet and leaves their ARP requests
unanswered. One discovery run, as find makes it, with the kernel's count of
replies dropped by reverse-path filtering read before and after.

As root, the firewall's input rules (nft, else iptables) that drop the units'
replies (UDP from port 8001, new to connection tracking), the output rules that
drop the probes on an interface that refused them, and the rules that let them
through; a rule it cannot judge makes the finding "may drop", with how to check.
Without root it says that it could not look and how to check.

With --json, one object with interfaces, answered, rp_filter_drops, firewall
and findings (each a finding and its fix).
)";

/// The program's --help shows every subcommand in full, notes included: that text is the
/// manual's source, laid out so that help2man makes a section of each subcommand.
class FullHelpFormatter : public CLI::Formatter {
  public:
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        std::string text = CLI::Formatter::make_subcommands(app, CLI::AppFormatMode::Normal);
        if (mode == CLI::AppFormatMode::All) {
            for (const CLI::App* sub : app->get_subcommands({})) {
                text += '\n' + Section(sub);
            }
        }
        return text;
    }

  private:
    std::string Section(const CLI::App* sub) const {
        std::string usage = make_usage(sub, std::string(PROGRAM) + ' ' + sub->get_name());
        usage = usage.substr(usage.find(':') + 2);
        std::string text =
            usage.substr(0, usage.find('\n')) + ":\n  " + sub->get_description() + "\n\n";
        for (const CLI::Option* option : sub->get_options()) {
            if (option != sub->get_help_ptr()) {
                text += make_option(option, option->get_positional());
            }
        }
        std::istringstream footer(sub->get_footer());
        text += '\n';
        for (std::string line; std::getline(footer, line);) {
            text += (line.empty() ? "" : "  ") + line + '\n';
        }
        return text;
    }
};

std::string ExitStatusText() {
    std::ostringstream text;
    text << "Exit status:\n";
    for (const ExitStatusMeaning& meaning : EXIT_STATUS_MEANINGS) {
        text << "  " << Code(meaning.status) << "  " << meaning.meaning << '\n';
    }
    return text.str();
}

std::string VersionText() {
    return std::string(PROGRAM) + ' ' + std::string(VERSION) + '\n' + std::string(PRODUCT_NAME) +
           ", command line\n" + std::string(LEGAL_COPYRIGHT);
}

/// A usage error found after CLI11's own checks: told like CLI11's.
ExitStatus UsageError(std::ostream& err, std::string_view subcommand, const std::string& message) {
    err << PROGRAM << ' ' << subcommand << ": " << message << "\nTry '" << PROGRAM << ' '
        << subcommand << " --help'.\n";
    return ExitStatus::Usage;
}

/// CLI::Range lets NaN through, as every comparison with it is false, and llround of NaN or an
/// infinity has no value: every number an option takes must be finite.
const CLI::Validator FINITE(
    [](const std::string& input) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(input.c_str(), &end);
        if (end != input.c_str() && *end == '\0' && !std::isfinite(value)) {
            return "Value " + input + " is not a finite number";
        }
        return {};  // a number, or what CLI11 itself will refuse as none
    },
    "");

milliseconds Seconds(double seconds) {
    return milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

struct SetOptions {
    std::string id;
    bool dhcp = false;
    std::string ip;
    std::string netmask;
    std::string gateway;
    bool secondInterface = false;
    bool noVerify = false;
    double verifySeconds = 0;
};

/// The addresses of `set` as "Send" reads them, or the usage error that names the wrong one.
std::variant<Request, ExitStatus> CheckSet(const SetOptions& options, std::ostream& err) {
    if (options.secondInterface && options.dhcp) {
        return UsageError(err, "set", "a unit's second interface cannot take DHCP");
    }
    SetRequest request;
    request.change.id = options.id;
    request.change.secondInterface = options.secondInterface;
    request.change.dhcp = options.dhcp;
    request.verify = !options.noVerify;
    request.verifyTimeout = Seconds(options.verifySeconds);
    if (options.dhcp) {
        return request;
    }
    if (options.ip.empty() && options.netmask.empty()) {
        return UsageError(err, "set", "give --dhcp, or --ip and --netmask");
    }
    struct Named {
        WrongEntry wrong;
        const char* option;
        const std::string& text;
        const char* rule;
    };
    constexpr const char* FOUR_NUMBERS = "four numbers from 0 to 255, separated by dots";
    const Named named[] = {
        {WrongEntry::Ip, "--ip", options.ip, FOUR_NUMBERS},
        {WrongEntry::Netmask, "--netmask", options.netmask, FOUR_NUMBERS},
        {WrongEntry::Gateway, "--gateway", options.gateway,
         "four numbers from 0 to 255, separated by dots, or none"},
    };
    const WrongEntry wrong =
        ReadNewAddresses(ParseAddressEntry(options.ip), ParseAddressEntry(options.netmask),
                         ParseAddressEntry(options.gateway), request.change.addresses);
    for (const Named& n : named) {
        if (n.wrong == wrong) {
            return UsageError(
                err, "set",
                std::string("wrong ") + n.option + " \"" + ShownUtf8(n.text) + "\": " + n.rule);
        }
    }
    return request;
}

}  // namespace

std::variant<Request, ExitStatus> ParseCommandLine(std::span<const char* const> args,
                                                   std::ostream& out, std::ostream& err) {
    CLI::App app(DESCRIPTION, std::string(PROGRAM));
    app.set_version_flag("--version", VersionText(), "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.require_subcommand(1);
    app.formatter(std::make_shared<FullHelpFormatter>());
    app.footer(std::string(EXAMPLES) + '\n' + ExitStatusText());
    app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
        const std::vector<std::string> rest = failed->remaining();
        const std::string what = failed->get_subcommands().empty() && !rest.empty()
                                     ? "unknown subcommand \"" + rest.front() +
                                           "\" (there are find, set, apply and doctor)"
                                     : e.what();
        // CLI11's messages quote the arguments, which may come from anywhere.
        std::string text;
        std::istringstream lines(what);
        for (std::string line; std::getline(lines, line);) {
            text += std::string(PROGRAM) + ": " + ShownUtf8(line) + '\n';
        }
        return text + "Try '" + std::string(PROGRAM) + " --help'.\n";
    });

    FindRequest find;
    bool json = false;
    bool csv = false;
    double waitSeconds = FIND_PASSES * FIND_PASS_MS / 1000.0;
    CLI::App* findCommand =
        app.add_subcommand("find", "List the units that answer, one line per unit interface");
    findCommand->footer(FIND_FOOTER);
    auto* jsonFlag = findCommand->add_flag("--json", json, "JSON Lines: one object per line");
    findCommand->add_flag("--csv", csv, "CSV with the columns that apply reads")
        ->excludes(jsonFlag);
    findCommand
        ->add_option("--interface", find.interfaces,
                     "Probe only from this local interface (repeatable)")
        ->type_name("NAME")
        ->allow_extra_args(false);
    auto* waitOption =
        findCommand->add_option("--wait", waitSeconds, "Listen this long (default 3), in 0.1 s")
            ->type_name("SECONDS")
            ->check(FINITE)
            ->check(CLI::Range(FIND_PASS_MS / 1000.0, MAX_WAIT_SECONDS));
    findCommand
        ->add_option("--expect", find.expect,
                     "End as soon as N distinct unit interfaces have answered")
        ->type_name("N")
        ->check(CLI::PositiveNumber);

    SetOptions set;
    set.verifySeconds = DEFAULT_VERIFY_TIMEOUT.count() / 1000.0;
    CLI::App* setCommand = app.add_subcommand(
        "set", "Give one unit interface DHCP or fixed addresses, and verify the change");
    setCommand->footer(SET_FOOTER);
    setCommand->add_option("ID", set.id, "The unit's ID as find lists it")->required();
    auto* dhcpFlag = setCommand->add_flag("--dhcp", set.dhcp, "The unit takes DHCP");
    auto* ipOption = setCommand->add_option("--ip", set.ip, "New IP address")->type_name("A");
    auto* netmaskOption =
        setCommand->add_option("--netmask", set.netmask, "New netmask")->type_name("M");
    auto* gatewayOption =
        setCommand->add_option("--gateway", set.gateway, "New gateway (default 0.0.0.0)")
            ->type_name("G");
    dhcpFlag->excludes(ipOption)->excludes(netmaskOption)->excludes(gatewayOption);
    ipOption->needs(netmaskOption);
    netmaskOption->needs(ipOption);
    gatewayOption->needs(ipOption);
    setCommand->add_flag("--second-interface", set.secondInterface,
                         "Address the unit's second interface (Idx 2): IP and netmask only");
    auto* noVerifyFlag =
        setCommand->add_flag("--no-verify", set.noVerify, "Send, and do not wait or find again");
    const auto addVerifyTimeout = [](CLI::App* command, double& seconds) {
        return command
            ->add_option("--verify-timeout", seconds,
                         "Find again for this long after the countdown (default 30)")
            ->type_name("SECONDS")
            ->check(FINITE)
            ->check(CLI::Range(0.0, MAX_VERIFY_SECONDS));
    };
    addVerifyTimeout(setCommand, set.verifySeconds)->excludes(noVerifyFlag);

    ApplyRequest apply;
    bool applyJson = false;
    double applyVerifySeconds = DEFAULT_VERIFY_TIMEOUT.count() / 1000.0;
    CLI::App* applyCommand =
        app.add_subcommand("apply", "Re-address the units of a plan, each change verified");
    applyCommand->footer(APPLY_FOOTER);
    applyCommand->add_option("PLAN", apply.plan, "The plan, a CSV file")->required();
    applyCommand->add_flag("--dry-run", apply.dryRun,
                           "Check the plan and the units, print what would be sent, send nothing");
    applyCommand->add_flag("--json", applyJson, "Results as JSON Lines");
    addVerifyTimeout(applyCommand, applyVerifySeconds);

    DoctorRequest doctor;
    bool doctorJson = false;
    CLI::App* doctorCommand = app.add_subcommand(
        "doctor", "Tell why units may not be found on this computer, and how to fix it");
    doctorCommand->footer(DOCTOR_FOOTER);
    doctorCommand->add_flag("--json", doctorJson, "The report as one JSON object");

    try {
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::CallForHelp&) {
        // The program's own help is the manual's source: every subcommand in full.
        out << (app.get_subcommands().empty() ? app.help("", CLI::AppFormatMode::All) : app.help());
        return ExitStatus::Ok;
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? ExitStatus::Ok : ExitStatus::Usage;
    }

    if (findCommand->parsed()) {
        find.format = json  ? OutputFormat::JsonLines
                      : csv ? OutputFormat::Csv
                            : OutputFormat::Table;
        if (waitOption->count() > 0) {
            find.passes = static_cast<int>(std::ceil(waitSeconds * 1000 / FIND_PASS_MS - 1e-9));
        }
        return find;
    }
    if (setCommand->parsed()) {
        return CheckSet(set, err);
    }
    if (doctorCommand->parsed()) {
        doctor.format = doctorJson ? OutputFormat::JsonLines : OutputFormat::Table;
        return doctor;
    }
    apply.format = applyJson ? OutputFormat::JsonLines : OutputFormat::Table;
    apply.verifyTimeout = Seconds(applyVerifySeconds);
    return apply;
}

}  // namespace quernet::cli
