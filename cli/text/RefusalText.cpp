/*
 * Builds one sentence from a refusal: the interface's name with controls escaped, its address, the
 * call that failed and the system's words for the error.
 */
#include "RefusalText.h"

#include <array>
#include <cstring>

#include "DottedAddress.h"
#include "ShownText.h"

namespace quernet::cli {

std::string RefusalText(const RefusedInterface& refused) {
    // The numeric value of `step` is the index, so this order must follow that enum; at() throws
    // for a value past 2.
    static constexpr std::array<const char*, 3> CALLS{"socket", "bind", "sendto"};
    std::string text = ShownUtf8(refused.interface.name) + " (" +
                       DottedAddress(refused.interface.address) +
                       "): " + CALLS.at(static_cast<std::size_t>(refused.step));
    if (refused.error == 0) {
        return text + " sent the datagram short";
    }
    return text + " failed with error " + std::to_string(refused.error) + " (" +
           std::strerror(refused.error) + ')';
}

}  // namespace quernet::cli
