#pragma once
// The command line of unitsim.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "SimUnit.h"

namespace quernet::sim {

struct Options {
    std::vector<SimUnit> units;
    std::chrono::milliseconds restart{1000};
    double paceMbps = 0;  // 0: replies go out as fast as the socket takes them
    std::string label;
    bool help = false;
};

/// The text of `unitsim --help`.
std::string Usage();

/// Reads the arguments after the program name. On failure returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

/// How long a link of `mbps` Mbit/s is busy with a UDP datagram of `payload` bytes on
/// Ethernet: headers, frame check, minimum frame, preamble and inter-frame gap included.
std::chrono::nanoseconds LinkTime(std::size_t payload, double mbps);

}  // namespace quernet::sim
