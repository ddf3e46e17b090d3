#include "Json.h"

#include <string_view>

namespace quernet::cli {

std::string JsonLine(const Json& value) {
    // Every character beyond ASCII as \uXXXX, so that no C1 control reaches a terminal that
    // shows the line; a name that is not UTF-8 must not end the output.
    std::string line = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    // DEL is the one control JSON lets through unescaped, and it only occurs inside strings.
    constexpr std::string_view DEL_ESCAPED = "\\u007f";
    for (std::size_t at = line.find('\x7F'); at != std::string::npos;
         at = line.find('\x7F', at + DEL_ESCAPED.size())) {
        line.replace(at, 1, DEL_ESCAPED);
    }
    return line;
}

}  // namespace quernet::cli
