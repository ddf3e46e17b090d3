/*
 * Helpers that read a file and count this process's descriptors through Linux's /proc.
 */
#include "TestFiles.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace quernet::test {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t OpenDescriptors() {
    // The directory opened here is counted too, so compare two counts.
    const std::filesystem::directory_iterator open("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(open), end(open)));
}

}  // namespace quernet::test
