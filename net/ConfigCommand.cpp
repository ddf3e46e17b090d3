#include "ConfigCommand.h"

#include <algorithm>
#include <utility>

#include "EndpointSet.h"
#include "UnitProtocol.h"

namespace quernet {

void PadAddressOctets(std::string& text) {
    constexpr int PARTS = 4;
    long start = 0;
    for (int part = 0; part < PARTS; ++part) {
        const long length = static_cast<long>(text.size());
        long end = length;
        if (part < PARTS - 1) {
            const std::size_t dot = start < 0 || start >= length
                                        ? std::string::npos
                                        : text.find('.', static_cast<std::size_t>(start));
            end = dot == std::string::npos ? -1 : static_cast<long>(dot);
        }
        if (end - start < 2) {
            text.insert(static_cast<std::size_t>(std::clamp(start, 0L, length)), 1, '0');
            ++end;
        }
        start = end + 1;
    }
}

std::string BuildCommandText(ConfigCommand& command) {
    if (command.idx == '2') {
        PadAddressOctets(command.ip);
        PadAddressOctets(command.netmask);
        return command.id + " 6 " + command.ip + ' ' + command.netmask + ' ' +
               std::string(TRAILER_TOKEN);
    }
    std::string text = command.id + " 5 " + std::to_string(command.dhcp);
    if (command.dhcp != 1) {
        PadAddressOctets(command.ip);
        PadAddressOctets(command.netmask);
        PadAddressOctets(command.gateway);
        text += ' ' + command.ip + ' ' + command.netmask + ' ' + command.gateway;
    }
    return text;
}

int SendConfigCommand(Sockets& sockets, NetObserver& observer, std::string id, int dhcp,
                      std::string ip, std::string netmask, std::string gateway, char idx) {
    ConfigCommand command{std::move(id),      dhcp, std::move(ip), std::move(netmask),
                          std::move(gateway), idx};
    EndpointSet endpoints(sockets, observer);
    // Each endpoint builds its text from the same copies; padding a padded address changes
    // nothing, so every endpoint sends the same command.
    switch (endpoints.Open([&] { return BuildCommandText(command); })) {
        case EndpointSet::Opening::Open:
        case EndpointSet::Opening::LaterSocketFailed:
            return SEND_DONE;
        case EndpointSet::Opening::FirstSocketFailed:
        case EndpointSet::Opening::QueryFailed:
        case EndpointSet::Opening::BindFailed:
        case EndpointSet::Opening::SendFailed:
            break;
    }
    return SEND_FAILED;
}

}  // namespace quernet
