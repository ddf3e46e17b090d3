/*
 * Orders unit rows, tests them for duplicates and spaces them for display by repeated single
 * steps. The three tasks share no state; only the append builds on another function here, the
 * pairwise test, which in turn relies on the prefix comparison.
 */
#include "ReferenceAlgorithms.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quernet::bench {
namespace {

// A position past the end reads as NUL, so "AB" equals "AB" followed by a NUL, but differs from
// "ABC" at index 2.
bool SameDuplicatePrefix(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < DUPLICATE_PREFIX_LEN; ++i) {
        const char ca = i < a.size() ? a[i] : '\0';
        const char cb = i < b.size() ? b[i] : '\0';
        if (ca != cb) {
            return false;
        }
        // Both rows end here, so whatever follows the NUL in either must not count.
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
    // The pass count is part of the result: two second-interface rows with one nonzero key swap at
    // every comparison, so a pair alone is back in its first order after 2 passes. Stopping once
    // nothing swaps could therefore loop forever.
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

std::string MakeDisplayRowBlankByBlank(std::string_view unitRow,
                                       const std::function<int(std::string_view)>& width) {
    std::string row(unitRow);
    // Right to left, so that erasing blanks does not shift the columns still to be closed up.
    for (const std::size_t column : {41, 25, 9}) {
        while (column < row.size() && row[column] == ' ') {
            row.erase(column, 1);
        }
    }
    std::size_t p = 7;
    for (const int threshold : {64, 119, 249, 379, 509}) {
        if (threshold != 64) {
            // Skips the next field to the blank behind it; a row with no further field or blank
            // gives npos and ends the spacing.
            const std::size_t blank = row.find(' ', row.find_first_not_of(' ', p));
            if (blank == std::string::npos) {
                break;
            }
            p = blank + 1;
        }
        // With 6 units per character, 7 characters measure 42; blanks make that 48, 54, 60 and 66,
        // which passes 64 after four. The insertion needs a row of at least 7 characters.
        for (int measured = width(std::string_view{row}.substr(0, p)); measured <= threshold;) {
            row.insert(p, 1, ' ');
            const int widened = width(std::string_view{row}.substr(0, p + 1));
            if (widened <= measured) {
                row.erase(p, 1);
                break;
            }
            ++p;
            measured = widened;
        }
    }
    return row;
}

}  // namespace quernet::bench
