#pragma once
// What doctor reads of the computer besides its sockets: main gives the machine's own, tests a
// fixture.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "ErrorOr.h"
#include "InterfaceChoice.h"
#include "RunProgram.h"

namespace quernet::cli {

class Host {
  public:
    virtual ~Host() = default;

    /// The interface table, the one the endpoint sets choose from.
    virtual ErrorOr<std::vector<InterfaceEntry>> InterfaceTable() = 0;
    /// The folder that stands for "/" where the kernel's files are read.
    virtual std::filesystem::path Root() const = 0;
    /// Whether the firewall's rules can be read.
    virtual bool IsSuperuser() const = 0;
    /// Runs a program with exactly these arguments, never through a shell, within `limits`.
    virtual ProgramRun Run(std::span<const std::string> argv, const RunLimits& limits) = 0;
};

}  // namespace quernet::cli
