#pragma once
// Text from outside (a unit's bytes, a plan, an interface or firewall name, another program's
// output) as it may reach a terminal: nothing in it can move the cursor, start an escape
// sequence or reach the clipboard.

#include <string>
#include <string_view>

namespace quernet::cli {

/// Bytes read as Latin-1 for a terminal: UTF-8, control bytes (C0, DEL, C1) as \xNN.
std::string ShownText(std::string_view bytes);

/// Each byte as the character of that number, in UTF-8; controls are kept.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace quernet::cli
