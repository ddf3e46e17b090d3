#include "Golden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quernet::test {

std::string Golden(const std::string& name) {
    const std::string path = std::string(QUERNET_GOLDEN_DIR) + '/' + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace quernet::test
