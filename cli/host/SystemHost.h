#pragma once
// The machine's own interface table, kernel files and programs, for doctor.

#include "Host.h"

namespace quernet::cli {

class SystemHost final : public Host {
  public:
    ErrorOr<std::vector<InterfaceEntry>> InterfaceTable() override;
    std::filesystem::path Root() const override;
    bool IsSuperuser() const override;
    ProgramRun Run(std::span<const std::string> argv, const RunLimits& limits) override;
};

}  // namespace quernet::cli
