#pragma once
// The command line of unitsim.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SimUnit.h"
#include "Simulator.h"

namespace quernet::sim {

struct Options {
    std::vector<SimUnit> units;
    Behaviour behaviour;
    double paceMbps = 0;  // 0: replies go out as fast as the socket takes them
    std::string label;
    std::optional<std::uint16_t> httpPort;  // the web pages' TCP port, when they are served
    bool help = false;
};

/// The text of `unitsim --help`.
std::string Usage();

/// Reads the arguments after the program name. On failure returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

/// How long a link of `mbps` Mbit/s is busy with a UDP datagram of `payload` bytes on
/// Ethernet: headers, frame check, minimum frame, preamble and inter-frame gap included.
std::chrono::nanoseconds LinkTime(std::size_t payload, double mbps);

/// The receive buffer, in bytes as the kernel charges them, that holds a burst of commands to
/// `units` units: each unit's two interfaces, each command sent from two of the computer's
/// interfaces. N small devices would each hold their own; the one socket that stands for them
/// must not lose what none of them would.
std::size_t ReceiveBufferFor(std::size_t units);

}  // namespace quernet::sim
