#include "UnitReplies.h"

#include <cstdio>

namespace quernet::test {
namespace {

// What a kept row has in place of the index part: a blank and the Idx, "1" for the first
// interface.
constexpr std::size_t ROW_INDEX_LEN = 2;

// The main text's length in a first-interface reply of `replyLength` bytes; 0 for "as it is".
std::size_t MainTextLength(std::size_t replyLength) {
    return replyLength > FIRST_INTERFACE.size() ? replyLength - FIRST_INTERFACE.size() : 0;
}

}  // namespace

std::string IndexPart(int number) {
    return {'\0', ' ', static_cast<char>('0' + number), '\0'};
}

std::string UnitReply(char dhcp, std::string_view indexPart) {
    return std::string("0A1B2C ") + dhcp +
           " 10.0.0.10       255.255.255.0   10.0.0.254      Lab bench" + std::string(indexPart);
}

std::string Id(unsigned n) {
    char id[16];
    std::snprintf(id, sizeof id, "%06X", n);
    return id;
}

std::string NumberedMainText(unsigned n, std::size_t length) {
    std::string text = Id(n) + " 0 10.0.0.50       255.0.0.0       10.0.0.254      unit";
    if (length > 0) {
        text.resize(length, 'x');
    }
    return text;
}

std::string Reply(unsigned n, std::size_t length) {
    return NumberedMainText(n, MainTextLength(length)) + FIRST_INTERFACE;
}

std::string Row(unsigned n, std::size_t length) {
    return NumberedMainText(n, MainTextLength(length)) + " 1";
}

std::string ReplyWithRowLength(unsigned n, std::size_t rowLength) {
    return NumberedMainText(n, rowLength - ROW_INDEX_LEN) + FIRST_INTERFACE;
}

}  // namespace quernet::test
