/*
 * Renders hardware addresses as text and gives links a StartProbes that needs no thread.
 */
#include "Link.h"

namespace quernet {

std::string MacText(const MacAddress& mac) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t octet : mac.octets) {
        if (!text.empty()) {
            text += ':';
        }
        // High nibble first: 0x4d gives "4d".
        text += HEX[octet >> 4];
        text += HEX[octet & 0x0F];
    }
    return text;
}

std::future<ProbeReport> Link::StartProbes(std::vector<ProbeTarget> targets,
                                           std::chrono::milliseconds wait) {
    // The probes run to their end before the return, so the future is ready at once.
    std::promise<ProbeReport> report;
    report.set_value(ProbeAddresses(targets, wait));
    return report.get_future();
}

}  // namespace quernet
