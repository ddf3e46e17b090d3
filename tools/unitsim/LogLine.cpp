/*
 * Writes a log event as one line of ASCII JSON.
 */
#include "LogLine.h"

namespace quernet::sim {

std::string LogLineText(const LogLine& line) {
    // -1 means no line breaks; true escapes non-ASCII characters.
    return line.dump(-1, ' ', true);
}

}  // namespace quernet::sim
