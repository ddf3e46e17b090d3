// The units of a find as a table, JSON Lines and CSV: whatever bytes a unit sends, every format
// stays well-formed, and CSV reads back as a plan.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AddressBook.h"
#include "FakeSockets.h"
#include "JsonLines.h"
#include "Plan.h"
#include "UnitOutput.h"
#include "UnitReplies.h"

namespace quernet::test {
namespace {

using cli::AddressBook;
using cli::Conflict;
using cli::FoundUnit;
using cli::Plan;
using cli::Reach;
using cli::ReadPlan;
using cli::WriteUnitCsv;
using cli::WriteUnitJsonLines;
using cli::WriteUnitTable;

using namespace std::string_literals;

// Writes the units of a find as JSON Lines, CSV and a table and takes each apart again: the JSON
// with a parser, the CSV with ReadPlan, the table by its column positions. Units, the conflicts
// and REACHES run in parallel and are matched by index, so they have to grow together. Crowd goes
// through AddressBook first, to get real conflicts for the table and the JSON. ODD_NAME packs
// quotes, a backslash, control bytes and Latin-1 letters into one name, to strain the escaping of
// each format.
const std::string ODD_NAME = "say \"hi\" \\ \x01\x1B[2J \x7F caf\xE9 \x9B \xFF"s;

// Fields left out of Row's braces take its defaults: the second unit becomes 0A1B2C, Lab bench.
// The interface member counts from 0 and the printed idx from 1, so 1 comes out as 2, while
// NO_INDEX_PART comes out as a dash.
std::vector<FoundUnit> Units() {
    const Ipv4Address eth0 = Ipv4(10, 0, 0, 1);
    return {
        {Row({.id = "00A0B0",
              .ip = "192.168.7.20",
              .netmask = "255.255.255.0",
              .gateway = "192.168.7.1",
              .name = "Workshop"}),
         "eth0", eth0, Ipv4(192, 168, 7, 20)},
        {Row({.ip = "10.0.1.10", .gateway = "0.0.0.0", .interface = 1}), "eth1", Ipv4(10, 0, 1, 1),
         Ipv4(10, 0, 0, 10)},
        {Row({.id = "3C4D5E",
              .dhcp = '1',
              .ip = "010.000.000.057",
              .netmask = "255.255.255.000",
              .name = ODD_NAME,
              .interface = NO_INDEX_PART}),
         "eth0", eth0, Ipv4(10, 0, 0, 57)},
        {"5E6F70 0 10.0.0.12 1", "eth0", eth0, Ipv4(10, 0, 0, 12)},  // lacks fields
    };
}

/// The reach of each of Units(), one of each kind.
const std::vector<Reach> REACHES{Reach::Direct, Reach::Gateway, Reach::OtherInterface,
                                 Reach::Unknown};

/// As many conflicts as units, none of them with a holder.
std::vector<Conflict> NoConflicts(std::span<const FoundUnit> units) {
    return std::vector<Conflict>(units.size());
}

TEST(UnitOutput, JsonLinesOneObjectPerUnitInterface) {
    std::ostringstream out;
    const std::vector<FoundUnit> units = Units();
    WriteUnitJsonLines(out, units, NoConflicts(units), REACHES);
    const std::vector<nlohmann::json> objects = JsonLines(out.str());
    ASSERT_EQ(objects.size(), units.size());

    EXPECT_EQ(objects[0], nlohmann::json::parse(R"({"id":"00A0B0","dhcp":false,
        "ip":"192.168.7.20","netmask":"255.255.255.0","gateway":"192.168.7.1","name":"Workshop",
        "idx":"1","via":{"interface":"eth0","address":"10.0.0.1"},"from":"192.168.7.20",
        "conflicts":[],"conflict_count":0,"reach":"direct"})"));
    EXPECT_EQ(objects[2]["reach"], "other interface");
    // Unknown is written as null and not as a word, so a reader of the JSON can't take it for a
    // kind of reach.
    EXPECT_TRUE(objects[3]["reach"].is_null()) << "unknown";
    EXPECT_EQ(objects[1]["idx"], "2");
    EXPECT_EQ(objects[1]["via"]["interface"], "eth1");
    EXPECT_EQ(objects[1]["from"], "10.0.0.10");

    // Leading zeros go; the name's bytes come back as the characters of the same numbers.
    EXPECT_EQ(objects[2]["dhcp"], true);
    EXPECT_EQ(objects[2]["ip"], "10.0.0.57");
    EXPECT_EQ(objects[2]["netmask"], "255.255.255.0");
    std::u32string name;
    for (const char c : ODD_NAME) {
        // Through unsigned char, because a plain char may be signed, and 0xE9 would then widen to
        // a huge value instead of U+00E9.
        name += static_cast<char32_t>(static_cast<unsigned char>(c));
    }
    const std::string utf8 = objects[2]["name"];
    std::u32string decoded;
    // One and two byte sequences are enough, as no Latin-1 character lies beyond U+00FF. For C3
    // A9, the low five bits of C3 give 3, moved up by six 0xC0, and the low six bits of A9 give
    // 0x29: together 0xE9. The inner ++i steps over the second byte.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        decoded += byte < 0x80
                       ? char32_t{byte}
                       : static_cast<char32_t>(((byte & 0x1F) << 6) |
                                               (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
    EXPECT_EQ(decoded, name);
    EXPECT_EQ(objects[2]["idx"], "-");

    // This row has just an id, a flag, an IP and an index. The last field is still read as the
    // index, and what is missing becomes null rather than an empty string.
    EXPECT_EQ(objects[3]["ip"], "10.0.0.12");
    EXPECT_TRUE(objects[3]["netmask"].is_null());
    EXPECT_TRUE(objects[3]["name"].is_null());
    EXPECT_EQ(objects[3]["idx"], "1");
}

TEST(UnitOutput, CsvReadsBackAsAPlan) {
    std::ostringstream out;
    const std::vector<FoundUnit> units = Units();
    // Takes the three complete rows; the fourth entry of REACHES then belongs to no unit and is
    // not written.
    WriteUnitCsv(out, std::span(units).first(3), REACHES);
    const Plan plan = ReadPlan(out.str());
    // The message is evaluated only when the assertion fails, and then there is a first error to
    // print.
    ASSERT_TRUE(plan.errors.empty()) << plan.errors.front().message;
    ASSERT_EQ(plan.changes.size(), 3U);
    EXPECT_EQ(plan.changes[0].id, "00A0B0");
    EXPECT_FALSE(plan.changes[0].dhcp);
    EXPECT_EQ(plan.changes[0].addresses.gateway, "192.168.7.1");
    EXPECT_TRUE(plan.changes[1].secondInterface);
    EXPECT_EQ(plan.changes[1].addresses.ip, "10.0.1.10");
    EXPECT_TRUE(plan.changes[2].dhcp);
    // The dash in idx reads back as the first interface.
    EXPECT_FALSE(plan.changes[2].secondInterface);
    // The via and reach columns say nothing about a change, yet the plan above was read without
    // errors with them in place.
    EXPECT_EQ(Lines(out.str())[0], "id,name,dhcp,ip,netmask,gateway,idx,via,reach");
    EXPECT_EQ(Lines(out.str())[2],
              "0A1B2C,Lab bench,0,10.0.1.10,255.255.255.0,0.0.0.0,2,eth1,gateway");
}

TEST(UnitOutput, CsvQuotesWhatNeedsIt) {
    std::ostringstream out;
    // The id holds a comma and quotes, so it is put in quotes and its own quotes are doubled.
    // There is no name, x is no address, and the reach is unknown: all of these become empty
    // fields, while the flag 1 and the dash keep their places.
    const std::vector<FoundUnit> units{{"A,\"B\"C 1 x -", "eth0", 0, 0}};
    WriteUnitCsv(out, units, std::vector{Reach::Unknown});
    EXPECT_NE(out.str().find("\n\"A,\"\"B\"\"C\",,1,,,,-,eth0,\n"), std::string::npos) << out.str();
}

TEST(UnitOutput, TableAlignsColumnsAndShowsNoControlBytes) {
    std::ostringstream out;
    const std::vector<FoundUnit> units = Units();
    WriteUnitTable(out, units, NoConflicts(units), REACHES);
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_TRUE(lines[0].starts_with("ID      DHCP  IP  ")) << lines[0];
    // Every column starts where its header does (the lines before the odd name are ASCII).
    for (const char* header :
         {"IP", "NETMASK", "GATEWAY", "IDX", "VIA", "FROM", "CONFLICT", "REACH", "NAME"}) {
        // Searching with the space in front finds a header only where a word starts; the + 1 then
        // moves to its first letter.
        const std::size_t column = lines[0].find(' ' + std::string(header)) + 1;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // Also demands a placeholder in a cell without a value, since the last unit has no
            // netmask, gateway or name. NAME is the last column, so the longer UTF-8 text of the
            // odd name pushes no other column aside.
            EXPECT_NE(lines[i][column], ' ') << header << " in line " << i;
            EXPECT_EQ(lines[i][column - 1], ' ') << header << " in line " << i;
        }
    }
    EXPECT_NE(lines[1].find("Workshop"), std::string::npos);
    EXPECT_NE(lines[1].find("eth0 10.0.0.1"), std::string::npos);
    EXPECT_NE(lines[3].find(" other interface "), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(" unknown "), std::string::npos) << lines[4];
    EXPECT_NE(lines[3].find("10.0.0.57 "), std::string::npos);
    // Bytes that are controls in Latin-1, 0x9B among them, appear as escapes, while 0xE9 and 0xFF
    // are letters and become two bytes of UTF-8 each.
    EXPECT_NE(lines[3].find("\\x01\\x1B[2J \\x7F caf\xC3\xA9 \\x9B \xC3\xBF"), std::string::npos)
        << lines[3];
    for (const char c : out.str()) {
        // The cast keeps UTF-8 bytes, which are negative where char is signed, from counting as
        // below 0x20.
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int{c};
    }
}

/// Unit interfaces at the same factory address, one that reports the computer's address and one
/// that reports an address of its own.
std::vector<FoundUnit> Crowd() {
    const Ipv4Address eth0 = Ipv4(10, 0, 0, 1);
    std::vector<FoundUnit> units;
    // Five units at one address give each of them four others, one more than is named, which
    // brings out the "+1 more".
    for (const char* id : {"100001", "100002", "100003", "100004", "100005"}) {
        units.push_back({Row({.id = id,
                              .dhcp = '0',
                              .ip = "192.168.1.100",
                              .netmask = "255.255.255.0",
                              .gateway = "0.0.0.0",
                              .name = "New"}),
                         "eth0", eth0, Ipv4(10, 0, 0, 30)});
    }
    units.push_back({Row({.id = "5E6F70",
                          .dhcp = '0',
                          .ip = "10.0.0.1",
                          .netmask = "255.255.255.0",
                          .gateway = "0.0.0.0",
                          .name = "Store"}),
                     "eth0", eth0, Ipv4(10, 0, 0, 12)});
    units.push_back({Row({.id = "00A0B0",
                          .dhcp = '0',
                          .ip = "10.0.0.20",
                          .netmask = "255.255.255.0",
                          .gateway = "0.0.0.0",
                          .name = "Alone"}),
                     "eth0", eth0, Ipv4(10, 0, 0, 20)});
    return units;
}

TEST(UnitOutput, ConflictsNameTheOtherHoldersAndCountTheRest) {
    const std::vector<FoundUnit> units = Crowd();
    const std::vector<LocalInterface> computer{{"lo", Ipv4(127, 0, 0, 1)},
                                               {"eth0", Ipv4(10, 0, 0, 1)}};
    // One entry for each unit, in the order of the units. The limit cuts the names and not the
    // count: objects[4] below has three names and a conflict_count of 4.
    const std::vector<Conflict> conflicts =
        AddressBook(units, computer).Conflicts(cli::CONFLICTS_NAMED);

    std::ostringstream table;
    const std::vector<Reach> reaches(units.size(), Reach::Direct);
    WriteUnitTable(table, units, conflicts, reaches);
    const std::vector<std::string> lines = Lines(table.str());
    ASSERT_EQ(lines.size(), 8U);
    const std::size_t column = lines[0].find("CONFLICT");
    ASSERT_NE(column, std::string::npos);
    const auto cell = [&](std::size_t line) {
        // The cell ends at the first double space. Its own words are one space apart, so "this
        // computer" stays whole.
        return lines[line].substr(column, lines[line].find("  ", column) - column);
    };
    EXPECT_EQ(cell(1), "100002 100003 100004 +1 more");
    EXPECT_EQ(cell(3), "100001 100002 100004 +1 more") << "itself left out";
    EXPECT_EQ(cell(6), "this computer");
    EXPECT_EQ(cell(7), "-");

    std::ostringstream json;
    WriteUnitJsonLines(json, units, conflicts, reaches);
    const std::vector<nlohmann::json> objects = JsonLines(json.str());
    ASSERT_EQ(objects.size(), units.size());
    EXPECT_EQ(objects[4]["conflicts"], nlohmann::json::parse(R"(["100001","100002","100003"])"));
    EXPECT_EQ(objects[4]["conflict_count"], 4);
    EXPECT_EQ(objects[5]["conflicts"], nlohmann::json::parse(R"(["this computer"])"));
    EXPECT_EQ(objects[5]["conflict_count"], 1);
    // Without a conflict the JSON has an empty list, where the table shows a dash.
    EXPECT_EQ(objects[6]["conflicts"], nlohmann::json::array());
}

}  // namespace
}  // namespace quernet::test
