#pragma once
// Texts the program must keep byte for byte, kept as files in tests/golden. A change to one of
// them is a change to what the user sees: make it in the file, where a review sees it.

#include <string>

namespace quernet::test {

/// The text of tests/golden/<name>; a test failure and an empty text when it cannot be read.
std::string Golden(const std::string& name);

}  // namespace quernet::test
