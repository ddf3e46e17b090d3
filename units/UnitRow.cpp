#include "UnitRow.h"

#include <limits>
#include <utility>

#include "ExchangeOrder.h"
#include "UnitProtocol.h"

namespace quernet {
namespace {

/// The working buffer of one datagram: the received bytes, and NUL wherever one reads past them.
class WorkingBuffer {
  public:
    explicit WorkingBuffer(std::string_view bytes) : bytes_(bytes) {}

    char At(std::size_t pos) const { return pos < bytes_.size() ? bytes_[pos] : '\0'; }

    /// Length of the NUL-terminated text that starts at `pos`.
    std::size_t TextLength(std::size_t pos) const {
        std::size_t end = pos;
        while (At(end) != '\0') {
            ++end;
        }
        return end - pos;
    }

  private:
    std::string_view bytes_;
};

/// The blank and Idx that the index part of a reply yields: the interface number counted
/// from 1, or "-" when the reply told none.
std::string IndexSuffix(const WorkingBuffer& buf, std::size_t mainLength) {
    const std::size_t k = mainLength + buf.TextLength(mainLength + 2);
    if (buf.At(k) != ' ') {
        return " -";
    }
    const char idx = static_cast<char>(static_cast<unsigned char>(buf.At(k + 1)) + 1U);
    // A counted-up byte that wraps to NUL ends the text there, leaving only the blank.
    return idx == '\0' ? std::string(" ") : std::string{' ', idx};
}

/// Brings the ID in front of the first blank to exactly UNIT_ID_LEN characters: the last ones
/// of a longer ID, zeros in front of a shorter one.
void FitUnitId(std::string& row) {
    const std::size_t blank = row.find(' ');
    if (blank < UNIT_ID_LEN) {
        row.insert(0, UNIT_ID_LEN - blank, '0');
    } else if (blank > UNIT_ID_LEN) {
        row.erase(0, blank - UNIT_ID_LEN);
    }
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string NormaliseReply(std::string_view datagram) {
    std::string row;
    NormaliseReply(datagram, row);
    return row;
}

void NormaliseReply(std::string_view datagram, std::string& row) {
    const WorkingBuffer buf(datagram);
    const std::size_t mainLength = buf.TextLength(0);
    row.assign(datagram.substr(0, mainLength));
    row += IndexSuffix(buf, mainLength);
    FitUnitId(row);
}

char UnitIdx(std::string_view row) {
    return row.empty() ? '\0' : row.back();
}

std::uint32_t UnitKey(std::string_view row) {
    // Any bytes give a key, and always the same one: a row that is not a unit's own (a sign, more
    // digits than a long holds) sorts into one fixed place. Only ASCII white space and digits
    // count, whatever the locale.
    using Long = long;
    std::size_t pos = 0;
    auto at = [&row](std::size_t i) { return i < row.size() ? row[i] : '\0'; };
    while (IsCSpace(at(pos))) {
        ++pos;
    }
    const bool negative = at(pos) == '-';
    if (at(pos) == '-' || at(pos) == '+') {
        ++pos;
    }
    if (at(pos) == '0' && (at(pos + 1) | 0x20) == 'x' && IsHexDigit(at(pos + 2))) {
        pos += 2;
    }
    // Accumulate the magnitude; past the range of long the number stays at its largest or smallest.
    using ULong = unsigned long;
    const ULong limit = negative ? ULong{std::numeric_limits<Long>::max()} + 1U
                                 : ULong{std::numeric_limits<Long>::max()};
    ULong magnitude = 0;
    bool overflow = false;
    for (; IsHexDigit(at(pos)); ++pos) {
        const ULong digit = HexValue(at(pos));
        if (overflow || magnitude > (limit - digit) / 16U) {
            overflow = true;
            continue;
        }
        magnitude = magnitude * 16U + digit;
    }
    if (overflow) {
        magnitude = limit;
    }
    const ULong value = negative ? ULong{0} - magnitude : magnitude;
    return static_cast<std::uint32_t>(value);
}

void SortUnitRows(UnitList& list) {
    if (list.size() < 2) {
        return;
    }
    UnitRowOrder order;
    for (const std::string& row : list) {
        order.Add(row);
    }
    UnitList sorted;
    sorted.reserve(list.size());
    for (const std::size_t from : order.Order()) {
        sorted.push_back(std::move(list[from]));
    }
    list = std::move(sorted);
}

void UnitRowOrder::Add(std::string_view row) {
    keys_.push_back(UnitKey(row));
    secondInterface_.push_back(UnitIdx(row) == '2');
}

std::vector<std::size_t> UnitRowOrder::Order() const {
    return ExchangeOrder(keys_, secondInterface_);
}

}  // namespace quernet
