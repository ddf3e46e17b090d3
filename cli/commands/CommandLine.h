#pragma once
// The command line of quernet-cli: subcommands, options, --help and --version.

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "Change.h"
#include "DeliveryOptions.h"
#include "ExitCodes.h"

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
    DeliveryOptions delivery;  // no verify timeout: --no-verify
};

struct ApplyRequest {
    std::string plan;
    bool dryRun = false;
    bool skipMissing = false;                   // lines whose ID does not answer are left out
    OutputFormat format = OutputFormat::Table;  // Table or JsonLines
    DeliveryOptions delivery;
};

struct DoctorRequest {
    OutputFormat format = OutputFormat::Table;  // Table or JsonLines (one object)
};

using Request = std::variant<FindRequest, SetRequest, ApplyRequest, DoctorRequest>;

/// What `args` (the program name first) ask for; or, after --help, --version or a usage error
/// (whose text has gone to `out` or `err`), the status to exit with.
std::variant<Request, ExitStatus> ParseCommandLine(std::span<const char* const> args,
                                                   std::ostream& out, std::ostream& err);

}  // namespace quernet::cli
