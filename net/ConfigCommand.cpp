/*
 * Turns a configuration command into one line of text and broadcasts it. The ID is checked and the
 * addresses are padded before a socket exists, so a refused ID costs nothing. Opening the endpoint
 * set is what sends the text; no reply is read here, so success says only that it went out.
 */
#include "ConfigCommand.h"

#include <algorithm>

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
            // Without a dot the end is -1, so the part counts as short whatever it holds, and the
            // next start is 1. An empty text thus grows to "0", "00", "000", where the last part
            // is long enough.
            end = dot == std::string::npos ? -1 : static_cast<long>(dot);
        }
        if (end - start < 2) {
            text.insert(static_cast<std::size_t>(std::clamp(start, 0L, length)), 1, '0');
            ++end;
        }
        start = end + 1;
    }
}

bool IsSendableId(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte < 0x7F;
    });
}

std::optional<std::string> BuildCommandText(const ConfigCommand& command) {
    if (!IsSendableId(command.id)) {
        return std::nullopt;
    }
    const auto padded = [](std::string address) {
        PadAddressOctets(address);
        return address;
    };
    if (command.idx == '2') {
        // This form carries neither the DHCP value nor the gateway, even when the command has them
        // set.
        return command.id + " 6 " + padded(command.ip) + ' ' + padded(command.netmask) + ' ' +
               std::string(TRAILER_TOKEN);
    }
    std::string text = command.id + " 5 " + std::to_string(command.dhcp);
    // Any value but 1 brings the addresses along; with 1 the text ends here, as in "A1 5 1".
    if (command.dhcp != 1) {
        text += ' ' + padded(command.ip) + ' ' + padded(command.netmask) + ' ' +
                padded(command.gateway);
    }
    return text;
}

SendResult SendConfigCommand(Sockets& sockets, NetObserver& observer,
                             const ConfigCommand& command) {
    const std::optional<std::string> text = BuildCommandText(command);
    if (!text) {
        return SendResult::IdRefused;
    }
    EndpointSet endpoints(sockets, observer);
    switch (endpoints.Open(*text)) {
        case EndpointSet::Opening::Open:
            // Out on at least one interface (or there is none): the unit may have it.
            endpoints.Close();
            // Works after Close because the set keeps its first refusal.
            endpoints.ShowRefusal();
            return SendResult::Done;
        case EndpointSet::Opening::AllRefused:
            endpoints.ShowRefusal();
            break;
        case EndpointSet::Opening::FirstSocketFailed:
        case EndpointSet::Opening::QueryFailed:
            break;
    }
    return SendResult::Failed;
}

}  // namespace quernet
