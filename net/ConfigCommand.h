#pragma once
// The configuration command: one line of text, addressed to a unit by its ID, broadcast once
// from every local interface.

#include <string>

#include "NetObserver.h"
#include "Sockets.h"

namespace quernet {

/// Results of SendConfigCommand.
inline constexpr int SEND_DONE = 0;
inline constexpr int SEND_FAILED = 1;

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

/// The text of the command: command 6 for a unit's second interface (Idx '2'), else command 5,
/// with DHCP or with fixed addresses. Zero-fills the addresses it sends in `command` itself.
std::string BuildCommandText(ConfigCommand& command);

/// Broadcasts the command on every endpoint of a fresh endpoint set. SEND_DONE also when there
/// is no interface, and when a later socket cannot be made (the command has gone out before
/// it); SEND_FAILED otherwise, after the user was told (except for a failed interface query).
int SendConfigCommand(Sockets& sockets, NetObserver& observer, std::string id, int dhcp,
                      std::string ip, std::string netmask, std::string gateway, char idx);

}  // namespace quernet
