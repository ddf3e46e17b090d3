#include "Json.h"

namespace quernet::cli {

std::string JsonLine(const Json& value) {
    // Interface names are the system's bytes; one that is not UTF-8 must not end the output.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quernet::cli
