#pragma once
// The command line of quernet-cli: subcommands, options, --help and --version.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "AddressPool.h"
#include "Change.h"
#include "DeliveryOptions.h"
#include "ExitCodes.h"
#include "UnitProtocol.h"

namespace quernet::cli {

enum class OutputFormat { Table, JsonLines, Csv };

struct FindRequest {
    OutputFormat format = OutputFormat::Table;
    std::vector<std::string> interfaces;  // probe only these; every one when empty
    int passes = 0;                       // listening window in passes; 0: the usual window
    std::size_t expect = 0;               // end once this many have answered; 0: never early
};

struct SetRequest {
    Change change;
    bool dryRun = false;
    DeliveryOptions delivery;        // no verify timeout: --no-verify
    std::vector<std::string> force;  // the rules (and address-in-use) let pass
};

struct ApplyRequest {
    std::string plan;
    bool dryRun = false;
    bool skipMissing = false;                   // lines whose ID does not answer are left out
    OutputFormat format = OutputFormat::Table;  // Table or JsonLines
    DeliveryOptions delivery;
    std::vector<std::string> force;  // the rules (and address-in-use) let pass
};

enum class PlanOrder { Id, Name, Found };

struct PlanRequest {
    bool dhcp = false;                    // the chosen get DHCP; else addresses of the range
    AddressRange range;                   // without DHCP
    Ipv4Address netmask = 0;              // without DHCP
    Ipv4Address gateway = 0;              // 0: none
    std::vector<std::string> ids;         // choose these; every unit when empty
    std::optional<Ipv4Address> whereIp;   // choose those that report this IP
    std::optional<bool> whereDhcp;        // choose those with DHCP on, or off
    std::vector<std::string> interfaces;  // choose those heard on these interfaces
    PlanOrder order = PlanOrder::Id;
};

struct AuditRequest {
    std::string plan;
    OutputFormat format = OutputFormat::Table;  // Table or JsonLines
};

struct OpenRequest {
    std::string id;
    bool secondInterface = false;  // the unit's interface with Idx "2"
    bool print = false;            // print the URL rather than open it in the browser
    std::uint16_t port = UNIT_WEB_PORT;
};

struct DoctorRequest {
    OutputFormat format = OutputFormat::Table;  // Table or JsonLines (one object)
};

/// Watching: a discovery run every `interval`; a unit interface not heard in `goneAfter` runs in
/// a row is gone.
struct WatchTiming {
    std::chrono::milliseconds interval{2000};
    int goneAfter = 3;
};

struct WatchRequest {
    OutputFormat format = OutputFormat::Table;  // Table or JsonLines
    WatchTiming timing;
    std::vector<std::string> interfaces;  // probe only these; every one when empty
};

struct CommissionRequest {
    PlanRequest choice;  // what each unit interface that appears gets, which, in which order
    std::string record;
    OutputFormat format = OutputFormat::Table;  // Table or JsonLines
    WatchTiming timing;
    DeliveryOptions delivery;
};

using Request = std::variant<FindRequest, SetRequest, ApplyRequest, DoctorRequest, PlanRequest,
                             AuditRequest, WatchRequest, CommissionRequest, OpenRequest>;

/// What `args` (the program name first) ask for; or, after --help, --version or a usage error
/// (whose text has gone to `out` or `err`), the status to exit with.
std::variant<Request, ExitStatus> ParseCommandLine(std::span<const char* const> args,
                                                   std::ostream& out, std::ostream& err);

}  // namespace quernet::cli
