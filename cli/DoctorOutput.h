#pragma once
// doctor's report for people (sections and a table) and for programs (one JSON object).

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <span>

#include "DoctorReport.h"

namespace quernet::cli {

void WriteDoctorText(std::ostream& out, const DoctorReport& report,
                     std::span<const Finding> findings);

nlohmann::ordered_json DoctorJson(const DoctorReport& report, std::span<const Finding> findings);

}  // namespace quernet::cli
