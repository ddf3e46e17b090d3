#pragma once
// The program's string table and icon.

namespace quernet {

/// Registers them with the framework; the program does this before anything loads them.
void RegisterProgramResources();

}  // namespace quernet
