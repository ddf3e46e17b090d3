#pragma once
// doctor's report for people (sections and a table) and for programs (one JSON object).

#include <iosfwd>
#include <span>

#include "DoctorReport.h"
#include "Json.h"

namespace quernet::cli {

void WriteDoctorText(std::ostream& out, const DoctorReport& report,
                     std::span<const Finding> findings);

Json DoctorJson(const DoctorReport& report, std::span<const Finding> findings);

}  // namespace quernet::cli
