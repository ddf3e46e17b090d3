#pragma once
// Exit statuses of our programs, tools and test helpers, so that a script or a test can tell why
// one stopped. tools/netlab/netlab and the build's test definitions (ExitCodes.cmake) read the
// numbers from this file: keep each on a line of its own in this form.

namespace quernet {

/// What the program is for did not work (a socket, a step of the demo, a measurement).
inline constexpr int EXIT_FAILED = 1;
/// The command line is wrong.
inline constexpr int EXIT_USAGE = 2;
/// Not inside a network namespace made for the program, or none can be made: nothing was sent.
/// Tests take it as "skipped".
inline constexpr int EXIT_NO_NAMESPACE = 3;
/// netlab: the simulated LAN could not be built.
inline constexpr int EXIT_SETUP = 4;

}  // namespace quernet
