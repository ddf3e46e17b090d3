/*
 * Checks a request's netmask and gateway, filters unit interfaces by the request's options, and
 * sorts the pointers to those chosen. Filter and sort both work on pointers into one Discovery's
 * units, so that vector must stay put from the lookup of the IDs to the end of the sort.
 */
#include "UnitChoice.h"

#include <algorithm>
#include <tuple>

#include "AddressRules.h"
#include "DottedAddress.h"
#include "Refusal.h"
#include "UnitIndex.h"

namespace quernet::cli {

std::vector<std::string> OptionRuleRefusals(const PlanRequest& request) {
    std::vector<std::string> refusals;
    std::set<AddressRule> told;
    for (const Ipv4Address address : {request.range.first, request.range.last}) {
        const FixedSetting setting{address, request.netmask, request.gateway, false};
        for (const AddressRule rule : BrokenAddressRules(setting)) {
            const bool ofTheOptions =
                rule == AddressRule::NetmaskContiguous || rule == AddressRule::NetmaskNotZero ||
                rule == AddressRule::NetmaskNotAllOnes || rule == AddressRule::GatewayInSubnet;
            // A rule broken at both ends is told once, in the words for the first address.
            if (ofTheOptions && told.insert(rule).second) {
                refusals.push_back(std::string(RuleName(rule)) + ": " + RuleText(rule, setting));
            }
        }
    }
    return refusals;
}

bool Chosen(const FoundUnit& unit, const PlanRequest& request,
            const std::set<const FoundUnit*>& ids) {
    const UnitFields fields = unit.Fields();
    // An option not given lets all units pass. Text that is no address never equals whereIp, and a
    // dhcp field other than "1", even an empty one, counts as off.
    return (request.ids.empty() || ids.contains(&unit)) &&
           (!request.whereIp || ParseUnitAddress(fields.ip) == request.whereIp) &&
           (!request.whereDhcp || (fields.dhcp == "1") == *request.whereDhcp) &&
           (request.interfaces.empty() ||
            std::find(request.interfaces.begin(), request.interfaces.end(), unit.via) !=
                request.interfaces.end());
}

void Order(std::vector<const FoundUnit*>& chosen, PlanOrder order, const Discovery& discovery) {
    struct Keyed {
        std::string name;
        std::string id;
        std::size_t heard;
        const FoundUnit* unit;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(chosen.size());
    for (const FoundUnit* unit : chosen) {
        const UnitFields fields = unit->Fields();
        const auto index = static_cast<std::size_t>(unit - discovery.units.data());
        // Keys the order does not use stay equal, so the comparison falls through to the next: for
        // PlanOrder::Name heard is 0 throughout, and the ID decides between equal names.
        keyed.push_back({order == PlanOrder::Name ? fields.name : "", IdKey(fields.id),
                         order == PlanOrder::Found ? discovery.heard[index] : 0, unit});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.heard, a.name, a.id) < std::tie(b.heard, b.name, b.id);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        chosen[i] = keyed[i].unit;
    }
}

}  // namespace quernet::cli
