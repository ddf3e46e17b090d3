#include "ReferenceAlgorithms.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quernet::bench {
namespace {

bool SameDuplicatePrefix(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < DUPLICATE_PREFIX_LEN; ++i) {
        const char ca = i < a.size() ? a[i] : '\0';
        const char cb = i < b.size() ? b[i] : '\0';
        if (ca != cb) {
            return false;
        }
        if (ca == '\0') {
            break;
        }
    }
    return true;
}

}  // namespace

void ExchangeSortUnitRows(UnitList& list) {
    const std::size_t n = list.size();
    if (n < 2) {
        return;
    }
    struct Entry {
        std::uint32_t key;
        bool secondInterface;
        std::size_t from;
    };
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries.push_back({UnitKey(list[i]), UnitIdx(list[i]) == '2', i});
    }
    for (std::size_t pass = 0; pass < n; ++pass) {
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const Entry& a = entries[j];
            const Entry& b = entries[j + 1];
            if (a.key > b.key || (a.key == b.key && a.key != 0 && b.secondInterface)) {
                std::swap(entries[j], entries[j + 1]);
            }
        }
    }
    UnitList sorted;
    sorted.reserve(n);
    for (const Entry& e : entries) {
        sorted.push_back(std::move(list[e.from]));
    }
    list = std::move(sorted);
}

bool IsDuplicateRowPairwise(std::string_view row, const UnitList& list) {
    const char idx = UnitIdx(row);
    return std::any_of(list.begin(), list.end(), [&](const std::string& kept) {
        return UnitIdx(kept) == idx && SameDuplicatePrefix(kept, row);
    });
}

bool AppendUnitRowPairwise(UnitList& list, std::string row) {
    if (IsDuplicateRowPairwise(row, list)) {
        return false;
    }
    list.push_back(std::move(row));
    return true;
}

}  // namespace quernet::bench
