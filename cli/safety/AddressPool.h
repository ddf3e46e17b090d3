#pragma once
// The addresses of a range handed out in order, each once: what plan gives the unit interfaces
// it chooses, and what gives a unit that appears the next free address.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "Sockets.h"

namespace quernet::cli {

/// The addresses from `first` to `last`.
struct AddressRange {
    Ipv4Address first = 0;
    Ipv4Address last = 0;
    std::optional<Ipv4Address> netmask;  // the prefix's, when the range was given as one
};

/// "FIRST-LAST" (FIRST not above LAST), or "A.B.C.D/P": every host address of that subnet,
/// without its network and broadcast address where it has them (/30 and wider). nullopt, with
/// `error` set, for anything else.
std::optional<AddressRange> ParseAddressRange(std::string_view text, std::string& error);

/// "10.0.0.100-10.0.0.199".
std::string RangeText(const AddressRange& range);

class AddressPool {
  public:
    /// The addresses of `range` that a unit may have under `netmask` (AddressRules.h): not in
    /// 0.0.0.0/8 or 127.0.0.0/8, not 224.0.0.0 or above, not a subnet's network or broadcast
    /// address.
    AddressPool(const AddressRange& range, Ipv4Address netmask);

    /// Never hands out `address`: someone holds it.
    void Hold(Ipv4Address address);

    /// The next address that is neither held nor handed out before; nullopt once the range is
    /// used up.
    std::optional<Ipv4Address> Next();

    /// Addresses of the range passed over so far because they are held, and because a unit may
    /// not have them.
    std::size_t PassedHeld() const { return passedHeld_; }
    std::size_t PassedUnusable() const { return passedUnusable_; }

  private:
    Ipv4Address last_;
    Ipv4Address netmask_;
    std::uint64_t next_;  // one past `last_` when used up, which 255.255.255.255 needs
    std::unordered_set<Ipv4Address> held_;
    std::size_t passedHeld_ = 0;
    std::size_t passedUnusable_ = 0;
};

}  // namespace quernet::cli
