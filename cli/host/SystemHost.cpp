/*
 * Answers doctor from the real machine, keeping no state between calls.
 */
#include "SystemHost.h"

#include "InterfaceTable.h"

namespace quernet::cli {

ErrorOr<std::vector<InterfaceEntry>> SystemHost::InterfaceTable() {
    return ReadInterfaceTable();
}

std::filesystem::path SystemHost::Root() const {
    return "/";
}

bool SystemHost::IsSuperuser() const {
    // Qualified, because the bare name would find this member and call itself without end.
    return quernet::IsSuperuser();
}

ProgramRun SystemHost::Run(std::span<const std::string> argv, const RunLimits& limits) {
    return RunProgram(argv, limits);
}

}  // namespace quernet::cli
