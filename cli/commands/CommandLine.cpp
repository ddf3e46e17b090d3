/*
 * Turns the program's arguments into one request for the chosen subcommand, or into an exit status
 * when the run ends here, after help, version or a usage error. ParseCommandLine binds each option
 * to a local variable or request field, lets CLI11 fill and check them, and then completes the
 * request of the subcommand that was parsed. What CLI11's own checks do not cover, such as the
 * form of addresses and some combinations of options, is left to CheckSet and CheckPlan, which
 * report through UsageError. The long texts are the notes of --help, which FullHelpFormatter joins
 * into one text for the manual.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>

#include "AddressEntry.h"
#include "CliVersion.h"
#include "Discovery.h"
#include "Refusal.h"
#include "Session.h"
#include "ShownText.h"

namespace quernet::cli {
namespace {

using std::chrono::milliseconds;

// The limits here are inclusive, as CLI::Range takes both ends. This one also bounds the number of
// passes that --wait is turned into.
constexpr double MAX_WAIT_SECONDS = 600;
constexpr double MAX_VERIFY_SECONDS = 3600;
constexpr int MAX_ATTEMPTS = 100;
// Above zero, so that a rate always gives a finite pause between commands: 0.01 a second is one
// command in 100 s.
constexpr double MIN_RATE = 0.01;
constexpr double MAX_RATE = 1e6;
// Holds for watch and commission alike, which share the option through addTiming. 0.5 s becomes
// 500 ms in Seconds.
constexpr double MIN_INTERVAL_SECONDS = 0.5;
constexpr double MAX_INTERVAL_SECONDS = 3600;
constexpr int MAX_GONE_AFTER = 1000;

// The compiler joins the pieces into one string, so each piece but the last has to end with its
// own blank.
constexpr const char* DESCRIPTION =
    "Finds Oltrix Web-Server units on the local Ethernet by UDP broadcast and changes their IP "
    "configuration, each change verified. Nothing is sent to a unit before every input has been "
    "checked. Progress goes to standard error while it is a terminal.";

// A raw string: the backslash at the end of a line is printed as it is, so that a long example can
// be pasted into a shell as one command. It comes first in the program's footer, before the
// address rules and the exit statuses.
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
                              send what differs, paced; verify; send again what did not
                              take: one result per line
  quernet-cli apply plan.csv
                              again: every line "unchanged", nothing sent
  sudo quernet-cli plan --where-ip 192.168.1.100 --range 10.0.0.100-10.0.0.199 \
      --netmask 255.255.255.0 --gateway 10.0.0.254 > plan.csv
                              a free address each for the units at the factory address,
                              probed for on the link (as root)
  quernet-cli audit plan.csv
                              whether the units are still as planned, sending nothing
  quernet-cli set 5E6F70 --ip 10.0.0.1 --netmask 255.0.0.0 --force address-in-use
                              send although this computer has the address (says so)
  quernet-cli watch --json
                              units appearing, changing and leaving, until Ctrl-C
  sudo quernet-cli commission --where-ip 192.168.1.100 --range 10.0.0.100-10.0.0.199 \
      --netmask 255.255.255.0 --gateway 10.0.0.254 --record line3.csv
                              each new unit at the factory address gets the next free
                              address as it is plugged in, verified and recorded
  sudo quernet-cli doctor
                              why a unit may be missing, with the commands that fix it
  quernet-cli open 00A0B0
                              the unit's web page in the browser, or why this computer
                              cannot reach it and the command that makes it reachable
)";

// As a raw string it can hold quotes and \xNN without escapes. It begins right after the
// parenthesis, since a line break there would put an empty line before the notes. Section indents
// each line by two blanks, so the text itself starts at the left margin.
constexpr const char* FIND_FOOTER =
    R"(The run sends the probe from every local IPv4 interface (or the ones named) and
lists one line per unit interface, in the order of the window's "Find".

Table columns: ID, DHCP, IP, NETMASK, GATEWAY, IDX, VIA (local interface and
address the reply came in on), FROM (the unit's source address), CONFLICT,
REACH, NAME. CONFLICT names who else has the IP the unit interface reports: the
IDs of other unit interfaces that report it and "this computer" when one of the
computer's interfaces has it (three named, the rest counted), or "-". The
number of unit interfaces in conflict goes to standard error.

REACH tells whether this computer can reach the IP the unit interface reports,
from the kernel's routing table (nothing is sent to the unit for it): "direct"
(the route leaves by the interface the unit answered on, without a gateway),
"gateway" (by that interface through a gateway, which must forward to it),
"other interface" (the route leaves by another interface), "none" (no route,
or the IP is this computer's or a broadcast address), "unknown" (the kernel
could not be asked, or the unit reports no IP). Heard is not reachable: only a
"direct" unit's web page can be opened; 'open' says how to reach the others.

With --json, one object per line with id, dhcp (true/false), ip, netmask,
gateway (dotted, no leading zeros; null when the unit's text is not an address),
name (the unit's bytes as Latin-1, in UTF-8), idx ("1", "2" or "-"), via
{interface, address}, from, conflicts (the IDs and "this computer", every
one of them; empty when none), conflict_count and reach (as REACH; null when
unknown).

With --csv, the header id,name,dhcp,ip,netmask,gateway,idx,via,reach (via:
the local interface; reach: as REACH, empty when unknown) and one line per unit
interface: a plan of every unit as it is. A cell that a spreadsheet would take for a formula (=, +, -, @) starts
with ', and control characters and backslashes are written as \xNN; apply
and audit read both back as they were.

Text from a unit or the system reaches the terminal with its control
characters shown as \xNN; JSON is ASCII, the rest escaped as \uXXXX.
)";

// The exit statuses, times and option names in these notes are typed by hand, unlike the list that
// ExitStatusText makes from a table. Who changes one of those values has to look for it in the
// notes too.
constexpr const char* SET_FOOTER =
    R"(Sends nothing when a fixed configuration breaks an address rule (below; exit
status 2). Finds first and sends nothing when the ID does not answer, when two
units answer with it, or when the new IP is in use (exit status 9): another
unit interface reports it, this computer has it, or, as root, a host on the
link of the interface the unit answered on answers an ARP probe for it
(without root the link is not probed, and that is said). Each refusal names
its rule and who holds the address; --force RULE lets that one pass and says
so. Sends nothing either when the unit already reports the configuration asked
for ("unchanged"). Sends what the window's "Send" sends, from every local IPv4
interface, waits as long as the window's countdown (1.5 s for a unit's first
interface, 9 s otherwise) and finds again; while the unit reports something
else or is not heard, sends again, up to --attempts commands in all. Then finds
again until the unit is heard or the verify timeout has passed. Prints
"unchanged", "verified after N attempts", "not verified after N attempts: the
unit reports ..." or "...: not seen again". With --dry-run: what the unit
reports, what is planned (or "unchanged") and the command, sending nothing.
)";

// The figures hang together: 200 us a datagram is 5,000 a second, so 1,000 a second keeps such a
// unit busy a fifth of the time, and 20,000 commands at 1,000 a second take 20 s. The default rate
// is also told in the help of --rate, so a new default changes both texts and these sums.
constexpr const char* APPLY_FOOTER =
    R"(PLAN is a CSV file: a header naming the columns id, dhcp, ip, netmask, gateway
and optionally idx, in any order, then one line per unit interface; other
columns (name and via, which find and plan write, or notes) are let be. Fields
are separated by commas, or by semicolons when the header is. dhcp is 1 (the
addresses are not read) or 0 (ip and netmask needed; an empty gateway is
0.0.0.0). idx is 2 for a unit's second interface (no DHCP, no gateway), else
1, - or empty. An ID matches whatever the case of its letters, and also
without the leading zeros a spreadsheet drops (A0B0 for 00A0B0) when exactly
one answering unit's ID is that. 'find --csv' and 'plan' write such files.

The whole plan is checked before anything is sent: every error is named with
its line and column, and so are the address rules each line breaks (below;
exit status 6), IDs given twice, fixed addresses given twice, IDs that do not
answer, IDs that two units answer with, and new IPs in use as for set (exit
status 9). A swap is no conflict: an IP that a unit of the plan moves off may
go to another. --force RULE lets a rule (or address-in-use) pass and says so.
With --skip-missing, the lines whose ID does not answer are "not found" and the
rest goes on.

A plan is the state the units should be in. A line whose unit already reports
its configuration is "unchanged" and gets nothing, so a plan applied again
changes nothing. The other lines get their commands, no faster than --rate a
second, then the longest countdown passes and a find shows which units took
them. The lines whose unit reports something else or was not heard get their
command again, up to --attempts commands each, each attempt paced and followed
by its countdown and find. A unit with both interfaces in the plan gets its
second command after a countdown (a unit hears nothing while it takes over a
change). After the last attempt, finds go on for the units not heard until the
verify timeout.

Commands go out from the interfaces their units were heard on. Every unit on the
segment hears every command, once for each of those interfaces, and the probes
of the finds: the rate protects the slowest unit, not this computer. The default lets each unit hear 1,000
datagrams a second: 1,000 commands a second from one interface, 500 from two.
A small unit that takes 200 us for each datagram it hears and holds 8 it has not
yet taken in (5,000 a second) is then busy a fifth of the time, and a pause of
this computer that brings a few commands together never fills its queue. At
that rate 20,000 units get their commands in 20 s.

One result per line of the plan: verified (and after how many attempts),
unchanged, reports other (what the unit reports after the last attempt), not
seen, not found or not sent. Then the summary on standard error: how many
verified, unchanged, not verified and not sent; with --json also as the last
object, {"summary": {...}}. With --dry-run: for each line the ID, the unit's
name, what it reports now, what is planned (or "unchanged") and the command,
sending nothing.
)";

constexpr const char* PLAN_FOOTER =
    R"(Makes one find and writes a plan, the CSV that apply reads (columns id, name,
dhcp, ip, netmask, gateway, idx, via), to standard output: one line per chosen
unit interface, in the order of --order (id; name, then id; or found: the
order the units answered in). Sends nothing but the find's probe and, as root, ARP probes.

Chosen are the unit interfaces that meet every filter given (every one without
a filter): --id (any of those given), --where-ip, --where-dhcp, --interface
(the local interface a unit answered on).

With --dhcp each gets DHCP (a second interface, which cannot, is left out and
named). Else each gets, in order, the next address of --range that no unit
interface outside the choice reports, no interface of this computer has, that
is not the gateway, that a unit may have under the netmask (no network or
broadcast address), and, as root, that no host answers an ARP probe for on the
link (all probes at once; without root the link is not probed, and that is
said); a second interface gets no gateway. --range is FIRST-LAST, or A.B.C.D/P
for every host address of that subnet (then --netmask defaults to /P's). The
netmask and gateway are held to the address rules, and a range too small for
the choice is refused (exit status 2), before anything is written.
)";

// The statuses are told in the order in which Audit picks them: one line that differs gives 7 even
// when others are missing.
constexpr const char* AUDIT_FOOTER =
    R"(Compares the units with a plan (as apply reads it), with one find; sends
nothing else. One line per line of the plan: "as planned", "differs" (with what
the unit reports) or "missing" (no unit interface of that ID answered); then
each answering unit interface that the plan does not name, as "not in plan".
Table columns: LINE, ID, IDX, STATE, REPORTED; with --json one object per line
with line (null when not in plan), id, idx, state and reported (as find --json
writes a unit; null when missing).

Exit status 0 when every line is as planned, 7 when one differs, else 4 when
one is missing.
)";

constexpr const char* WATCH_FOOTER =
    R"(Makes a discovery run every --interval seconds (each listening as long, at
most 3 s) and prints an event when a unit interface appears, when what it
reports changes (each field that did, old and new), and when it is gone: not
heard in --gone-after runs in a row. A unit interface is its ID, its Idx and the
local interface it answers on. Each event line has the time (UTC), the event,
the unit's fields, via (local interface and address) and from (the unit's
source address); with --json one object per line with time, event, the fields
of find --json and, for a change, changes: [{field, old, new}].

Runs until SIGINT or SIGTERM, then prints a summary (runs, appeared, changed,
gone, present; with --json as the last object) and exits 0.
)";

constexpr const char* COMMISSION_FOOTER =
    R"(Watches as watch does; each unit interface that appears, is not in the
record and is chosen (--where-ip, --where-dhcp, --interface as for plan) gets
DHCP or the next free address of --range, by the rules of plan: no address a
unit reports, this computer has or the record gives, and as root none a host
answers an ARP probe for. The unit interfaces of one run go in the order of
--order, each with its own address; the commands are paced, verified and sent
again as apply does.

Each result is appended to the record (CSV: id, name, dhcp, ip, netmask,
gateway, idx, via as apply and audit read them, then time, before (what the unit
reported) and result) and flushed at once, and one line goes to standard output:
"00A0B0 Workshop: 10.0.0.101 verified". A unit interface that is not verified
after its last attempt is recorded with the result and the watch goes on.
Started again with the same record, it goes on where it stopped: the unit
interfaces in the record are not touched again and their addresses are not
given again. The record must be a regular file (made when there is none).

SIGINT or SIGTERM ends it once the units in progress are done, with the
summary (as apply's); a second SIGINT ends it at once. Exit status 0, or 7 or
8 as apply's when a unit was recorded as not verified.
)";

// Only the heading and its introduction: ParseCommandLine puts what RulesHelp() returns right
// behind it. The text ends with a line break so that the first rule starts on its own line.
constexpr const char* RULES_HEAD =
    R"(Address rules:
  A fixed configuration that set or apply is to send, and the netmask and
  gateway of plan, are held to these rules; each refusal names its rule, and
  set and apply send all the same with --force RULE (repeatable), saying so.
  The window keeps the rules of its own "Send".
)";

constexpr const char* OPEN_FOOTER =
    R"(Finds the unit as set does (exit status 4 when the ID does not answer, 5 when
two units answer with it) and asks the kernel for its route to the IP the unit
reports, from the interface it answered on (as REACH of find).

When the route is "direct", connects to the TCP port (80, or --port) within
2 s, closes the connection again, and opens http://IP/ with the desktop's
browser (xdg-open), or with --print only prints the URL. When nothing accepts
the connection: exit status 11, with what was tried.

Otherwise it sends nothing to the unit, says in plain words why it cannot be
reached, and prints the command that makes it reachable without changing
anything else, with the command that takes it away again (exit status 10): an
address for this computer in the unit's subnet, on the interface the unit
answered on, that no unit that answered reports as its IP or gateway and, as
root, that no host on the link answers an ARP probe for (highest first):
  sudo ip address add 192.168.7.254/24 dev eth0
Where another interface of this computer has the unit's subnet, a route to the
unit alone (sudo ip route add 192.168.7.20/32 dev eth0) in its place.
set and apply tell the same after their results when a unit's new address is
not reached directly, and doctor lists such units among its findings.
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

Units that answer but that this computer does not reach directly at the IP
they report (REACH of find), with the command that makes them reachable as open
gives it; one finding for each subnet and interface.
With --json, one object with interfaces, answered, rp_filter_drops, firewall
and findings (each a finding and its fix).
)";

/// The program's --help shows every subcommand in full, notes included: that text is the
/// manual's source, laid out so that help2man makes a section of each subcommand.
class FullHelpFormatter : public CLI::Formatter {
  public:
    // CLI11 calls this for the list of subcommands within a help text. The base class is asked for
    // the short list whatever the mode, as its own form for All would print each subcommand in its
    // layout and the sections below would repeat it.
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        std::string text = CLI::Formatter::make_subcommands(app, CLI::AppFormatMode::Normal);
        if (mode == CLI::AppFormatMode::All) {
            // The empty filter selects every subcommand that was declared. Without an argument,
            // get_subcommands() gives just those parsed from the command line, which is what
            // ParseCommandLine asks for, and here that list would be empty.
            for (const CLI::App* sub : app->get_subcommands({})) {
                text += '\n' + Section(sub);
            }
        }
        return text;
    }

  private:
    // Builds one section: the usage line as heading, the description, the options, then the notes.
    // The heading ends with a colon at the left margin and what belongs to it is indented.
    std::string Section(const CLI::App* sub) const {
        std::string usage = make_usage(sub, std::string(PROGRAM) + ' ' + sub->get_name());
        // Cuts the label off CLI11's usage text by skipping to the colon and over the blank behind
        // it: "Usage: quernet-cli find [OPTIONS]" becomes "quernet-cli find [OPTIONS]". This
        // depends on the label ending in a colon and one blank, so check it when CLI11 or the
        // label changes.
        usage = usage.substr(usage.find(':') + 2);
        std::string text =
            usage.substr(0, usage.find('\n')) + ":\n  " + sub->get_description() + "\n\n";
        for (const CLI::Option* option : sub->get_options()) {
            // Each subcommand takes over the program's help flag, which the full help already
            // lists once among the program's own options.
            if (option != sub->get_help_ptr()) {
                // The second argument tells CLI11 to lay out a positional such as ID or PLAN by
                // its name rather than as a flag.
                text += make_option(option, option->get_positional());
            }
        }
        std::istringstream footer(sub->get_footer());
        text += '\n';
        // getline drops the line breaks, so each line gets its own again. Empty lines stay empty
        // rather than becoming two trailing blanks.
        for (std::string line; std::getline(footer, line);) {
            text += (line.empty() ? "" : "  ") + line + '\n';
        }
        return text;
    }
};

// Made from EXIT_STATUS_MEANINGS in the order of that table, so a status added there appears in
// the help without a change here.
std::string ExitStatusText() {
    std::ostringstream text;
    text << "Exit status:\n";
    for (const ExitStatusMeaning& meaning : EXIT_STATUS_MEANINGS) {
        text << "  " << Code(meaning.status) << "  " << meaning.meaning << '\n';
    }
    return text.str();
}

// The first line has to stay the program's name, a blank and the version, because help2man takes
// both from there. The text ends without a line break, as CLI11 adds one when it prints the
// version.
std::string VersionText() {
    return std::string(PROGRAM) + ' ' + std::string(VERSION) + '\n' + std::string(PRODUCT_NAME) +
           ", command line\n" + std::string(LEGAL_COPYRIGHT);
}

/// A usage error found after CLI11's own checks: told like CLI11's.
ExitStatus UsageError(std::ostream& err, std::string_view subcommand, const std::string& message) {
    // The message is written as it stands. An argument quoted in it has to go through ShownUtf8 in
    // the caller, or its control characters would reach the terminal.
    err << PROGRAM << ' ' << subcommand << ": " << message << "\nTry '" << PROGRAM << ' '
        << subcommand << " --help'.\n";
    // Returning the status lets a caller report and leave in one statement, as an ExitStatus
    // converts to the variants the checks return.
    return ExitStatus::Usage;
}

/// CLI::Range lets NaN through, as every comparison with it is false, and llround of NaN or an
/// infinity has no value: every number an option takes must be finite.
const CLI::Validator FINITE(
    [](const std::string& input) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(input.c_str(), &end);
        // Refuses only text that strtod reads to its end and that gives no finite value: "nan",
        // "inf" and also "1e999", which overflows to infinity. For "12x" the end is not reached
        // and for "x" nothing is read, so both pass here and are left to CLI11's conversion.
        if (end != input.c_str() && *end == '\0' && !std::isfinite(value)) {
            return "Value " + input + " is not a finite number";
        }
        return {};  // a number, or what CLI11 itself will refuse as none
    },
    "");

// Rounds to the nearest millisecond. Cutting off would lose one where the product falls just
// short: 1.001 times 1000 is slightly below 1001 in binary. The argument must be finite, which the
// check FINITE ensures for values from the command line, and their ranges end at 3600 s, or
// 3,600,000 ms.
milliseconds Seconds(double seconds) {
    return milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

// The values of `set` as typed. CLI11 keeps references to the members, so the object must live
// until parsing is over. The addresses stay text until CheckSet reads them, which lets an error
// quote what was entered.
struct SetOptions {
    std::string id;
    bool dhcp = false;
    std::string ip;
    std::string netmask;
    std::string gateway;
    bool secondInterface = false;
    bool dryRun = false;
    int attempts = DEFAULT_ATTEMPTS;
    bool noVerify = false;
    // A placeholder: ParseCommandLine puts the default timeout here before it declares the option.
    double verifySeconds = 0;
    std::vector<std::string> force;
};

/// The addresses of `set` as "Send" reads them, or the usage error that names the wrong one.
std::variant<Request, ExitStatus> CheckSet(const SetOptions& options, std::ostream& err) {
    // This pair is not among the exclusions declared to CLI11, which cover --dhcp with the address
    // options, so it is refused here.
    if (options.secondInterface && options.dhcp) {
        return UsageError(err, "set", "a unit's second interface cannot take DHCP");
    }
    SetRequest request;
    request.change.id = options.id;
    request.change.secondInterface = options.secondInterface;
    request.change.dhcp = options.dhcp;
    request.dryRun = options.dryRun;
    // With --no-verify there is one command and no timeout at all. That differs from
    // --verify-timeout 0, which gives a timeout of 0 ms and leaves the number of attempts as it
    // was chosen.
    request.delivery.attempts = options.noVerify ? 1 : options.attempts;
    request.delivery.verifyTimeout =
        options.noVerify ? std::nullopt : std::optional(Seconds(options.verifySeconds));
    request.force = options.force;
    // Leaves before any address is read. None is lost by this, as CLI11 has refused --dhcp
    // together with --ip, --netmask or --gateway.
    if (options.dhcp) {
        return request;
    }
    // --ip and --netmask need each other, so when both are missing the user has given neither kind
    // of configuration. Without this test the empty address would go on to be read and the message
    // could not name --dhcp as the other choice.
    if (options.ip.empty() && options.netmask.empty()) {
        return UsageError(err, "set", "give --dhcp, or --ip and --netmask");
    }
    // Ties each WrongEntry to the option, the text and the rule that the message needs. The text
    // is a reference into the options, so the table may not outlive them.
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
    // One call reads all three entries, takes request.change.addresses to put the result in, and
    // returns which entry is wrong.
    const WrongEntry wrong =
        ReadNewAddresses(ParseAddressEntry(options.ip), ParseAddressEntry(options.netmask),
                         ParseAddressEntry(options.gateway), request.change.addresses);
    // At most one row can match, since the rows have different entries. When none does, no address
    // is at fault and the loop ends without a message.
    for (const Named& n : named) {
        if (n.wrong == wrong) {
            return UsageError(
                err, "set",
                std::string("wrong ") + n.option + " \"" + ShownUtf8(n.text) + "\": " + n.rule);
        }
    }
    return request;
}

// The options as typed that addChoice declares for both plan and commission. Only plan offers
// --id, so for commission the list of IDs stays empty and does not narrow the choice.
struct PlanOptions {
    std::string range;
    std::string netmask;
    std::string gateway;
    bool dhcp = false;
    std::vector<std::string> ids;
    std::string whereIp;
    std::string whereDhcp;
    std::vector<std::string> interfaces;
    std::string order = "id";
};

/// The addresses and choice of `plan` as numbers, or the usage error that names the wrong one.
std::variant<PlanRequest, ExitStatus> CheckPlan(const PlanOptions& options, std::ostream& err,
                                                std::string_view subcommand) {
    PlanRequest request;
    request.dhcp = options.dhcp;
    request.ids = options.ids;
    request.interfaces = options.interfaces;
    // The option accepts only id, name and found, so the last branch stands for "id", which is
    // also the default. A new order needs its word both here and in the check of the option, or it
    // would silently sort by ID.
    request.order = options.order == "name"    ? PlanOrder::Name
                    : options.order == "found" ? PlanOrder::Found
                                               : PlanOrder::Id;
    // No option and "0" are different things: without the option whereDhcp stays unset and filters
    // nothing, while "0" sets it to false and chooses the units with DHCP off.
    if (!options.whereDhcp.empty()) {
        request.whereDhcp = options.whereDhcp == "1";
    }
    const auto wrong = [&err, subcommand](const char* option, const std::string& text) {
        return UsageError(err, subcommand,
                          std::string("wrong ") + option + " \"" + ShownUtf8(text) +
                              "\": four numbers from 0 to 255, separated by dots");
    };
    // Read before the return for DHCP, because the filter applies whichever configuration the
    // chosen units get.
    if (!options.whereIp.empty()) {
        request.whereIp = ParseFullAddress(options.whereIp);
        if (!request.whereIp) {
            return wrong("--where-ip", options.whereIp);
        }
    }
    // The rest concerns only fixed addresses. CLI11 has already refused --range, --netmask and
    // --gateway beside --dhcp, so nothing the user gave is dropped.
    if (options.dhcp) {
        return request;
    }
    if (options.range.empty()) {
        return UsageError(err, subcommand, "give --range, or --dhcp");
    }
    std::string error;
    const auto range = ParseAddressRange(options.range, error);
    if (!range) {
        return UsageError(err, subcommand,
                          "wrong --range \"" + ShownUtf8(options.range) + "\": " + error);
    }
    request.range = *range;
    // A range written A.B.C.D/P brings its own netmask, FIRST-LAST does not. That is why --range
    // alone passes CLI11's checks and the missing netmask is found only here.
    if (options.netmask.empty() && !range->netmask) {
        return UsageError(err, subcommand, "give --netmask with a range FIRST-LAST");
    }
    const auto netmask =
        options.netmask.empty() ? range->netmask : ParseFullAddress(options.netmask);
    // Only a --netmask that cannot be read gets here, as the case without any netmask has just
    // been refused. So the message always has a text to quote.
    if (!netmask) {
        return wrong("--netmask", options.netmask);
    }
    request.netmask = *netmask;
    // Without the option the gateway keeps the value that PlanRequest starts with.
    if (!options.gateway.empty()) {
        const auto gateway = ParseFullAddress(options.gateway);
        if (!gateway) {
            return wrong("--gateway", options.gateway);
        }
        request.gateway = *gateway;
    }
    return request;
}

}  // namespace

// Gives back a request only when there is something to run. After help or version the status is
// Ok, after an error Usage, and the text has been written by then, so the caller only has to end
// with that status. HelpMain.cpp depends on this. The first argument is the program's name and is
// not parsed.
std::variant<Request, ExitStatus> ParseCommandLine(std::span<const char* const> args,
                                                   std::ostream& out, std::ostream& err) {
    // The name is fixed, so help and messages say the same whatever argv[0] holds. Help flag,
    // formatter and failure message are set before the first add_subcommand, because a subcommand
    // copies them from its parent when it is added.
    CLI::App app(DESCRIPTION, std::string(PROGRAM));
    app.set_version_flag("--version", VersionText(), "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    // Exactly one subcommand: none is an error, and a second name is not taken as another one. The
    // choice of request at the end of this function depends on it.
    app.require_subcommand(1);
    app.formatter(std::make_shared<FullHelpFormatter>());
    app.footer(std::string(EXAMPLES) + '\n' + RULES_HEAD + RulesHelp() + '\n' + ExitStatusText());
    // Makes the text for every error that CLI11 finds. Arguments left over while no subcommand was
    // recognized mean a mistyped one: "quernet-cli fnid" leaves "fnid", and the message names it
    // and lists the real ones. That list is typed by hand and grows with each new subcommand. In
    // all other cases CLI11's message is used.
    app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
        const std::vector<std::string> rest = failed->remaining();
        const std::string what = failed->get_subcommands().empty() && !rest.empty()
                                     ? "unknown subcommand \"" + rest.front() +
                                           "\" (there are find, set, apply, plan, audit, "
                                           "watch, commission, open and doctor)"
                                     : e.what();
        // CLI11's messages quote the arguments, which may come from anywhere.
        std::string text;
        // Split into lines first, so that each line of a longer message gets the program's name
        // and the line breaks themselves are not passed to ShownUtf8.
        std::istringstream lines(what);
        for (std::string line; std::getline(lines, line);) {
            text += std::string(PROGRAM) + ": " + ShownUtf8(line) + '\n';
        }
        return text + "Try '" + std::string(PROGRAM) + " --help'.\n";
    });

    FindRequest find;
    // Two flags for what becomes one format, which is chosen after parsing. As --csv excludes
    // --json, at most one of them is true.
    bool json = false;
    bool csv = false;
    double waitSeconds = FIND_PASSES * FIND_PASS_MS / 1000.0;
    CLI::App* findCommand =
        app.add_subcommand("find", "List the units that answer, one line per unit interface");
    findCommand->footer(FIND_FOOTER);
    auto* jsonFlag = findCommand->add_flag("--json", json, "JSON Lines: one object per line");
    findCommand->add_flag("--csv", csv, "CSV with the columns that apply reads")
        ->excludes(jsonFlag);
    // The option fills a list, and CLI11 would let such an option take several words in a row.
    // Without extra arguments each --interface takes one name and is repeated for more.
    findCommand
        ->add_option("--interface", find.interfaces,
                     "Probe only from this local interface (repeatable)")
        ->type_name("NAME")
        ->allow_extra_args(false);
    // The option is kept because its count tells later whether --wait was given at all. The lower
    // limit is one pass, so a given time always makes at least one.
    auto* waitOption =
        findCommand->add_option("--wait", waitSeconds, "Listen this long (default 3), in 0.1 s")
            ->type_name("SECONDS")
            ->check(FINITE)
            ->check(CLI::Range(FIND_PASS_MS / 1000.0, MAX_WAIT_SECONDS));
    // Zero is refused, since a run that ends after no answers would have nothing to wait for.
    findCommand
        ->add_option("--expect", find.expect,
                     "End as soon as N distinct unit interfaces have answered")
        ->type_name("N")
        ->check(CLI::PositiveNumber);

    SetOptions set;
    // Milliseconds to seconds for the option; CheckSet turns them back with Seconds.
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
    // An exclusion holds in both directions, whichever option comes first on the command line.
    dhcpFlag->excludes(ipOption)->excludes(netmaskOption)->excludes(gatewayOption);
    // Either of the two alone is refused, and --gateway needs --ip and through it --netmask.
    // CheckSet counts on this when it takes two empty texts as no addresses given.
    ipOption->needs(netmaskOption);
    netmaskOption->needs(ipOption);
    gatewayOption->needs(ipOption);
    setCommand->add_flag("--second-interface", set.secondInterface,
                         "Address the unit's second interface (Idx 2): IP and netmask only");
    // Shared by set and apply so that the option reads the same in both. CLI11 keeps the reference
    // it is given, so the variable must live until parsing is over; the same holds for the helpers
    // below.
    const auto addDryRun = [](CLI::App* command, bool& dryRun) {
        command->add_flag("--dry-run", dryRun,
                          "Check and show what the unit reports, what is planned and the command; "
                          "send nothing");
    };
    addDryRun(setCommand, set.dryRun);
    // Returns the option so that set can exclude it with --no-verify. The default named in the
    // help is only text: without the option the variable keeps the value it had before.
    const auto addAttempts = [](CLI::App* command, int& attempts) {
        return command
            ->add_option("--attempts", attempts,
                         "Commands to a unit interface at most, while it reports something else "
                         "or is not heard (default 5)")
            ->type_name("N")
            ->check(CLI::Range(1, MAX_ATTEMPTS));
    };
    auto* attemptsOption = addAttempts(setCommand, set.attempts);
    auto* noVerifyFlag = setCommand->add_flag("--no-verify", set.noVerify,
                                              "Send once, and do not wait or find again");
    // --no-verify means a single command, so a number of attempts beside it would contradict it.
    // It is refused rather than ignored.
    attemptsOption->excludes(noVerifyFlag);
    // Zero is allowed and means no further finds for units not heard, apart from those that belong
    // to the attempts. CLI::Range alone would let NaN through, hence FINITE.
    const auto addVerifyTimeout = [](CLI::App* command, double& seconds) {
        return command
            ->add_option("--verify-timeout", seconds,
                         "After the last attempt, find again this long while a unit is not "
                         "heard (default 30)")
            ->type_name("SECONDS")
            ->check(FINITE)
            ->check(CLI::Range(0.0, MAX_VERIFY_SECONDS));
    };
    addVerifyTimeout(setCommand, set.verifySeconds)->excludes(noVerifyFlag);
    const std::vector<std::string> forceNames = ForceNames();
    const auto addForce = [&forceNames](CLI::App* command, std::vector<std::string>& names) {
        // One rule for each --force. If the option took several words, the ID in "set --force
        // address-in-use 5E6F70" could be read as a second rule. A name that is not in the list is
        // refused while parsing, so a misspelt rule ends the run before anything is sent.
        command
            ->add_option("--force", names,
                         "Send although the address rule RULE (or address-in-use) refuses it, "
                         "and say so (repeatable)")
            ->type_name("RULE")
            ->check(CLI::IsMember(forceNames))
            ->allow_extra_args(false);
    };
    addForce(setCommand, set.force);

    ApplyRequest apply;
    bool applyJson = false;
    // Kept apart from the request, which holds a duration: the option works in seconds and the
    // value is converted after parsing.
    double applyVerifySeconds = DEFAULT_VERIFY_TIMEOUT.count() / 1000.0;
    CLI::App* applyCommand = app.add_subcommand(
        "apply", "Bring the units to the configuration a plan gives them, each change verified");
    applyCommand->footer(APPLY_FOOTER);
    applyCommand->add_option("PLAN", apply.plan, "The plan, a CSV file")->required();
    addDryRun(applyCommand, apply.dryRun);
    applyCommand->add_flag("--json", applyJson, "Results as JSON Lines, the summary last");
    // No default is set here, because it depends on how many interfaces the commands go out on,
    // which is known only after the find: 1,000 a second with one, 500 with two.
    applyCommand
        ->add_option("--rate", apply.delivery.rate,
                     "Send no more than N commands a second (default: 1,000 divided by the "
                     "interfaces they go out on)")
        ->type_name("N")
        ->check(FINITE)
        ->check(CLI::Range(MIN_RATE, MAX_RATE));
    addAttempts(applyCommand, apply.delivery.attempts);
    applyCommand->add_flag("--skip-missing", apply.skipMissing,
                           "Go on without the lines whose ID does not answer (\"not found\")");
    addVerifyTimeout(applyCommand, applyVerifySeconds);
    addForce(applyCommand, apply.force);

    // What plan and commission give, and to which unit interfaces.
    const auto addChoice = [](CLI::App* command, PlanOptions& choice) {
        auto* range =
            command
                ->add_option(
                    "--range", choice.range,
                    "The addresses to hand out: FIRST-LAST, or A.B.C.D/P (its host addresses)")
                ->type_name("RANGE");
        auto* netmask =
            command->add_option("--netmask", choice.netmask, "The netmask of every address")
                ->type_name("M");
        auto* gateway =
            command->add_option("--gateway", choice.gateway, "The gateway (default 0.0.0.0)")
                ->type_name("G");
        auto* dhcp = command->add_flag("--dhcp", choice.dhcp, "Give the units chosen DHCP");
        // DHCP leaves nothing to hand out, so it excludes all that describes addresses. The
        // filters and the order below stay allowed with it.
        dhcp->excludes(range)->excludes(netmask)->excludes(gateway);
        // The need goes one way only: a netmask without a range is refused here, but a range
        // without a netmask may be of the form A.B.C.D/P. CheckPlan tells the two forms apart.
        netmask->needs(range);
        gateway->needs(range);
        command->add_option("--where-ip", choice.whereIp, "Choose the units that report this IP")
            ->type_name("A");
        // As only "0" and "1" get through, CheckPlan may take everything but "1" as off.
        command
            ->add_option("--where-dhcp", choice.whereDhcp,
                         "Choose the units with DHCP on (1) or off (0)")
            ->type_name("0|1")
            ->check(CLI::IsMember({"0", "1"}));
        command
            ->add_option("--interface", choice.interfaces,
                         "Choose the units heard on this local interface (repeatable)")
            ->type_name("NAME")
            ->allow_extra_args(false);
        command
            ->add_option("--order", choice.order,
                         "The order of the units: id (default), name or found")
            ->type_name("ORDER")
            ->check(CLI::IsMember({"id", "name", "found"}));
    };

    PlanOptions plan;
    CLI::App* planCommand = app.add_subcommand(
        "plan", "Write a plan that gives the units chosen the next free addresses of a range");
    planCommand->footer(PLAN_FOOTER);
    addChoice(planCommand, plan);
    // Declared for plan alone and not in addChoice: commission chooses among units as they appear
    // and takes no IDs.
    planCommand->add_option("--id", plan.ids, "Choose the unit with this ID (repeatable)")
        ->type_name("ID")
        ->allow_extra_args(false);

    // The pointer is null for a command without --gone-after, as commission is; watch passes its
    // own counter. The interval is a reference because both commands have one.
    const auto addTiming = [](CLI::App* command, double& intervalSeconds, int* goneAfter) {
        command
            ->add_option("--interval", intervalSeconds,
                         "A discovery run every S seconds (default 2), in 0.1 s")
            ->type_name("S")
            ->check(FINITE)
            ->check(CLI::Range(MIN_INTERVAL_SECONDS, MAX_INTERVAL_SECONDS));
        if (goneAfter != nullptr) {
            command
                ->add_option("--gone-after", *goneAfter,
                             "A unit is gone when not heard in N runs in a row (default 3)")
                ->type_name("N")
                ->check(CLI::Range(1, MAX_GONE_AFTER));
        }
    };

    WatchRequest watch;
    bool watchJson = false;
    // Used when --interval is not given. The help text names the same 2 s, here and for
    // commission, so the three places change together.
    double watchInterval = 2;
    CLI::App* watchCommand = app.add_subcommand(
        "watch", "Tell units appearing, changing and leaving, until SIGINT or SIGTERM");
    watchCommand->footer(WATCH_FOOTER);
    watchCommand->add_flag("--json", watchJson, "JSON Lines: one object per event");
    addTiming(watchCommand, watchInterval, &watch.timing.goneAfter);
    watchCommand
        ->add_option("--interface", watch.interfaces,
                     "Probe only from this local interface (repeatable)")
        ->type_name("NAME")
        ->allow_extra_args(false);

    PlanOptions commissionChoice;
    CommissionRequest commission;
    bool commissionJson = false;
    double commissionInterval = 2;
    CLI::App* commissionCommand = app.add_subcommand(
        "commission", "Give each unit that appears the next free address, verified, and record it");
    commissionCommand->footer(COMMISSION_FOOTER);
    addChoice(commissionCommand, commissionChoice);
    // Required, as the record is what lets a run started again know which units are done.
    commissionCommand
        ->add_option("--record", commission.record,
                     "The record, a CSV file: appended to, and read when started again")
        ->type_name("FILE")
        ->required();
    commissionCommand->add_flag("--json", commissionJson,
                                "Results as JSON Lines, the summary last");
    addTiming(commissionCommand, commissionInterval, nullptr);
    addAttempts(commissionCommand, commission.delivery.attempts);

    AuditRequest audit;
    bool auditJson = false;
    CLI::App* auditCommand = app.add_subcommand(
        "audit", "Tell whether the units are as a plan has them, sending nothing");
    auditCommand->footer(AUDIT_FOOTER);
    auditCommand->add_option("PLAN", audit.plan, "The plan, a CSV file")->required();
    auditCommand->add_flag("--json", auditJson, "One JSON object per line");

    OpenRequest open;
    CLI::App* openCommand = app.add_subcommand(
        "open", "Open a unit's web page, or tell why it cannot be reached and how to reach it");
    openCommand->footer(OPEN_FOOTER);
    openCommand->add_option("ID", open.id, "The unit's ID as find lists it")->required();
    openCommand->add_flag("--second-interface", open.secondInterface,
                          "The unit's second interface (Idx 2)");
    openCommand->add_flag("--print", open.print, "Print the URL rather than open the browser");
    // Port 0 is outside the range, since nothing can be connected to there.
    openCommand->add_option("--port", open.port, "The web server's TCP port (default 80)")
        ->type_name("N")
        ->check(CLI::Range(1, 65535));

    DoctorRequest doctor;
    bool doctorJson = false;
    CLI::App* doctorCommand = app.add_subcommand(
        "doctor", "Tell why units may not be found on this computer, and how to fix it");
    doctorCommand->footer(DOCTOR_FOOTER);
    doctorCommand->add_flag("--json", doctorJson, "The report as one JSON object");

    try {
        // Every result other than success arrives as an exception. CallForHelp derives from
        // ParseError, so its handler has to come first, or the general one would print the help in
        // CLI11's short form. Help for a named subcommand takes the other branch of the choice
        // below, where CLI11 passes the call on to that subcommand.
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::CallForHelp&) {
        // The program's own help is the manual's source: every subcommand in full.
        out << (app.get_subcommands().empty() ? app.help("", CLI::AppFormatMode::All) : app.help());
        return ExitStatus::Ok;
    } catch (const CLI::ParseError& e) {
        // --version also ends here, with code 0 and its text on the normal output. CLI11's own
        // error codes are replaced by Usage, as their numbers could be mistaken for this program's
        // exit statuses.
        const int code = app.exit(e, out, err);
        return code == 0 ? ExitStatus::Ok : ExitStatus::Usage;
    }

    if (findCommand->parsed()) {
        find.format = json  ? OutputFormat::JsonLines
                      : csv ? OutputFormat::Csv
                            : OutputFormat::Table;
        // Without --wait the number of passes stays as FindRequest has it, rather than being
        // worked out from the default.
        if (waitOption->count() > 0) {
            // Rounds up to whole passes, so the run never listens for less than was asked: with
            // passes of 100 ms, 0.25 s is 2.5 passes and becomes 3. The small deduction keeps a
            // rounding error from adding a pass: 11.000000000000002 stays 11.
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
    if (planCommand->parsed()) {
        // CheckPlan returns a variant of its own, with PlanRequest rather than Request, so the
        // result is taken apart and each part returned by itself.
        const auto checked = CheckPlan(plan, err, "plan");
        if (const auto* status = std::get_if<ExitStatus>(&checked)) {
            return *status;
        }
        return std::get<PlanRequest>(checked);
    }
    if (watchCommand->parsed()) {
        watch.format = watchJson ? OutputFormat::JsonLines : OutputFormat::Table;
        watch.timing.interval = Seconds(watchInterval);
        return watch;
    }
    if (commissionCommand->parsed()) {
        // The name is passed along so that a usage error points to the help of commission,
        // although the checks are those of plan.
        const auto checked = CheckPlan(commissionChoice, err, "commission");
        if (const auto* status = std::get_if<ExitStatus>(&checked)) {
            return *status;
        }
        commission.choice = std::get<PlanRequest>(checked);
        commission.format = commissionJson ? OutputFormat::JsonLines : OutputFormat::Table;
        commission.timing.interval = Seconds(commissionInterval);
        return commission;
    }
    if (openCommand->parsed()) {
        return open;
    }
    if (auditCommand->parsed()) {
        audit.format = auditJson ? OutputFormat::JsonLines : OutputFormat::Table;
        return audit;
    }
    // Only apply is left, because exactly one subcommand was parsed and the others have returned.
    // A new subcommand needs its own branch above, or its command line would end up here as an
    // apply request.
    apply.format = applyJson ? OutputFormat::JsonLines : OutputFormat::Table;
    apply.delivery.verifyTimeout = Seconds(applyVerifySeconds);
    return apply;
}

}  // namespace quernet::cli
