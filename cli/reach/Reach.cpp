/*
 * Judges a kernel route to a unit's address and puts the judgement into words. ReachOf makes a
 * Reach of the lookup, ReachWord names it in short, and WhyNotDirect explains it from the same
 * lookup.
 */
#include "Reach.h"

#include <cstring>

#include "DottedAddress.h"
#include "ShownText.h"

namespace quernet::cli {

Reach ReachOf(const RouteLookup& lookup, std::string_view heardOn) {
    switch (lookup.outcome) {
        case RouteOutcome::QueryFailed:
            return Reach::Unknown;
        case RouteOutcome::NoRoute:
            return Reach::None;
        case RouteOutcome::Found:
            break;
    }
    // From here on the route is valid. Its kind is tested before its interface and its gateway, so
    // a gateway counts only for a unicast route on the interface the unit was heard on.
    const Route& route = lookup.route;
    // An address of this computer, or a subnet's broadcast or a multicast address, is no unit's
    // to be reached at, whichever interface the kernel names.
    if (route.kind != Route::Kind::Unicast) {
        return Reach::None;
    }
    if (route.interfaceName != heardOn) {
        return Reach::OtherInterface;
    }
    return route.gateway ? Reach::Gateway : Reach::Direct;
}

std::string_view ReachWord(Reach reach) {
    switch (reach) {
        case Reach::Direct:
            return "direct";
        case Reach::Gateway:
            return "gateway";
        case Reach::OtherInterface:
            return "other interface";
        case Reach::None:
            return "none";
        case Reach::Unknown:
            // Leaves the switch for the return below, which also serves a value outside the enum.
            break;
    }
    return "unknown";
}

// `reach` must be what ReachOf gave for this same lookup and interface, because the text takes the
// gateway, the interface name or the error from the lookup to suit it. Direct needs no reason and
// gives an empty string.
std::string WhyNotDirect(const RouteLookup& lookup, Reach reach, Ipv4Address ip,
                         std::string_view heardOn) {
    const std::string address = DottedAddress(ip);
    const std::string interface = ShownUtf8(heardOn);
    switch (reach) {
        case Reach::Direct:
            break;
        case Reach::Gateway:
            return "this computer has no address in its subnet on " + interface +
                   ", so the route to " + address + " goes through the gateway " +
                   DottedAddress(lookup.route.gateway.value_or(0)) +
                   ", which would have to forward to a unit on this computer's own link";
        case Reach::OtherInterface:
            return "the route to " + address + " leaves by " +
                   ShownUtf8(lookup.route.interfaceName) +
                   (lookup.route.gateway
                        ? " through the gateway " + DottedAddress(*lookup.route.gateway)
                        : std::string()) +
                   ", but the unit answered on " + interface;
        case Reach::None:
            // None has two causes. If a route was found, ReachOf turned it down for its kind and
            // there is no error to show; otherwise the lookup's error tells why there is no route.
            if (lookup.outcome == RouteOutcome::Found) {
                return address + " is an address of this computer or a broadcast address";
            }
            return "this computer has no route to " + address + " (" + std::strerror(lookup.error) +
                   "): it has no address in the unit's subnet on " + interface;
        case Reach::Unknown:
            return "the kernel could not be asked for the route to " + address + " (" +
                   std::strerror(lookup.error) + ')';
    }
    return {};
}

}  // namespace quernet::cli
