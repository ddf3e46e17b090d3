/*
 * Converts between Latin-1 and UTF-8 and writes controls as visible \xNN. Utf8Sequence is the one
 * decoder here: Utf8ToLatin1 gives up at the first sequence it rejects, while ShownUtf8 escapes
 * the byte and goes on. ShownText needs no decoding, since each Latin-1 byte is its own code
 * point. The functions share no state.
 */
#include "ShownText.h"

#include <cstdint>
#include <cstdio>

namespace quernet::cli {
namespace {

bool IsControl(std::uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

// `byte` must be at most 0xFF: the buffer holds a backslash, x, two digits and the terminating
// NUL.
void AppendEscaped(std::string& text, unsigned byte) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    text += escaped;
}

/// The length of the valid UTF-8 sequence at the start of `text` and its code point; 0 when it
/// is not one (overlong forms, surrogates and code points beyond U+10FFFF included).
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& codePoint) {
    // `text` must not be empty; both callers loop only while some is left.
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // C0 and C1 could only begin overlong forms, so two-byte leads start at C2. Example: C3 A9
    // gives 3 from the lead, then (3 << 6) | 0x29 = 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1FU, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0FU, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07U, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3FU);
    }
    // The lead byte alone does not exclude these: E0 80 80 decodes to 0, below its minimum of
    // 0x800, ED A0 80 to the surrogate U+D800, and F4 90 80 80 to 0x110000.
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Two bytes are enough up to 0xFF: 0xE9 becomes 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::optional<std::string> Utf8ToLatin1(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    while (!text.empty()) {
        std::uint32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(text, codePoint);
        if (length == 0 || codePoint > 0xFF) {
            return std::nullopt;
        }
        bytes += static_cast<char>(codePoint);
        text.remove_prefix(length);
    }
    return bytes;
}

std::string ShownText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(byte)) {
            AppendEscaped(text, byte);
        } else {
            text += Latin1ToUtf8(std::string_view(&c, 1));
        }
    }
    return text;
}

std::string ShownUtf8(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        std::uint32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(text, codePoint);
        if (length == 0) {
            // Only one byte is dropped, so that valid text right after a broken sequence is kept:
            // C3 41 is shown as \xC3 followed by A.
            AppendEscaped(shown, static_cast<unsigned char>(text.front()));
            text.remove_prefix(1);
            continue;
        }
        // A C1 control encoded as C2 9B comes out as the single escape \x9B, the same as a stray
        // byte 9B.
        if (IsControl(codePoint)) {
            AppendEscaped(shown, codePoint);
        } else {
            shown.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return shown;
}

}  // namespace quernet::cli
