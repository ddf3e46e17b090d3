#pragma once
// The address the demo gives the unit it configures.

#include <optional>
#include <string>
#include <string_view>

namespace quernet::demo {

/// The same network's address with host part .200 (.201 when the unit has .200 already), from a
/// dotted address; nothing when the text is not one.
std::optional<std::string> NewFixedAddress(std::string_view shownIp);

}  // namespace quernet::demo
