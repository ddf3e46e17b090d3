#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quernet::test {

/// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

/// How many file descriptors the process holds open: the sockets a run forgot show here.
std::size_t OpenDescriptors();

}  // namespace quernet::test
