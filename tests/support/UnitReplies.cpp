/*
 * Builds replies and the rows that belong to them from the same main text, so the two differ only
 * in their ending. One set of functions starts from a UnitAnswer, the other from a number and a
 * wanted length, which is turned into a main text length first.
 */
#include "UnitReplies.h"

#include <algorithm>
#include <cstdio>

namespace quernet::test {
namespace {

constexpr std::size_t ADDRESS_FIELD_LEN = 15;

// What a kept row has in place of the index part: a blank and the Idx, "1" for the first
// interface.
constexpr std::size_t ROW_INDEX_LEN = 2;

// The main text's length in a first-interface reply of `replyLength` bytes; 0 for "as it is".
std::size_t MainTextLength(std::size_t replyLength) {
    return replyLength > FIRST_INTERFACE.size() ? replyLength - FIRST_INTERFACE.size() : 0;
}

UnitAnswer Numbered(unsigned n) {
    return {.id = Id(n), .ip = "10.0.0.50", .netmask = "255.0.0.0", .name = "unit"};
}

}  // namespace

std::string IndexPart(int number) {
    // Built from single characters because a C string would end at the first NUL. One digit only,
    // so number must be 0 to 9.
    return {'\0', ' ', static_cast<char>('0' + number), '\0'};
}

std::string AddressField(std::string_view address, Padding padding) {
    const std::string blanks(ADDRESS_FIELD_LEN - std::min(address.size(), ADDRESS_FIELD_LEN), ' ');
    return padding == Padding::After ? std::string(address) + blanks
                                     : blanks + std::string(address);
}

std::string MainText(const UnitAnswer& unit) {
    return unit.id + ' ' + unit.dhcp + ' ' + AddressField(unit.ip, unit.padding) + ' ' +
           AddressField(unit.netmask, unit.padding) + ' ' +
           AddressField(unit.gateway, unit.padding) + ' ' + unit.name;
}

std::string Reply(const UnitAnswer& unit) {
    return MainText(unit) + (unit.interface == NO_INDEX_PART ? "" : IndexPart(unit.interface));
}

std::string Row(const UnitAnswer& unit) {
    const char idx =
        unit.interface == NO_INDEX_PART ? '-' : static_cast<char>('1' + unit.interface);
    return MainText(unit) + ' ' + idx;
}

std::string UnitReply(char dhcp, std::string_view indexPart) {
    return MainText({.dhcp = dhcp}) + std::string(indexPart);
}

std::string Id(unsigned n) {
    char id[16];
    std::snprintf(id, sizeof id, "%06X", n);
    return id;
}

std::string NumberedMainText(unsigned n, std::size_t length) {
    std::string text = MainText(Numbered(n));
    if (length > 0) {
        // The name comes last, so filling lengthens only the name.
        text.resize(length, 'x');
    }
    return text;
}

std::string Reply(unsigned n, std::size_t length) {
    return NumberedMainText(n, MainTextLength(length)) + FIRST_INTERFACE;
}

std::string Row(unsigned n, std::size_t length) {
    // For length 100 the main text has 96 characters and the row 98.
    return NumberedMainText(n, MainTextLength(length)) + " 1";
}

std::string ReplyWithRowLength(unsigned n, std::size_t rowLength) {
    // rowLength must exceed 2: at 2 the length becomes 0, which means uncut.
    return NumberedMainText(n, rowLength - ROW_INDEX_LEN) + FIRST_INTERFACE;
}

}  // namespace quernet::test
