/*
 * Follows a unit's reply from datagram to sorted list. NormaliseReply turns the datagram into a
 * row, UnitCollector appends that row to a UnitList unless the same unit interface is already
 * there, and SortUnitRows orders the list by the number UnitKey reads from the ID. Tables pin the
 * edge cases of each step. Random runs then compare the collector and the sort with the plain
 * reference algorithms in bench, which define the expected result even where it looks odd.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RandomUnitRows.h"
#include "ReferenceAlgorithms.h"
#include "UnitCollector.h"
#include "UnitProtocol.h"
#include "UnitReplies.h"
#include "UnitRow.h"

namespace quernet {
namespace {

using namespace std::string_literals;

// A unit's main text as units send it: fields at 0, 7, 9, 25 and 41, addresses padded to 15.
const std::string MAIN = "0A1B2C 0 192.168.1.10    255.255.255.0   192.168.1.1     Lab 1"s;

struct NormaliseCase {
    const char* name;
    std::string datagram;
    std::string row;
};

// GoogleTest finds this overload through the namespace of NormaliseCase, so it must stay in the
// same one. Failures then show the short case name instead of a dump of the struct's bytes.
void PrintTo(const NormaliseCase& c, std::ostream* os) {
    *os << c.name;
}

class NormaliseReplyTest : public testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseReplyTest, GivesTheRow) {
    EXPECT_EQ(NormaliseReply(GetParam().datagram), GetParam().row);
    // 300 characters is longer than any expected row, so old content left behind by the overload
    // that fills an existing string would show up as a tail of x.
    std::string reused(300, 'x');
    NormaliseReply(GetParam().datagram, reused);
    EXPECT_EQ(reused, GetParam().row) << "into a row that held a longer one";
}

// The ID is brought to six characters from the right: 1A2B becomes 001A2B, and 0123456789 keeps
// 456789. The index is a character that follows a blank after the text's NUL, raised by one
// because units count interfaces from 0. Without such a blank the row ends in a dash. Raising 0xFF
// wraps to NUL, and the row then ends after the blank. In SingleCharIndex the literal is split
// because \07 would be read as one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Replies, NormaliseReplyTest,
    testing::Values(NormaliseCase{"Interface0", MAIN + "\0 0\0"s, MAIN + " 1"},
                    NormaliseCase{"Interface1", MAIN + "\0 1\0"s, MAIN + " 2"},
                    NormaliseCase{"MainTextOnly", MAIN, MAIN + " -"},
                    NormaliseCase{"MainTextAndNul", MAIN + "\0"s, MAIN + " -"},
                    NormaliseCase{"LongIndexPart", MAIN + "\0ab  1\0"s, MAIN + " 2"},
                    NormaliseCase{"IndexWithoutBlank", MAIN + "\0x1\0"s, MAIN + " -"},
                    NormaliseCase{"SingleCharIndex",
                                  MAIN + "\0"
                                         "7"s,
                                  MAIN + " -"},
                    NormaliseCase{"IndexAfterEmptyText", "AB\0\0 3"s, "0000AB 4"},
                    NormaliseCase{"IndexByteWrapsToNul", "AB\0 \xFF"s, "0000AB "},
                    NormaliseCase{"ShortIdPadded", "1A2B 1 x"s, "001A2B 1 x -"},
                    NormaliseCase{"LongIdCut", "0123456789 0 x\0 0"s, "456789 0 x 1"},
                    NormaliseCase{"EightCharsNoBlank", "12345678"s, "345678 -"},
                    NormaliseCase{"SingleNul", "\0"s, "000000 -"},
                    NormaliseCase{"Empty", ""s, "000000 -"},
                    NormaliseCase{"LeadingBlank", " x"s, "000000 x -"}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    std::string row;
    std::uint32_t key;
};

// Leading white space, a sign and a 0x prefix are accepted, and reading stops at the first
// character that is not a hex digit. The result is then cut to its low 32 bits: 123456789 loses
// its top digit, and -1F becomes 0xFFFFFFE1. The two saturating cases rely on a 64-bit long, whose
// largest value ends in 32 one bits and whose smallest ends in 32 zero bits.
TEST(UnitKeyTest, ReadsHexLikeStrtol) {
    const KeyCase cases[] = {
        {"00001F 0 x 1", 0x1F},
        {"0000a0 0 x 1", 0xA0},
        {"0000A0 0 x 1", 0xA0},
        {"FFFFFF 1 x 2", 0xFFFFFF},
        {"000000 -", 0},
        {"Z0001F 0 x 1", 0},
        {"", 0},
        {"\t\v0x1f 0", 0x1F},
        {"   12 x", 0x12},
        {"-1F 0 x", static_cast<std::uint32_t>(-0x1F)},
        {"+1F", 0x1F},
        {"0xg", 0},
        {"123456789", 0x23456789},
        {"FFFFFFFFFFFFFFFFFFFF", 0xFFFFFFFF},  // saturates at LONG_MAX
        {"-FFFFFFFFFFFFFFFFFFFF", 0},          // saturates at LONG_MIN
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(UnitKey(c.row), c.key) << '"' << c.row << '"';
    }
}

// The row of a unit with this ID and IP address, from its interface `interface` (counted from 0).
std::string Row(const std::string& id, const std::string& ip, int interface,
                const std::string& name = "Lab") {
    return test::Row(
        {.id = id, .ip = ip, .gateway = "0.0.0.0", .name = name, .interface = interface});
}

// The rows in the order they arrive, and the list that must be left after the last one.
struct ArrivalCase {
    const char* name;
    std::vector<std::string> arrivals;
    UnitList kept;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) {
    *os << c.name;
}

class AppendUnitRowTest : public testing::TestWithParam<ArrivalCase> {};

// For each arrival, AppendUnitRow must return the opposite of what IsDuplicateRow said just
// before. Afterwards the row counts as a duplicate either way, whether it was just added or was
// there already.
TEST_P(AppendUnitRowTest, KeepsOneRowPerUnitInterface) {
    UnitList list;
    UnitCollector collector(list);
    for (const std::string& row : GetParam().arrivals) {
        const bool wasDuplicate = collector.IsDuplicateRow(row);
        EXPECT_NE(collector.AppendUnitRow(row), wasDuplicate) << row;
        EXPECT_TRUE(collector.IsDuplicateRow(row)) << row;
    }
    EXPECT_EQ(list, GetParam().kept);
}

// The collector must take in the rows that the list holds when it is constructed, not only those
// appended through it. The two rows differ in the name alone, which does not make a new entry.
TEST(UnitCollectorTest, RowsAlreadyInTheListAreKept) {
    UnitList list{"0A1B2C 0 10.0.0.10       Lab 1"};
    UnitCollector collector(list);
    EXPECT_TRUE(collector.IsDuplicateRow("0A1B2C 0 10.0.0.10       Store 1"));
    EXPECT_FALSE(collector.AppendUnitRow("0A1B2C 0 10.0.0.10       Store 1"));
    EXPECT_EQ(list.size(), 1u);
}

// The collector against the comparison with every kept row, on random runs with many repeats,
// texts that end early at a NUL included.
TEST(UnitCollectorTest, AgreesWithThePairwiseTestOnRandomRuns) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        UnitList rows = bench::CollidingUnitRows(random, 1 + random() % 200);
        for (std::string& row : rows) {
            // About one row in twenty gets a NUL at a random place. The rows must not be empty, as
            // the position is taken modulo their size.
            if (random() % 20 == 0) {
                row[random() % row.size()] = '\0';
            }
        }
        UnitList pairwise;
        UnitList collected;
        UnitCollector collector(collected);
        for (const std::string& row : rows) {
            // Both sides are asked before either list grows, and ASSERT stops at the first
            // difference, so the row printed is the one that caused it.
            ASSERT_EQ(collector.IsDuplicateRow(row), bench::IsDuplicateRowPairwise(row, pairwise))
                << testing::PrintToString(row);
            ASSERT_EQ(collector.AppendUnitRow(row), bench::AppendUnitRowPairwise(pairwise, row));
        }
        ASSERT_EQ(collected, pairwise);
    }
}

const std::string A1 = Row("0A1B2C", "192.168.1.10", 0);

// Two rows are the same interface when ID, IP address and final index agree; the name is ignored.
// Addresses that differ only in their fifteenth character must stay apart. So must 00000A 1 and
// 00000A 1 x 1, although one begins with the other and both end in 1.
INSTANTIATE_TEST_SUITE_P(
    Arrivals, AppendUnitRowTest,
    testing::Values(
        ArrivalCase{"SameReplyThroughTwoEndpoints", {A1, A1}, {A1}},
        ArrivalCase{"OtherNameSameInterface", {A1, Row("0A1B2C", "192.168.1.10", 0, "X")}, {A1}},
        ArrivalCase{"SecondInterfaceSameIp",
                    {A1, Row("0A1B2C", "192.168.1.10", 1)},
                    {A1, Row("0A1B2C", "192.168.1.10", 1)}},
        ArrivalCase{"IpDiffersInLastCharacter",
                    {Row("0A1B2C", "192.168.100.101", 0), Row("0A1B2C", "192.168.100.102", 0)},
                    {Row("0A1B2C", "192.168.100.101", 0), Row("0A1B2C", "192.168.100.102", 0)}},
        ArrivalCase{"OtherId",
                    {A1, Row("0A1B2D", "192.168.1.10", 0)},
                    {A1, Row("0A1B2D", "192.168.1.10", 0)}},
        ArrivalCase{"ShortRowsIdentical", {"000000 -", "000000 -"}, {"000000 -"}},
        ArrivalCase{"ShortRowIsPrefixOfLonger",
                    {"00000A 1", "00000A 1 x 1"},
                    {"00000A 1", "00000A 1 x 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SortCase {
    const char* name;
    UnitList arrived;
    UnitList sorted;
};

void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class SortUnitRowsTest : public testing::TestWithParam<SortCase> {};

TEST_P(SortUnitRowsTest, OrdersByKey) {
    UnitList list = GetParam().arrived;
    SortUnitRows(list);
    EXPECT_EQ(list, GetParam().sorted);
}

// Rows of equal key keep their arrival order, except that a row ending in 2 moves ahead of the
// others, and key 0, which Zzzzzz also gives, has no such exception. Two rows of one key that both
// end in 2 change places in each exchange pass: two passes restore x before y, three leave y
// first. An unrelated third row can therefore change the order of the other two.
INSTANTIATE_TEST_SUITE_P(
    Lists, SortUnitRowsTest,
    testing::Values(SortCase{"Empty", {}, {}},
                    SortCase{"ByValueEitherCase",
                             {"0000A0 0 x 1", "00001f 0 x 1", "00001E 0 x 1"},
                             {"00001E 0 x 1", "00001f 0 x 1", "0000A0 0 x 1"}},
                    SortCase{"KeyZeroFirstInArrivalOrder",
                             {"000010 0 x 1", "Zzzzzz 0 x 2", "000000 0 x 1", "000000 0 y 2"},
                             {"Zzzzzz 0 x 2", "000000 0 x 1", "000000 0 y 2", "000010 0 x 1"}},
                    SortCase{"SecondInterfaceFirst",
                             {"0A1B2C 0 x 1", "0A1B2C 0 y -", "0A1B2C 0 y 2"},
                             {"0A1B2C 0 y 2", "0A1B2C 0 x 1", "0A1B2C 0 y -"}},
                    SortCase{"TwoSecondInterfacesTwoPasses",
                             {"00000A 0 x 2", "00000A 0 y 2"},
                             {"00000A 0 x 2", "00000A 0 y 2"}},
                    SortCase{"TwoSecondInterfacesThreePasses",
                             {"00000A 0 x 2", "00000A 0 y 2", "00000B 0 z 1"},
                             {"00000A 0 y 2", "00000A 0 x 2", "00000B 0 z 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random lists against the exchange passes themselves: few keys, so many are equal, several
// second interfaces per key, key 0, keys that do not parse and every Idx.
TEST(SortUnitRowsTest, EqualsTheExchangePassesOnRandomLists) {
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Every tenth seed gives a long list of 300 to 599 rows; the others give 0 to 39, so empty
        // and single-row lists can occur too.
        const std::size_t size = seed % 10 == 0 ? 300 + random() % 300 : random() % 40;
        const UnitList arrived = bench::CollidingUnitRows(random, size);
        UnitList expected = arrived;
        bench::ExchangeSortUnitRows(expected);
        UnitList sorted = arrived;
        SortUnitRows(sorted);
        // Prints the list as it arrived, which is the input needed to repeat the failure.
        ASSERT_EQ(sorted, expected) << testing::PrintToString(arrived);
    }
}

TEST(SortUnitRowsTest, LargeListMatchesStableOrder) {
    // With at most one second interface per key the exchange order is a stable sort; key 0
    // gives a second interface no precedence.
    UnitList list;
    for (unsigned i = 0; i < 600; ++i) {
        char id[7];
        // 251 is prime and does not divide 7919, so the keys run through 0 to 250 in scattered
        // order and each occurs two or three times in 600 rows. For i = 17 the key is 134623 % 251
        // = 87, giving the ID 000057. Six digits and the NUL fill the buffer exactly.
        std::snprintf(id, sizeof id, "%06X", (i * 7919U) % 251U);
        list.push_back(std::string(id) + " 0 n" + std::to_string(i) + ' ' +
                       (i == 0U || i == 17U ? '2' : '1'));
    }
    UnitList expected = list;
    // Pairs compare by key first, then 0 before 1, which puts a second interface ahead within its
    // key. Equal pairs keep their arrival order only because the sort is stable.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        const auto rank = [](const std::string& r) {
            const auto key = static_cast<std::uint32_t>(std::strtol(r.c_str(), nullptr, 16));
            return std::pair{key, key != 0 && r.back() == '2' ? 0 : 1};
        };
        return rank(a) < rank(b);
    });
    SortUnitRows(list);
    EXPECT_EQ(list, expected);
}

}  // namespace
}  // namespace quernet
