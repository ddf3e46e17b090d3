#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>

namespace quernet::sim {
namespace {

constexpr unsigned long MAX_COUNT = 1'000'000;
constexpr long long MAX_MS = 3'600'000;

template <typename Number>
std::optional<Number> ParseNumber(const std::string& text, Number min, Number max) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

bool ReadUnitFile(const std::string& path, std::vector<SimUnit>& units, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read unit file " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos || line.front() == '#') {
            continue;
        }
        auto unit = ParseUnitSpec(line, error);
        if (!unit) {
            error = path + ':' + std::to_string(number) + ": " + error;
            return false;
        }
        units.push_back(std::move(*unit));
    }
    return true;
}

/// Units with consecutive IDs from `firstId`, each with an address of its own.
void AddCountedUnits(std::vector<SimUnit>& units, unsigned long count, unsigned long firstId) {
    for (unsigned long i = 0; i < count; ++i) {
        char id[17];
        std::snprintf(id, sizeof id, "%06lX", (firstId + i) & 0xFFFFFFUL);
        SimUnit unit;
        unit.id = id;
        const auto host = static_cast<std::uint32_t>(i + 1);
        unit.first = {0x0AC80000U + host, 0xFFFF0000U, 0x0AC8FFFEU};  // 10.200.0.0/16
        unit.name = "Unit " + std::to_string(i + 1);
        units.push_back(std::move(unit));
    }
}

}  // namespace

std::string Usage() {
    return R"(Usage: unitsim [OPTIONS]
Simulates units on UDP port 8001: answers the probe "0 1 " with one datagram per unit
interface and carries out configuration commands 5 and 6. Runs only inside a network
namespace made for it (exit 3 otherwise). Logs one JSON object per line on stdout.

Units (at least one):
  --unit SPEC        one unit (repeatable); SPEC is blank-separated key=value fields:
                       id=HEX (1-16 digits, required; or with escapes \t \r \n \e \xHH \\
                         any bytes but a blank: a hostile unit)  dhcp=0|1  ip=A.B.C.D (required)
                       mask=A.B.C.D (255.255.255.0)  gw=A.B.C.D (0.0.0.0)
                       ip2= mask2= gw2=  a second interface (Idx "2")
                       fault=LIST  delay=MS  name=TEXT (last; the rest of SPEC, blanks and all)
  --units FILE       one SPEC per line; blank lines and lines starting with # are skipped
  --count N          N more units with consecutive IDs from --first-id, addresses 10.200.x.y/16
  --first-id HEX     first ID of --count (default 100000)

Behaviour:
  --restart-ms MS    after a command the unit is silent for MS ms (default 1000)
  --pace-mbps R      send replies no faster than a link of R Mbit/s carries them
  --fault LIST       faults of every unit, comma-separated: oversize (300-byte reply),
                     empty (0 bytes), no-index, short-index (NUL and digit), long-index
                     (NUL "eth " digit NUL), missing-fields (ID, DHCP, IP only),
                     odd-name (control, non-ASCII and markup bytes),
                     ignore-commands (answers as before and carries out no command)
  --delay-ms MS      every reply leaves MS ms after its probe (a unit's delay= wins)
  --label TEXT       adds "sim":TEXT to every log line
  --help             this text

Log events ("event"): ready, probe, reply, reply-failed (with "error"), command, applied,
rejected, ignored, skipped, restarted; "bytes" holds the exact datagram, each byte as the
character of that number.
Exit status: 0 on SIGINT/SIGTERM, 1 socket failure, 2 bad arguments, 3 not in a private
network namespace.
)";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options options;
    unsigned long count = 0;
    unsigned long firstId = 0x100000;
    Faults faults = 0;
    std::optional<long long> delay;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help") {
            options.help = true;
            return options;
        }
        if (i + 1 >= args.size()) {
            error =
                option.starts_with("--") ? option + " needs a value" : "unknown argument " + option;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        bool ok = true;
        if (option == "--unit") {
            auto unit = ParseUnitSpec(value, error);
            if (!unit) {
                error = "--unit \"" + value + "\": " + error;
                return std::nullopt;
            }
            options.units.push_back(std::move(*unit));
        } else if (option == "--units") {
            if (!ReadUnitFile(value, options.units, error)) {
                return std::nullopt;
            }
        } else if (option == "--count") {
            const auto n = ParseNumber<unsigned long>(value, 1, MAX_COUNT);
            ok = n.has_value();
            count = n.value_or(0);
        } else if (option == "--first-id") {
            unsigned long id = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), id, 16);
            ok = !value.empty() && ec == std::errc{} && end == value.data() + value.size() &&
                 id <= 0xFFFFFFUL;
            firstId = id;
        } else if (option == "--restart-ms") {
            const auto ms = ParseNumber<long long>(value, 0, MAX_MS);
            ok = ms.has_value();
            options.restart = std::chrono::milliseconds(ms.value_or(0));
        } else if (option == "--pace-mbps") {
            const auto mbps = ParseNumber<double>(value, 0.001, 100000.0);
            ok = mbps.has_value();
            options.paceMbps = mbps.value_or(0);
        } else if (option == "--fault") {
            const auto parsed = ParseFaults(value);
            ok = parsed.has_value();
            faults |= parsed.value_or(0);
        } else if (option == "--delay-ms") {
            delay = ParseNumber<long long>(value, 0, MAX_MS);
            ok = delay.has_value();
        } else if (option == "--label") {
            options.label = value;
        } else {
            error = "unknown option " + option;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value for " + option + ": \"" + value + "\"";
            return std::nullopt;
        }
    }
    AddCountedUnits(options.units, count, firstId);
    if (options.units.empty()) {
        error = "no units: give --unit, --units or --count";
        return std::nullopt;
    }
    for (SimUnit& unit : options.units) {
        unit.faults |= faults;
        if (delay && unit.delay.count() == 0) {
            unit.delay = std::chrono::milliseconds(*delay);
        }
    }
    return options;
}

std::chrono::nanoseconds LinkTime(std::size_t payload, double mbps) {
    constexpr std::size_t HEADERS = 14 + 20 + 8 + 4;  // Ethernet, IPv4, UDP, frame check
    constexpr std::size_t MIN_FRAME = 64;
    constexpr std::size_t PREAMBLE_AND_GAP = 8 + 12;
    const std::size_t bytes = std::max(payload + HEADERS, MIN_FRAME) + PREAMBLE_AND_GAP;
    return std::chrono::nanoseconds(static_cast<long long>(bytes * 8 * 1000.0 / mbps));
}

}  // namespace quernet::sim
