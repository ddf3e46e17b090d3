// Addresses as typed, and the rules "Send" applies to a new configuration's three addresses: the
// whole table of those rules. The window, quernet-cli's options and its plans each test only how
// they show the wrong entry.

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "AddressEntry.h"

namespace quernet::test {
namespace {

// A text and what reading it gives; std::nullopt marks a text that must be refused.
struct ParseCase {
    const char* name;
    const char* text;
    std::optional<AddressEntry> entry;
};

// Lets GoogleTest name the row in a failure message instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

AddressEntry Entry(int filled, unsigned a, unsigned b, unsigned c, unsigned d) {
    return AddressEntry{filled, {a, b, c, d}};
}

class ParseAddressEntryTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseAddressEntryTest, ReadsTheFields) {
    const auto entry = ParseAddressEntry(GetParam().text);
    // Comparing presence first, and stopping on a difference, keeps the reads below from
    // dereferencing an empty optional on either side.
    ASSERT_EQ(entry.has_value(), GetParam().entry.has_value());
    if (entry) {
        EXPECT_EQ(entry->filled, GetParam().entry->filled);
        EXPECT_EQ(entry->field, GetParam().entry->field);
    }
}

// Missing fields are accepted and counted: "10..0.1" gives 3 filled fields with the values 10, 0,
// 0, 1. A field may have up to three digits whatever its value, so 300 and 999 pass here and are
// left to the later check, while "0001" is refused although its value is 1. Signs, letters, blanks
// and anything after a fourth field, even a single dot, refuse the whole text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseAddressEntryTest,
    testing::Values(ParseCase{"Full", "192.168.1.10", Entry(4, 192, 168, 1, 10)},
                    ParseCase{"LeadingZerosDropped", "010.000.001.255", Entry(4, 10, 0, 1, 255)},
                    ParseCase{"Empty", "", Entry(0, 0, 0, 0, 0)},
                    ParseCase{"DotsOnly", "...", Entry(0, 0, 0, 0, 0)},
                    ParseCase{"BlankInside", "10..0.1", Entry(3, 10, 0, 0, 1)},
                    ParseCase{"LastFieldsMissing", "10.0", Entry(2, 10, 0, 0, 0)},
                    ParseCase{"TrailingDot", "10.0.0.", Entry(3, 10, 0, 0, 0)},
                    ParseCase{"FifthField", "1.2.3.4.5", std::nullopt},
                    ParseCase{"DotAfterFourth", "1.2.3.4.", std::nullopt},
                    ParseCase{"FieldsAsWritten", "300.1.2.999", Entry(4, 300, 1, 2, 999)},
                    ParseCase{"FourDigits", "10.0.0.0001", std::nullopt},
                    ParseCase{"Letters", "10.0.0.x", std::nullopt},
                    ParseCase{"Sign", "+1.2.3.4", std::nullopt},
                    ParseCase{"Negative", "-1.2.3.4", std::nullopt},
                    ParseCase{"Blank", "10.0.0.1 ", std::nullopt},
                    ParseCase{"Hex", "0x10.0.0.1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Three typed addresses, the first entry that must be reported as wrong, and the normalised texts
// expected at that point.
struct RuleCase {
    const char* name;
    const char* ip;
    const char* netmask;
    const char* gateway;
    WrongEntry wrong;
    NewAddresses texts;  // as far as they are read
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadNewAddressesTest : public testing::TestWithParam<RuleCase> {};

// The parser's optional results are passed on as they are, so a text that cannot be read reaches
// the rules as an empty optional and is reported like an incomplete entry.
TEST_P(ReadNewAddressesTest, NamesTheFirstWrongEntry) {
    const RuleCase& c = GetParam();
    // Starts with empty texts, so an entry that was not reached can be told from one that was
    // written.
    NewAddresses texts;
    EXPECT_EQ(ReadNewAddresses(ParseAddressEntry(c.ip), ParseAddressEntry(c.netmask),
                               ParseAddressEntry(c.gateway), texts),
              c.wrong);
    // The texts are compared for failing rows too. Entries are taken in the order IP address,
    // netmask, gateway: a wrong netmask leaves the IP text written and the other two empty.
    EXPECT_EQ(texts.ip, c.texts.ip);
    EXPECT_EQ(texts.netmask, c.texts.netmask);
    EXPECT_EQ(texts.gateway, c.texts.gateway);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ReadNewAddressesTest,
    testing::Values(RuleCase{"AllFilled",
                             "10.0.0.10",
                             "255.255.255.0",
                             "10.0.0.254",
                             WrongEntry::None,
                             {"10.0.0.10", "255.255.255.0", "10.0.0.254"}},
                    RuleCase{"BlankGatewayIsZero",
                             "10.0.0.10",
                             "255.0.0.0",
                             "",
                             WrongEntry::None,
                             {"10.0.0.10", "255.0.0.0", "0.0.0.0"}},
                    RuleCase{"LeadingZerosGoFromTheText",
                             "010.0.0.001",
                             "255.255.255.000",
                             "...",
                             WrongEntry::None,
                             {"10.0.0.1", "255.255.255.0", "0.0.0.0"}},
                    RuleCase{"AnythingFilledIsTaken",
                             "0.0.0.0",
                             "1.2.3.4",
                             "255.255.255.255",
                             WrongEntry::None,
                             {"0.0.0.0", "1.2.3.4", "255.255.255.255"}},
                    RuleCase{"IpThreeFields", "10.0.0", "1.2.3", "", WrongEntry::Ip, {}},
                    RuleCase{"IpBlank", "", "255.255.255.0", "", WrongEntry::Ip, {}},
                    RuleCase{
                        "IpFieldOver255", "10.0.0.300", "255.255.255.0", "", WrongEntry::Ip, {}},
                    RuleCase{"IpNamedBeforeAWrongNetmask", "x", "y", "", WrongEntry::Ip, {}},
                    RuleCase{"NetmaskBlankField",
                             "10.0.0.1",
                             "255..255.0",
                             "",
                             WrongEntry::Netmask,
                             {"10.0.0.1", "", ""}},
                    RuleCase{"NetmaskFieldOver255",
                             "10.0.0.1",
                             "256.0.0.0",
                             "",
                             WrongEntry::Netmask,
                             {"10.0.0.1", "", ""}},
                    RuleCase{"GatewayFirstFieldBlank",
                             "10.0.0.1",
                             "255.0.0.0",
                             ".168.1.1",
                             WrongEntry::Gateway,
                             {"10.0.0.1", "255.0.0.0", ""}},
                    RuleCase{"GatewayFieldOver255",
                             "10.0.0.1",
                             "255.0.0.0",
                             "10.0.0.256",
                             WrongEntry::Gateway,
                             {"10.0.0.1", "255.0.0.0", ""}},
                    RuleCase{"GatewayFirstFieldOnly",
                             "10.0.0.1",
                             "255.0.0.0",
                             "10",
                             WrongEntry::Gateway,
                             {"10.0.0.1", "255.0.0.0", ""}},
                    RuleCase{"GatewayUnreadable",
                             "10.0.0.1",
                             "255.0.0.0",
                             "gw",
                             WrongEntry::Gateway,
                             {"10.0.0.1", "255.0.0.0", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
