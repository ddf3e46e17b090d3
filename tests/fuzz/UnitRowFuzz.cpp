// Arbitrary datagrams through everything a discovery run does with them: normalisation,
// duplicate test, appending and ordering (held to the exchange passes it stands for). Aborts on
// the first broken property.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "ReferenceAlgorithms.h"
#include "UnitCollector.h"
#include "UnitProtocol.h"
#include "UnitRow.h"

namespace {

using quernet::UnitKey;
using quernet::UnitList;

constexpr std::size_t MAX_DATAGRAM = 300;

// Ends the process, since an abort is what the fuzzer and the plain replay both see as a failure.
// Unlike assert, it still acts in a build with NDEBUG.
void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

void CheckRow(const std::string& datagram, const std::string& row) {
    // find gives npos when there is no NUL, and min then takes the whole length; a datagram of AB,
    // NUL, CD gives 2.
    const std::size_t mainLength = std::min(datagram.find('\0'), datagram.size());
    Check(row.size() >= quernet::UNIT_ID_LEN + 1, "row holds an ID and a blank");
    Check(row.size() <= mainLength + 2 + quernet::UNIT_ID_LEN, "row no longer than possible");
    Check(row.find(' ') == quernet::UNIT_ID_LEN, "first blank right after six ID characters");
    Check(row.find('\0') == std::string::npos, "row holds no NUL");
    // The index size() - 2 stays in range because the first size check has already held.
    Check(row.ends_with(" -") || row[row.size() - 2] == ' ' || row.back() == ' ',
          "row ends with a blank and the Idx");
    const std::string main = datagram.substr(0, mainLength);
    const std::string afterId = row.substr(quernet::UNIT_ID_LEN);
    const std::size_t mainBlank = main.find(' ');
    if (mainBlank != std::string::npos) {
        Check(afterId.starts_with(main.substr(mainBlank)), "main text kept after the ID");
    }
    // strtol stops at the first character that cannot belong to a hex number: "0A1B2C 5" gives
    // 0x0A1B2C, and an ID starting with Z gives 0, the key that CheckOrder treats apart.
    const long key = std::strtol(row.c_str(), nullptr, 16);
    Check(UnitKey(row) == static_cast<std::uint32_t>(key), "key as strtol reads it");
}

bool SecondInterface(const std::string& row) {
    return row.back() == '2';
}

void CheckOrder(const UnitList& arrived, const UnitList& sorted) {
    Check(std::is_permutation(arrived.begin(), arrived.end(), sorted.begin(), sorted.end()),
          "ordering keeps every row");
    // The first match is the only one, because a duplicate row is not appended to the list.
    const auto arrival = [&arrived](const std::string& row) {
        return std::find(arrived.begin(), arrived.end(), row) - arrived.begin();
    };
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        const std::string& a = sorted[i];
        const std::string& b = sorted[i + 1];
        Check(UnitKey(a) <= UnitKey(b), "ascending keys");
        if (UnitKey(a) != UnitKey(b)) {
            continue;
        }
        const bool zero = UnitKey(a) == 0;
        Check(zero || SecondInterface(a) || !SecondInterface(b), "second interface first");
        // Two second-interface rows with the same key are not compared here; the comparison with
        // the exchange passes fixes their order.
        if (zero || (!SecondInterface(a) && !SecondInterface(b))) {
            Check(arrival(a) < arrival(b), "equal keys keep their order of arrival");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    UnitList list;
    quernet::UnitCollector collector(list);
    // Each round takes at least one byte for the length, so the loop ends even when the datagrams
    // drawn are empty.
    while (input.remaining_bytes() > 0) {
        const std::string datagram =
            input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, MAX_DATAGRAM));
        std::string row = quernet::NormaliseReply(datagram);
        CheckRow(datagram, row);
        // Asked before the append, which makes the same question come out true.
        const bool duplicate = collector.IsDuplicateRow(row);
        Check(collector.AppendUnitRow(row) != duplicate, "append unless a duplicate");
        Check(collector.IsDuplicateRow(row), "an appended row is found again");
    }
    // The collector filled `list` itself and the sort works in place, so the order of arrival has
    // to be copied first.
    const UnitList arrived = list;
    quernet::SortUnitRows(list);
    CheckOrder(arrived, list);
    UnitList exchanged = arrived;
    quernet::bench::ExchangeSortUnitRows(exchanged);
    Check(list == exchanged, "the order the exchange passes give");
    return 0;
}
