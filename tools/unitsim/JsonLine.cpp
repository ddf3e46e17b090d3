/*
 * Builds a JSON object as text, field by field: Text and Number both let Key write the comma and
 * the name, then append the value.
 */
#include "JsonLine.h"

#include <cstdio>

namespace quernet::sim {

std::string JsonString(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Backslash, u, four digits and the closing NUL.
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + '"';
}

void JsonLine::Key(std::string_view key) {
    // The body starts as "{", so anything longer already holds a field.
    if (body_.size() > 1) {
        body_ += ',';
    }
    body_ += JsonString(key) + ':';
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view bytes) {
    Key(key);
    body_ += JsonString(bytes);
    return *this;
}

JsonLine& JsonLine::Number(std::string_view key, long long value) {
    Key(key);
    body_ += std::to_string(value);
    return *this;
}

}  // namespace quernet::sim
