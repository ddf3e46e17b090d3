#pragma once
// SIGINT and SIGTERM for a watch: the first asks it to end after the work in progress, a second
// ends the program at once, as a user who presses Ctrl-C again expects.

namespace quernet::cli {

/// Whether a stop signal has come. The first call makes SIGINT and SIGTERM ask for the stop
/// rather than end the program; before it they end the program as usual.
bool StopSignalled();

}  // namespace quernet::cli
