#pragma once
// A unit's bytes as text: each byte stands for the character of the same number (Latin-1), as
// the window shows them. For logs, pages and terminals, which take UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace quernet {

/// Each byte as the character of that number, in UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

/// The bytes that Latin1ToUtf8 made `text` of; nullopt when `text` is not UTF-8 or holds a
/// character above U+00FF, which no byte stands for.
std::optional<std::string> Utf8ToLatin1(std::string_view text);

/// A unit's bytes for people: UTF-8, with C0, DEL and C1 controls written as \xNN, so that no
/// byte can move a terminal's cursor or start an escape sequence.
std::string ShownText(std::string_view bytes);

}  // namespace quernet
