/*
 * Checks the conversion between Latin-1 bytes and UTF-8 in both directions, the UTF-8 that has no
 * Latin-1 form, and the escaped form used for showing text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Latin1Text.h"

namespace quernet::test {
namespace {

using namespace std::string_literals;

TEST(Latin1TextTest, EveryByteGoesThereAndBack) {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
    }
    const std::string text = Latin1ToUtf8(bytes);
    // Bytes below 0x80 stay one byte and the other 128 become two, 384 in all.
    EXPECT_EQ(text.size(), 128U + 2 * 128U);
    EXPECT_EQ(Utf8ToLatin1(text), bytes);
    EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
}

TEST(Latin1TextTest, TextNoByteStandsForIsRefused) {
    for (const std::string& text : {"\xE2\x82\xAC"s,  // the euro sign, U+20AC
                                    "\xC3"s,          // cut short
                                    "\xC3\x41"s,      // no continuation byte
                                    "\xC0\x80"s,      // an overlong NUL
                                    "\x80"s}) {       // a lone continuation byte
        EXPECT_EQ(Utf8ToLatin1(text), std::nullopt) << testing::PrintToString(text);
    }
}

TEST(Latin1TextTest, ControlsAreShownAsEscapes) {
    // 0x85 is still a control and is escaped, while 0xA0 is the first byte after that range and
    // becomes C2 A0. The s suffix keeps the final NUL in the input.
    EXPECT_EQ(ShownText("A\x1B[2J\x7F\x85\xA0\xE9 ~\0"s),
              "A\\x1B[2J\\x7F\\x85\xC2\xA0\xC3\xA9 ~\\x00");
}

}  // namespace
}  // namespace quernet::test
