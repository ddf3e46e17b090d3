/*
 * Reads an expected text from the QUERNET_GOLDEN_DIR folder; a missing file adds a failure but
 * lets the test run on.
 */
#include "Golden.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestFiles.h"

namespace quernet::test {

std::string Golden(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(QUERNET_GOLDEN_DIR) / name;
    if (!std::filesystem::is_regular_file(path)) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return ReadFile(path);
}

}  // namespace quernet::test
