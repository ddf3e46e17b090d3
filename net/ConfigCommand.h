#pragma once
// The configuration command: one line of text, addressed to a unit by its ID, broadcast once
// from every local interface.

#include <optional>
#include <string>
#include <string_view>

#include "NetObserver.h"
#include "Sockets.h"

namespace quernet {

enum class SendResult {
    Done,       // sent on at least one interface; also when there is no interface
    Failed,     // the user has been told, except for a failed interface query
    IdRefused,  // no command for this ID: nothing was made, sent or shown
};

/// Puts a '0' in front of every one-digit octet of a dotted address text, in place; an empty
/// text becomes "000". Never shortens a text; a padded dotted address text stays as it is.
void PadAddressOctets(std::string& text);

/// What one configuration command carries.
struct ConfigCommand {
    std::string id;
    int dhcp = 0;
    std::string ip;
    std::string netmask;
    std::string gateway;
    char idx = '\0';  // first character of the unit's Idx, NUL when it has none
};

/// Whether a command may carry `id`: one or more printable characters, none of them a blank.
/// The ID goes onto the wire as a unit sent it, so a blank or a control character in it would
/// let a reply put other fields into the command than the user sees.
bool IsSendableId(std::string_view id);

/// The text of the command: command 6 for a unit's second interface (Idx '2'), else command 5,
/// with DHCP or with fixed addresses, the addresses zero-filled. nullopt when the ID is not
/// sendable.
std::optional<std::string> BuildCommandText(const ConfigCommand& command);

/// A unit takes a while to take over a new configuration: after a command the front ends wait
/// this many ticks of COUNTDOWN_TICK_MS before they find again. A unit's first interface is back
/// quickly; any other needs the long wait.
inline constexpr int COUNTDOWN_TICK_MS = 500;
inline constexpr int COUNTDOWN_TICKS_SHORT = 3;
inline constexpr int COUNTDOWN_TICKS_LONG = 18;

/// The ticks to wait after a command to the unit interface whose Idx text is `unitIdx`: short
/// for exactly "1", long for anything else ("2", "-", none).
int CountdownTicks(std::string_view unitIdx);

/// Broadcasts the command on every endpoint of a fresh endpoint set. Interfaces that refuse are
/// left out; the box of the first refusal comes once, after the endpoints are closed when the
/// command went out on at least one.
SendResult SendConfigCommand(Sockets& sockets, NetObserver& observer, const ConfigCommand& command);

}  // namespace quernet
