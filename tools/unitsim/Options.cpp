/*
 * Reads unitsim's command line into Options, and works out a frame's time on a link and a receive
 * buffer's size. Describe binds each option either to Options directly or, where the value still
 * needs converting or combining, to Values; Complete then turns Values into units, faults and
 * durations. ParseOptions and Usage both go through Describe, so the help shows the same options
 * that are parsed. CLI11 writes through references, so Options and Values have to live as long as
 * the app that parses into them. Failures come back as an empty result with the reason in `error`.
 */
#include "Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "ExitCodes.h"
#include "UnitProtocol.h"

namespace quernet::sim {
namespace {

// Bounds both --count and --unit-queue.
constexpr unsigned long MAX_COUNT = 1'000'000;
// One hour.
constexpr long long MAX_MS = 3'600'000;
// Ten seconds.
constexpr long long MAX_SERVICE_US = 10'000'000;
constexpr std::size_t COLUMN = 24;  // where the options' descriptions start in --help

constexpr const char* DESCRIPTION =
    R"(Simulates units on UDP port 8001: answers the probe "0 1 " with one datagram per unit
interface and carries out configuration commands 5 and 6. Runs only inside a network
namespace made for it. Logs one JSON object per line on stdout.)";

// Describes formats that are read and logged elsewhere, so a change to the SPEC fields, the fault
// names or the log events needs its change here too.
constexpr const char* FOOTER = R"(SPEC is blank-separated key=value fields:
  id=HEX        1 to 16 hexadecimal digits (required); or any bytes but a blank, written with
                the escapes \t \r \n \e \xHH \\: a hostile unit
  ip=A.B.C.D    the first interface's address (required)
  mask=, gw=    its netmask (default 255.255.255.0) and gateway (default 0.0.0.0)
  dhcp=0|1      whether the unit takes DHCP (default 0)
  ip2= mask2= gw2=
                a second interface (Idx "2")
  fault=LIST    faults of this unit, as --fault
  delay=MS      its replies leave MS ms after the probe (up to 3600000)
  appear=MS     the unit is plugged in MS ms after the start (up to 86400000)
  leave=MS      the unit is taken away MS ms after the start (after appear=); before it
                appears and after it leaves, it answers nothing and takes no command
  name=TEXT     last: the rest of SPEC, blanks and all

Faults (--fault and fault=, comma-separated):
  oversize (a 300-byte reply), empty (0 bytes), no-index, short-index (NUL and digit),
  long-index (NUL "eth " digit NUL), missing-fields (ID, DHCP, IP only), odd-name (control,
  non-ASCII and markup bytes), ignore-commands (answers as before, carries out no command)

Small units: a real unit hears every broadcast on its segment, probes and the commands to
other units included, and takes each in before the next. With --unit-service-us each
simulated unit takes that long for each datagram it hears, and with --unit-queue it holds at
most K of them not yet taken in: a datagram that finds the queue full is lost for that unit.
--loss makes each unit lose each datagram it hears with probability P, independently, drawn
from --seed. A unit that restarts after a command hears nothing until it is back.

Log: one object per line, with "event", "t_ms" (since the start) and "sim" (the --label):
  ready (units, port, rcvbuf: the receive buffer granted, http_port with --http), probe and
  command (from, bytes), reply and reply-failed (unit, interface, to, bytes, error), applied
  (unit, command, interface, dhcp, ip, mask, gw, restart_ms), rejected, skipped and ignored
  (reason, bytes), restarted, appeared and left (unit), dropped-busy (unit, queue, bytes) and
  dropped-loss (unit, bytes): a probe or a command lost for the unit it was meant for,
  dropped-overheard (busy, loss: how many units lost a command meant for another, bytes),
  http (from, to, request, status: 0 when nothing was asked, units; error). "bytes" and the
  IDs hold each byte as the character of that number.
)";

/// The last lines of --help, with the statuses of the one table they are written in.
std::string ExitStatusText() {
    return "\nExit status: 0 on SIGINT or SIGTERM, " + std::to_string(EXIT_FAILED) +
           " socket failure, " + std::to_string(EXIT_USAGE) + " bad arguments,\n" +
           std::to_string(EXIT_NO_NAMESPACE) +
           " not in a private network namespace (nothing was sent).";
}

// Appends each unit as its line is read, so after a failure `units` still holds those from the
// lines before the bad one. The --units callback throws in that case, and ParseOptions returns no
// options.
bool ReadUnitFile(const std::string& path, std::vector<SimUnit>& units, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read unit file " + path;
        return false;
    }
    std::string line;
    // Skipped lines are counted too, so the number in an error is the line's number in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        // The blank test comes first, because front() must not be called on an empty line. \r
        // counts as blank, so the empty lines of a file with CRLF ends are skipped as well. Only a
        // # in the first column starts a comment.
        if (line.find_first_not_of(" \t\r") == std::string::npos || line.front() == '#') {
            continue;
        }
        auto unit = ParseUnitSpec(line, error);
        if (!unit) {
            // Puts the place before the parser's reason, as in "units.txt:3: ...".
            error = path + ':' + std::to_string(number) + ": " + error;
            return false;
        }
        units.push_back(std::move(*unit));
    }
    return true;
}

/// Units with consecutive IDs from `firstId`, each with an address of its own; unit k (from 1)
/// appears k * `appearEvery` after the start when that is given.
void AddCountedUnits(std::vector<SimUnit>& units, unsigned long count, unsigned long firstId,
                     std::optional<std::chrono::milliseconds> appearEvery) {
    // A count of 0 adds nothing, so Complete can call this whether or not --count was given.
    for (unsigned long i = 0; i < count; ++i) {
        char id[17];
        // The mask keeps the ID at six digits: past FFFFFF it goes on at 000000. As --count is at
        // most 1,000,000, far below the 16,777,216 values there are, the IDs of one call do not
        // repeat. From 100000, the eleventh unit (i = 10) gets 10000A.
        std::snprintf(id, sizeof id, "%06lX", (firstId + i) & 0xFFFFFFUL);
        SimUnit unit;
        unit.id = id;
        // From 1, since host 0 is the network's own address.
        const auto host = static_cast<std::uint32_t>(i + 1);
        unit.first = {0x0AC80000U + host, 0xFFFF0000U, 0x0AC8FFFEU};  // 10.200.0.0/16
        unit.name = "Unit " + std::to_string(i + 1);
        if (appearEvery) {
            // With 500 ms the first unit appears at 500 and the third at 1500; none is there at
            // the start.
            unit.appear = *appearEvery * static_cast<long long>(i + 1);
        }
        units.push_back(std::move(unit));
    }
}

/// The help as a manual page has it: usage, description, the options by group, the notes.
class ManualFormatter : public CLI::Formatter {
  public:
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode /*mode*/) const override {
        std::string text = make_usage(app, std::move(name)) + '\n' + app->get_description() + '\n';
        // The groups come in the order in which Describe first names them, so the order of its
        // calls is the order of the help. Options are gathered by the exact text of their group,
        // so a title spelled differently makes a group of its own.
        for (const std::string& group : app->get_groups()) {
            text += make_group(group, false, app->get_options([&group](const CLI::Option* option) {
                return option->get_group() == group;
            }));
        }
        return text + '\n' + make_footer(app);
    }
};

/// A range check whose bounds go into the error, not into the help's option column.
CLI::Validator Within(double min, double max) {
    // The empty description keeps CLI11 from printing the range beside the option; the check
    // itself is unchanged.
    return CLI::Range(min, max).description("");
}

/// Every value CLI11 reads for the options of unitsim, before they become Options.
struct Values {
    // 0 stands for an option not given, since the check on --count refuses 0.
    unsigned long count = 0;
    std::string firstId = "100000";
    std::vector<std::string> faults;
    // Empty when not given, which Complete has to tell from an explicit 0.
    std::optional<long long> delayMs;
    long long restartMs = 1000;
    long long serviceUs = 0;
    std::optional<long long> appearEveryMs;
    bool http = false;
    std::optional<std::uint16_t> httpPort;
};

/// The command line, reading into `options` and `values`. --unit and --units are read as they
/// come, so that the units keep the order they were given in.
void Describe(CLI::App& app, Options& options, Values& values) {
    // The order of this setup matters: the column width is set on the formatter in use, so the
    // formatter is installed first, and each option copies the defaults when it is created, so the
    // policy is set before the first option is added.
    app.description(DESCRIPTION);
    app.footer(FOOTER + ExitStatusText());
    app.formatter(std::make_shared<ManualFormatter>());
    app.get_formatter()->column_width(COLUMN);
    // As in the hand-written parser before: an option given again replaces its value, so that
    // netlab's --sim-args can be overridden by a host's own arguments.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // Only builds the exception; the callbacks throw it. It is a CLI::ParseError, so ParseOptions
    // catches it and passes its text on.
    const auto unitError = [](const std::string& what, const std::string& error) {
        return CLI::ValidationError(what + ": " + error);
    };
    // Running the callback at each occurrence is also what makes --unit repeatable: under the
    // TakeLast policy a callback after the parse would see only the last one. `unitError` is
    // captured by copy because Describe has returned by the time the callback runs, while
    // `options` refers to the caller's object.
    app.add_option_function<std::string>(
           "--unit",
           [&options, unitError](const std::string& spec) {
               std::string error;
               auto unit = ParseUnitSpec(spec, error);
               if (!unit) {
                   throw unitError("--unit \"" + spec + '"', error);
               }
               options.units.push_back(std::move(*unit));
           },
           "One unit (repeatable); SPEC below")
        ->option_text("SPEC")
        ->trigger_on_parse()
        ->group("Units (at least one)");
    // The file's units are added where the option stands: --unit A --units f --unit B gives A, the
    // units of f, then B.
    app.add_option_function<std::string>(
           "--units",
           [&options, unitError](const std::string& path) {
               std::string error;
               if (!ReadUnitFile(path, options.units, error)) {
                   throw unitError("--units", error);
               }
           },
           "One SPEC per line; blank lines and lines starting with #\n"
           "are skipped")
        ->option_text("FILE")
        ->trigger_on_parse()
        ->group("Units (at least one)");
    app.add_option("--count", values.count,
                   "N more units with consecutive IDs from --first-id, named\n"
                   "\"Unit 1\" to \"Unit N\", addresses 10.200.0.1/16 and on")
        ->option_text("N")
        ->check(Within(1, MAX_COUNT))
        ->group("Units (at least one)");
    // Kept as text because it is hexadecimal; the check proves that it can be read, and Complete
    // converts it.
    app.add_option("--first-id", values.firstId, "First ID of --count (default 100000)")
        ->option_text("HEX")
        ->check(CLI::Validator(
            [](const std::string& text) {
                unsigned long id = 0;
                const auto [end, ec] =
                    std::from_chars(text.data(), text.data() + text.size(), id, 16);
                // The whole text must be used up: "12G" stops at the G and "0x10" at the x, so
                // both are refused. By CLI11's convention an empty string means valid, and any
                // other is the error message.
                const bool ok = !text.empty() && ec == std::errc{} &&
                                end == text.data() + text.size() && id <= 0xFFFFFFUL;
                return ok ? std::string() : "\"" + text + "\" is not 1 to 6 hexadecimal digits";
            },
            ""))
        ->group("Units (at least one)");
    // Reaches only the units of --count; one given by SPEC has its own appear=.
    app.add_option("--appear-every", values.appearEveryMs,
                   "Unit k of --count (from 1) appears k * MS ms after the\n"
                   "start")
        ->option_text("MS")
        ->check(Within(1, MAX_MS))
        ->group("Units (at least one)");

    app.add_option("--restart-ms", values.restartMs,
                   "After a command the unit hears nothing and answers\n"
                   "nothing for MS ms (default 1000)")
        ->option_text("MS")
        ->check(Within(0, MAX_MS))
        ->group("Behaviour");
    // The lower bound is above zero because a rate is a divisor in LinkTime.
    app.add_option("--pace-mbps", options.paceMbps,
                   "Send replies no faster than a link of R Mbit/s carries\n"
                   "them")
        ->option_text("R")
        ->check(Within(0.001, 100000.0))
        ->group("Behaviour");
    // TakeAll overrides the TakeLast default, so several --fault options add up instead of the
    // last one winning.
    app.add_option("--fault", values.faults, "Faults of every unit, comma-separated (below)")
        ->option_text("LIST")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(
            [](const std::string& list) {
                // Only tests the list; Complete parses it again for its value.
                return ParseFaults(list) ? std::string() : "unknown fault in \"" + list + '"';
            },
            ""))
        ->group("Behaviour");
    app.add_option("--delay-ms", values.delayMs,
                   "Every reply leaves MS ms after its probe (a unit's\n"
                   "delay= wins)")
        ->option_text("MS")
        ->check(Within(0, MAX_MS))
        ->group("Behaviour");
    app.add_option("--label", options.label, "Adds \"sim\":TEXT to every log line")
        ->option_text("TEXT")
        ->group("Behaviour");

    app.add_option("--unit-queue", options.behaviour.queue,
                   "Each unit holds at most K datagrams it has not taken in\n"
                   "(default: any number)")
        ->option_text("K")
        ->check(Within(1, MAX_COUNT))
        ->group("Small units (below)");
    // Read as a plain number and turned into a duration by Complete, as are the other times.
    app.add_option("--unit-service-us", values.serviceUs,
                   "Each unit takes T microseconds for each datagram it\n"
                   "hears (default 0)")
        ->option_text("T")
        ->check(Within(0, MAX_SERVICE_US))
        ->group("Small units (below)");
    app.add_option("--loss", options.behaviour.loss,
                   "Each unit loses each datagram it hears with\n"
                   "probability P, 0 to 1 (default 0)")
        ->option_text("P")
        ->check(Within(0, 1))
        ->group("Small units (below)");
    app.add_option("--seed", options.behaviour.seed,
                   "Seed of the losses, so that a run can be repeated (default 1)")
        ->option_text("S")
        ->group("Small units (below)");

    app.add_flag("--http", values.http,
                 "Serve the units' web page: HTTP GET / on TCP port 80 of\n"
                 "the host, answered with a page that names the unit whose\n"
                 "IP address the connection came to, else every unit there")
        ->group("Web page");
    // Enough by itself to switch the page on, without --http, and it wins when both are given.
    app.add_option("--http-port", values.httpPort, "The same on TCP port PORT")
        ->option_text("PORT")
        ->check(Within(1, 65535))
        ->group("Web page");

    // Replaces CLI11's own help flag. When it is given, the parse ends with CallForHelp, which
    // ParseOptions catches.
    app.set_help_flag("-h,--help", "This text")->group("Other");
}

/// `options` completed from what CLI11 read into `values`.
bool Complete(Options& options, const Values& values, std::string& error) {
    unsigned long firstId = 0;
    // The result needs no look: the check in Describe has accepted the text, or it is the default,
    // which is valid.
    std::from_chars(values.firstId.data(), values.firstId.data() + values.firstId.size(), firstId,
                    16);
    // Counted units come after those of --unit and --units, wherever --count stood on the command
    // line.
    AddCountedUnits(options.units, values.count, firstId,
                    values.appearEveryMs
                        ? std::optional(std::chrono::milliseconds(*values.appearEveryMs))
                        : std::nullopt);
    // Tested only now, when all three sources have added their units.
    if (options.units.empty()) {
        error = "no units: give --unit, --units or --count";
        return false;
    }
    Faults faults = 0;
    for (const std::string& list : values.faults) {
        // Lists that ParseFaults refuses have already failed the option's check, so the 0 is only
        // a fallback.
        faults |= ParseFaults(list).value_or(0);
    }
    for (SimUnit& unit : options.units) {
        // Adds to the unit's own faults and clears none of them.
        unit.faults |= faults;
        // A unit with a delay other than 0 keeps it; one at 0 takes the common delay.
        if (values.delayMs && unit.delay.count() == 0) {
            unit.delay = std::chrono::milliseconds(*values.delayMs);
        }
    }
    options.behaviour.restart = std::chrono::milliseconds(values.restartMs);
    options.behaviour.service = std::chrono::microseconds(values.serviceUs);
    if (values.httpPort) {
        options.httpPort = values.httpPort;
    } else if (values.http) {
        options.httpPort = UNIT_WEB_PORT;
    }
    return true;
}

}  // namespace

// Describes the options to an app that never parses; `options` and `values` are there only to be
// bound to.
std::string Usage() {
    CLI::App app("", "unitsim");
    Options options;
    Values values;
    Describe(app, options, values);
    return app.help();
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    CLI::App app("", "unitsim");
    Options options;
    Values values;
    Describe(app, options, values);
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        // This overload uses up the vector it is given, hence the copy; `args` stays as it was.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Returned without Complete, so the units may be missing: a caller has to look at `help`
        // before anything else. This handler stands first because CallForHelp is itself a
        // ParseError and would otherwise be reported as one.
        options.help = true;
        return options;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return std::nullopt;
    }
    if (!Complete(options, values, error)) {
        return std::nullopt;
    }
    return options;
}

// How long a link of `mbps` is busy with one UDP datagram; `mbps` must be above zero.
std::chrono::nanoseconds LinkTime(std::size_t payload, double mbps) {
    constexpr std::size_t HEADERS = 14 + 20 + 8 + 4;  // Ethernet, IPv4, UDP, frame check
    constexpr std::size_t MIN_FRAME = 64;
    constexpr std::size_t PREAMBLE_AND_GAP = 8 + 12;
    // Short frames are padded to the minimum before preamble and gap are added: 10 bytes of
    // payload make 56, padded to 64, so 84 on the wire; 300 make 346, so 366.
    const std::size_t bytes = std::max(payload + HEADERS, MIN_FRAME) + PREAMBLE_AND_GAP;
    // One bit at 1 Mbit/s takes 1000 ns, so 84 bytes at 100 Mbit/s take 84 * 8 * 1000 / 100 = 6720
    // ns. The cast drops any fraction of a nanosecond.
    return std::chrono::nanoseconds(static_cast<long long>(bytes * 8 * 1000.0 / mbps));
}

// Sized so that the answers or probes meant for all units at once find room, by what the kernel
// charges for a datagram rather than by its payload.
std::size_t ReceiveBufferFor(std::size_t units) {
    // What the kernel charges a small datagram on a veth or loopback device (its truesize):
    // 832 bytes measured, rounded up.
    constexpr std::size_t CHARGE = 1024;
    constexpr std::size_t DATAGRAMS_PER_UNIT = 4;  // two interfaces, from two computer interfaces
    constexpr std::size_t LIMIT = std::size_t{1} << 30;
    // 100 units ask for 100 * 4 * 1024 = 409,600 bytes; from 262,144 units on, the limit of 1 GiB
    // applies.
    return std::min(units * DATAGRAMS_PER_UNIT * CHARGE, LIMIT);
}

}  // namespace quernet::sim
