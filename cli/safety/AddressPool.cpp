/*
 * Turns the text of an address range into two inclusive bounds and hands out the addresses between
 * them in ascending order. A pool keeps a cursor that moves forward and never back, so Hold has to
 * come before the cursor reaches an address to have any effect. Next counts what it passes over by
 * reason.
 */
#include "AddressPool.h"

#include <charconv>

#include "AddressEntry.h"
#include "AddressRules.h"
#include "DottedAddress.h"

namespace quernet::cli {
namespace {

/// The last prefix whose subnet has a network and a broadcast address of its own.
constexpr int LAST_PREFIX_WITH_BROADCAST = 30;
constexpr int MAX_PREFIX = 32;

}  // namespace

std::optional<AddressRange> ParseAddressRange(std::string_view text, std::string& error) {
    const std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        const auto base = ParseFullAddress(text.substr(0, slash));
        const std::string_view digits = text.substr(slash + 1);
        int prefix = -1;
        const auto [end, failure] =
            std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
        // from_chars stops at the first character that is no digit, so the check of `end` is what
        // turns away "24x"; a number too large for an int shows in `failure`.
        if (!base || digits.empty() || failure != std::errc{} ||
            end != digits.data() + digits.size() || prefix < 1 || prefix > MAX_PREFIX) {
            error = "a subnet is A.B.C.D/P with P from 1 to 32";
            return std::nullopt;
        }
        const Ipv4Address netmask = NetmaskOfPrefix(prefix);
        AddressRange range{*base & netmask, *base | ~netmask, netmask};
        if (prefix <= LAST_PREFIX_WITH_BROADCAST) {
            ++range.first;
            --range.last;
        }
        return range;
    }
    const std::size_t dash = text.find('-');
    const auto first = ParseFullAddress(text.substr(0, dash));
    const auto last =
        dash == std::string_view::npos ? std::nullopt : ParseFullAddress(text.substr(dash + 1));
    if (!first || !last) {
        error = "a range is FIRST-LAST, two addresses of four numbers from 0 to 255";
        return std::nullopt;
    }
    if (*first > *last) {
        error = "the range's first address is above its last";
        return std::nullopt;
    }
    return AddressRange{*first, *last, std::nullopt};
}

std::string RangeText(const AddressRange& range) {
    return DottedAddress(range.first) + '-' + DottedAddress(range.last);
}

AddressPool::AddressPool(const AddressRange& range, Ipv4Address netmask)
    : last_(range.last), netmask_(netmask), next_(range.first) {}

void AddressPool::Hold(Ipv4Address address) {
    held_.insert(address);
}

std::optional<Ipv4Address> AddressPool::Next() {
    while (next_ <= last_) {
        const auto address = static_cast<Ipv4Address>(next_++);
        // Tested before the rules, so an address both held and unusable counts as held alone.
        if (held_.contains(address)) {
            ++passedHeld_;
        } else if (!BrokenAddressRules({address, netmask_, 0, false}).empty()) {
            ++passedUnusable_;
        } else {
            return address;
        }
    }
    return std::nullopt;
}

}  // namespace quernet::cli
