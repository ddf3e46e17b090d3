#pragma once
// Text from outside (a unit's bytes, a plan, an argument, an interface or firewall name, another
// program's output) as it may reach a terminal: one rule for all of it. Control bytes and what a
// terminal reads as one (C0, DEL, C1) are shown as \xNN, so nothing can move the cursor, start
// an escape sequence or reach the clipboard.

#include <optional>
#include <string>
#include <string_view>

namespace quernet::cli {

/// A unit's bytes, which are Latin-1, for a terminal: UTF-8, controls as \xNN.
std::string ShownText(std::string_view bytes);

/// Text that is meant as UTF-8 (a plan, an argument, a name or message of the system) for a
/// terminal: what is valid UTF-8 stays, controls (C1 as the code point) and every byte that is
/// not valid UTF-8 as \xNN.
std::string ShownUtf8(std::string_view text);

/// Each byte as the character of that number, in UTF-8; controls are kept.
std::string Latin1ToUtf8(std::string_view bytes);

/// UTF-8 back to the bytes of Latin-1; nothing when a character is beyond U+00FF or the text is
/// not valid UTF-8.
std::optional<std::string> Utf8ToLatin1(std::string_view text);

}  // namespace quernet::cli
