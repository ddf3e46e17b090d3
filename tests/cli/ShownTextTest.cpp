// The one rule for text from outside on a terminal: controls as \xNN, for a unit's Latin-1
// bytes and for text meant as UTF-8 alike.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ShownText.h"

namespace quernet::test {
namespace {

using namespace std::string_literals;

// OSC 52: a terminal that honours it puts the text that follows into the clipboard.
const std::string OSC52 = "\x1B]52;c;ZXZpbA==\x07";

struct ShownCase {
    const char* name;
    std::string bytes;
    std::string asUnitBytes;  // ShownText: the bytes read as Latin-1
    std::string asUtf8;       // ShownUtf8
};

TEST(ShownText, ControlsAreShownAsEscapesAndTheRestStaysReadable) {
    const ShownCase cases[] = {
        {"plain ASCII", "eth0 Lab-2", "eth0 Lab-2", "eth0 Lab-2"},
        {"OSC 52", OSC52, "\\x1B]52;c;ZXZpbA==\\x07", "\\x1B]52;c;ZXZpbA==\\x07"},
        {"bell, backspace, NUL", "a\x07\x08"s + '\0', "a\\x07\\x08\\x00", "a\\x07\\x08\\x00"},
        {"DEL", "x\x7F", "x\\x7F", "x\\x7F"},
        {"CSI as one byte",
         "\x9B"
         "2J",
         "\\x9B2J", "\\x9B2J"},
        {"CSI as a UTF-8 code point",
         "\xC2\x9B"
         "2J",
         "\xC3\x82\\x9B2J", "\\x9B2J"},
        {"Latin-1 letter", "caf\xE9", "caf\xC3\xA9", "caf\\xE9"},
        {"UTF-8 letter", "caf\xC3\xA9", "caf\xC3\x83\xC2\xA9", "caf\xC3\xA9"},
        {"overlong ESC", "\xC0\x9B", "\xC3\x80\\x9B", "\\xC0\\x9B"},
        {"cut sequence", "\xE2\x82", "\xC3\xA2\\x82", "\\xE2\\x82"},
        {"four-byte character", "\xF0\x9F\x94\x8C", "\xC3\xB0\\x9F\\x94\\x8C", "\xF0\x9F\x94\x8C"},
    };
    for (const ShownCase& c : cases) {
        EXPECT_EQ(cli::ShownText(c.bytes), c.asUnitBytes) << c.name;
        EXPECT_EQ(cli::ShownUtf8(c.bytes), c.asUtf8) << c.name;
    }
}

TEST(ShownText, Utf8BackToLatin1OnlyWhereEveryCharacterFits) {
    EXPECT_EQ(cli::Utf8ToLatin1("0A1B2C"), "0A1B2C");
    EXPECT_EQ(cli::Utf8ToLatin1("caf\xC3\xA9\xC2\x9B"), "caf\xE9\x9B");
    EXPECT_EQ(cli::Utf8ToLatin1(cli::Latin1ToUtf8("\x01\x80\xFF")), "\x01\x80\xFF");
    EXPECT_EQ(cli::Utf8ToLatin1("\xE2\x82\xAC"), std::nullopt) << "the euro sign is beyond U+00FF";
    EXPECT_EQ(cli::Utf8ToLatin1("caf\xE9"), std::nullopt) << "not UTF-8";
}

}  // namespace
}  // namespace quernet::test
