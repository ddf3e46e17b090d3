#pragma once
// Everything that sends a datagram for a test, a demo or a benchmark runs only inside a network
// namespace made for it, never in the machine's own.

#include <string>

namespace quernet {

/// True when this process's network namespace differs from that of process 1.
bool InPrivateNetworkNamespace();

/// The message to print when refusing to run outside such a namespace.
std::string NetnsRefusal(const std::string& program);

}  // namespace quernet
