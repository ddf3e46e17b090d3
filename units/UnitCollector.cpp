#include "UnitCollector.h"

#include <algorithm>

namespace quernet {

UnitCollector::DuplicateKey::DuplicateKey(std::string_view row) {
    const std::string_view compared = row.substr(0, std::min(row.find('\0'), DUPLICATE_PREFIX_LEN));
    std::copy(compared.begin(), compared.end(), bytes.begin());
    // The key's length says where the prefix ends, so an Idx behind a short prefix is never
    // taken for a compared character.
    bytes[compared.size()] = UnitIdx(row);
    size = compared.size() + 1;
}

UnitCollector::UnitCollector(UnitList& list) : list_(list) {
    kept_.reserve(list_.size());
    for (const std::string& row : list_) {
        kept_.emplace(row);
    }
}

bool UnitCollector::IsDuplicateRow(std::string_view row) const {
    return kept_.contains(DuplicateKey(row));
}

bool UnitCollector::AppendUnitRow(std::string_view row) {
    // insert, not emplace: emplace makes the set's node before it knows the key is new.
    if (!kept_.insert(DuplicateKey(row)).second) {
        return false;
    }
    list_.emplace_back(row);
    return true;
}

}  // namespace quernet
