/*
 * Matches changes with the units that one find returned. The constructor groups the units by IdKey
 * and keeps their fields beside them; Candidates then picks the rows of one ID and one kind of
 * interface. FindTarget looks at both kinds to tell whether the ID is unique, while Verify
 * compares only the addressed kind with the change.
 */
#include "UnitIndex.h"

#include <algorithm>

#include "DottedAddress.h"
#include "UnitProtocol.h"

namespace quernet::cli {
namespace {

// A reported address that cannot be parsed matches nothing, not even a sent one that cannot be
// parsed either.
bool SameAddress(std::string_view reported, const std::string& sent) {
    const auto address = ParseUnitAddress(reported);
    return address && address == ParseUnitAddress(sent);
}

}  // namespace

bool ReportsPlanned(const Change& change, const UnitFields& fields) {
    if (change.dhcp) {
        return fields.dhcp == "1";
    }
    const NewAddresses& sent = change.addresses;
    return SameAddress(fields.ip, sent.ip) && SameAddress(fields.netmask, sent.netmask) &&
           (change.secondInterface ||
            (fields.dhcp == "0" && SameAddress(fields.gateway, sent.gateway)));
}

// Folds ASCII letters only, so other Latin-1 bytes of an ID still tell units apart.
std::string IdKey(std::string_view id) {
    std::string key(id);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return key;
}

namespace {

/// The key of an ID given with fewer digits than a unit's ID has, with the leading zeros that a
/// spreadsheet takes away from what looks like a number put back.
std::string KeyWithZeros(std::string_view id) {
    // The ID must not be longer than UNIT_ID_LEN, or the unsigned subtraction wraps round.
    return std::string(UNIT_ID_LEN - id.size(), '0') + IdKey(id);
}

}  // namespace

UnitIndex::UnitIndex(std::span<const FoundUnit> units) {
    byId_.reserve(units.size());
    for (const FoundUnit& unit : units) {
        UnitFields fields = unit.Fields();
        std::string key = IdKey(fields.id);
        byId_[std::move(key)].push_back({&unit, std::move(fields)});
    }
}

std::vector<const UnitIndex::Entry*> UnitIndex::Candidates(const Change& change,
                                                           bool secondInterface) const {
    std::vector<const Entry*> candidates;
    auto found = byId_.find(IdKey(change.id));
    // The ID as written comes first; zeros are added only when no unit has it.
    if (found == byId_.end() && !change.id.empty() && change.id.size() < UNIT_ID_LEN) {
        found = byId_.find(KeyWithZeros(change.id));
    }
    if (found != byId_.end()) {
        for (const Entry& entry : found->second) {
            if ((entry.fields.idx == "2") == secondInterface) {
                candidates.push_back(&entry);
            }
        }
    }
    return candidates;
}

Target UnitIndex::FindTarget(const Change& change) const {
    const auto same = Candidates(change, change.secondInterface);
    const auto other = Candidates(change, !change.secondInterface);
    Target target;
    // The addressed kind goes first in answering.
    for (const auto* entries : {&same, &other}) {
        for (const Entry* entry : *entries) {
            target.answering.push_back(entry->unit);
        }
    }
    // Two rows of either kind mean two units, even if only one row is of the addressed kind. One
    // row of each kind is a single unit.
    if (same.size() > 1 || other.size() > 1) {
        target.match = Match::Ambiguous;
    } else if (!same.empty()) {
        // If only the other kind answered, the match stays NotFound although answering is not
        // empty.
        target.match = Match::Found;
        target.unit = same.front()->unit;
    }
    return target;
}

Verification UnitIndex::Verify(const Change& change) const {
    const auto candidates = Candidates(change, change.secondInterface);
    if (candidates.empty()) {
        return {};
    }
    const auto carriedOut = std::find_if(candidates.begin(), candidates.end(), [&](auto* entry) {
        return ReportsPlanned(change, entry->fields);
    });
    // When no row is as planned, the first stands for what was reported. The unit is copied into
    // the result, which therefore does not depend on the index.
    const Entry* reported = carriedOut != candidates.end() ? *carriedOut : candidates.front();
    return {carriedOut != candidates.end() ? Verdict::Verified : Verdict::ReportsOther,
            *reported->unit};
}

}  // namespace quernet::cli
