#include "UnitCollector.h"

#include <algorithm>
#include <utility>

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

bool UnitCollector::AppendUnitRow(std::string row) {
    if (!kept_.emplace(row).second) {
        return false;
    }
    list_.push_back(std::move(row));
    return true;
}

}  // namespace quernet
