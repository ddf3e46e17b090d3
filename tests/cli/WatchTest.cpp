// watch and commission: the differ of runs, the record, and both subcommands on the fake sockets,
// whose clock drives their rounds; the units change between rounds as a script on that clock.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommissionRecord.h"
#include "FakeSockets.h"
#include "FakeUnits.h"
#include "JsonLines.h"
#include "Subcommands.h"
#include "TestFiles.h"
#include "UnitWatch.h"

namespace quernet::test {
namespace {

using cli::ExitStatus;
using nlohmann::json;
using std::chrono::milliseconds;

const Ipv4Address UNIT_HOST = Ipv4(10, 0, 0, 10);

cli::FoundUnit Found(const std::string& id, const std::string& ip, const std::string& via = "eth0",
                     const std::string& name = "Lab") {
    return {id + " 0 " + ip + " 255.255.255.0 10.0.0.254 " + name + " 1", via, Ipv4(10, 0, 0, 1),
            UNIT_HOST};
}

/// Each event as "appeared A00001" or "changed A00001 ip 10.0.0.5>10.0.0.6".
std::vector<std::string> Told(const std::vector<cli::UnitEvent>& events) {
    std::vector<std::string> told;
    for (const cli::UnitEvent& event : events) {
        std::string text =
            std::string(cli::ChangeWord(event.change)) + ' ' + event.unit.Fields().id;
        for (const cli::FieldChange& field : event.fields) {
            text += ' ' + std::string(field.field) + ' ' + field.before + '>' + field.after;
        }
        told.push_back(text);
    }
    return told;
}

// One history of runs fed to a fresh UnitWatch. An inner list is what one run heard, and an empty
// one is a run in which no unit answered.
struct WatchRow {
    const char* name;
    int goneAfter;
    std::vector<std::vector<cli::FoundUnit>> runs;
    std::vector<std::string> lastEvents;  // of the last run
    std::size_t present;                  // after it
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of its raw bytes.
void PrintTo(const WatchRow& row, std::ostream* os) {
    *os << row.name;
}

class UnitWatchTest : public testing::TestWithParam<WatchRow> {};

TEST_P(UnitWatchTest, TellsTheLastRun) {
    const WatchRow& row = GetParam();
    cli::UnitWatch watch(row.goneAfter);
    std::vector<cli::UnitEvent> events;
    for (const auto& run : row.runs) {
        // Overwritten by each run, so events of earlier runs are dropped and a row tells only what
        // its last run brought.
        events = watch.Update(run);
    }
    EXPECT_EQ(Told(events), row.lastEvents);
    EXPECT_EQ(watch.Present(), row.present);
}

// A unit is followed by ID and interface, and the count of missed runs starts over when it
// answers. In HeardAgainStartsTheCountAgain, with goneAfter 2, the runs are heard, missed, heard,
// missed: the count ends at 1, so nothing is told and one unit stays present. Within one run
// appearances come before departures, as the eth0 to eth1 row shows. An ip that differs between
// runs is a change, but two ips for one ID in the same run are two units.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnitWatchTest,
    testing::Values(
        WatchRow{"FirstRunAllAppearInItsOrder",
                 3,
                 {{Found("A00002", "10.0.0.2"), Found("A00001", "10.0.0.1")}},
                 {"appeared A00002", "appeared A00001"},
                 2},
        WatchRow{"SameRunTellsNothing",
                 3,
                 {{Found("A00001", "10.0.0.1")}, {Found("A00001", "10.0.0.1")}},
                 {},
                 1},
        WatchRow{"ChangeNamesEachFieldOldAndNew",
                 3,
                 {{Found("A00001", "10.0.0.1")}, {Found("A00001", "10.0.0.9", "eth0", "Hall")}},
                 {"changed A00001 ip 10.0.0.1>10.0.0.9 name Lab>Hall"},
                 1},
        WatchRow{"IdCaseIsTheSameUnit",
                 3,
                 {{Found("00a0b0", "10.0.0.1")}, {Found("00A0B0", "10.0.0.1")}},
                 {},
                 1},
        WatchRow{"AnotherInterfaceIsAnotherUnitInterface",
                 1,
                 {{Found("A00001", "10.0.0.1", "eth0")}, {Found("A00001", "10.0.0.1", "eth1")}},
                 {"appeared A00001", "gone A00001"},
                 1},
        WatchRow{"MissedFewerRunsThanGoneAfterIsNotGone",
                 3,
                 {{Found("A00001", "10.0.0.1")}, {}, {}},
                 {},
                 1},
        WatchRow{"MissedGoneAfterRunsInARowIsGone",
                 3,
                 {{Found("A00001", "10.0.0.1")}, {}, {}, {}},
                 {"gone A00001"},
                 0},
        WatchRow{"HeardAgainStartsTheCountAgain",
                 2,
                 {{Found("A00001", "10.0.0.1")}, {}, {Found("A00001", "10.0.0.1")}, {}},
                 {},
                 1},
        WatchRow{"GoneAndBackAppearsAgain",
                 1,
                 {{Found("A00001", "10.0.0.1")}, {}, {Found("A00001", "10.0.0.1")}},
                 {"appeared A00001"},
                 1},
        WatchRow{"TwoUnitsWithOneIdAreTwo",
                 3,
                 {{Found("A00001", "10.0.0.1"), Found("A00001", "10.0.0.2")}},
                 {"appeared A00001", "appeared A00001"},
                 2},
        WatchRow{"GoneInTheOrderFirstHeard",
                 1,
                 {{Found("B00002", "10.0.0.2")},
                  {Found("B00002", "10.0.0.2"), Found("A00001", "10.0.0.1")},
                  {}},
                 {"gone B00002", "gone A00001"},
                 0}),
    [](const testing::TestParamInfo<WatchRow>& info) { return info.param.name; });

/// A directory of this test's own, removed after it.
class RecordDir {
  public:
    // mkdtemp writes the final name over the X's in place, which is why pattern is a local,
    // writable string. If it fails, path stays empty.
    RecordDir() {
        std::string pattern = testing::TempDir() + "watch_test.XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    // A copy would share the directory, and whichever object died first would remove it under the
    // other.
    RecordDir(const RecordDir&) = delete;
    RecordDir& operator=(const RecordDir&) = delete;
    ~RecordDir() { std::filesystem::remove_all(path); }

    std::string File(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

TEST(CommissionRecordTest, MadeWithItsHeaderAppendedAndReadBack) {
    const RecordDir dir;
    const std::string path = dir.File("record.csv");
    std::string error;
    {
        // The record lives only in this block, so the second Open below has to learn everything
        // from the file and not from this object.
        auto record = cli::CommissionRecord::Open(path, error);
        ASSERT_TRUE(record) << error;
        // The header is there as soon as Open returns, before the first Append.
        EXPECT_EQ(ReadFile(path), std::string(cli::RECORD_CSV_HEADER) + '\n');
        // A name that begins with "=" would be read as a formula by a spreadsheet; the row
        // expected below has it quoted and with an apostrophe in front.
        const cli::FoundUnit unit = Found("C00001", "192.168.1.100", "eth0", "=cmd");
        // The four strings are the new dhcp, ip, netmask and gateway. They fill columns of their
        // own, while the settings the unit had before are joined into one field, quoted because it
        // contains commas. Append returns 0 on success.
        ASSERT_EQ(record->Append({unit,
                                  {"0", "10.0.0.100", "255.255.255.0", "10.0.0.254"},
                                  "2026-03-01T09:30:00.250Z",
                                  "verified"}),
                  0);
        EXPECT_TRUE(record->Holds(unit.Fields()));
    }
    EXPECT_EQ(ReadFile(path),
              std::string(cli::RECORD_CSV_HEADER) +
                  "\nC00001,\"'=cmd\",0,10.0.0.100,255.255.255.0,10.0.0.254,1,eth0,"
                  "2026-03-01T09:30:00.250Z,\"dhcp 0, ip 192.168.1.100, netmask 255.255.255.0, "
                  "gateway 10.0.0.254\",verified\n");
    const auto again = cli::CommissionRecord::Open(path, error);
    ASSERT_TRUE(again) << error;
    // The header is not counted, only the one appended row.
    EXPECT_EQ(again->Lines(), 1U);
    // The address differs from the one the unit reported when recorded, so the match rests on the
    // ID alone. The next check is the reverse: another ID at the recorded unit's former address is
    // not held.
    EXPECT_TRUE(again->Holds(Found("c00001", "10.0.0.100").Fields())) << "whatever the case";
    EXPECT_FALSE(again->Holds(Found("C00002", "192.168.1.100").Fields()));
    EXPECT_EQ(again->Given(), std::vector<Ipv4Address>{Ipv4(10, 0, 0, 100)});
}

TEST(CommissionRecordTest, RefusesWhatIsNotARecordInARegularFile) {
    const RecordDir dir;
    const std::string fifo = dir.File("fifo");
    // A plain open of a FIFO can block until its other end is opened, so Open has to refuse this
    // one without waiting or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string plan = dir.File("plan.csv");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Open reads it. Its header is a different one from RECORD_CSV_HEADER.
    std::ofstream(plan) << "id,name,dhcp,ip,netmask,gateway,idx,via\n";
    struct Row {
        std::string path;
        std::string error;
    };
    for (const Row& row :
         {Row{fifo, "not a regular file"}, Row{dir.path.string(), "Is a directory"},
          Row{plan, "not a record of commission"}}) {
        std::string error;
        EXPECT_FALSE(cli::CommissionRecord::Open(row.path, error)) << row.path;
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFile(plan), "id,name,dhcp,ip,netmask,gateway,idx,via\n") << "left as it was";
}

/// watch and commission on the fake units; `script` runs before each round and in the pauses,
/// with the fake's clock, and ends the subcommand by returning true.
class WatchCommandTest : public testing::Test {
  protected:
    WatchCommandTest() { sockets.interfaces = {{"eth0", Ipv4(10, 0, 0, 1)}}; }

    // Runs one command line to its end. args is taken by value, so putting the program name in
    // front leaves the caller's vector fit for a second Run. The output streams are emptied first,
    // but sockets and lan are kept, so a second Run in one test meets the units as the first left
    // them.
    ExitStatus Run(std::vector<const char*> args,
                   const std::function<bool(std::chrono::microseconds)>& script) {
        args.insert(args.begin(), "quernet-cli");
        out.str("");
        err.str("");
        cli::Session session(lan, out, err, false);
        // The session asks this again and again, so a script must bear being repeated: it sets
        // states by comparing times and does not count its calls. Holding script by reference is
        // enough because session ends before Run returns.
        session.stopRequested = [this, &script] { return script(sockets.Now()); };
        return cli::RunCommandLine(session, args);
    }

    // Must stay declared before lan, whose initializer takes it; members are built in the order of
    // their declaration.
    FakeSockets sockets;
    FakeUnits lan{sockets, UNIT_HOST};
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(WatchCommandTest, TellsEachEventOnceAsTheRunsShowIt) {
    lan.units = {FakeUnits::At("A00001", "10.0.0.21"), FakeUnits::At("A00002", "10.0.0.22")};
    // A00002 is silent from 1.5 s and misses the runs at 2 s and 4 s, which makes it gone at the
    // third run. A00001 has its new address from 3.5 s, so the same third run tells the change,
    // and tells it first.
    const auto status = Run({"watch", "--json", "--gone-after", "2"}, [this](auto now) {
        // Runs start about 0, 2, 4 and 6 s in: one unit leaves after the first, the other
        // changes after the second.
        if (now >= milliseconds(1500)) {
            lan.units[1].silent = true;
        }
        if (now >= milliseconds(3500)) {
            lan.units[0].ip = "10.0.0.31";
        }
        // Falls between the fourth run at about 6 s and the fifth that would start at about 8 s,
        // which gives the summary its 4 runs.
        return now >= milliseconds(7500);
    });
    EXPECT_EQ(status, ExitStatus::Ok) << err.str();
    std::vector<std::string> events;
    const std::vector<json> lines = JsonLines(out.str());
    for (const json& line : lines) {
        // The summary line has no "event" key and is checked separately below.
        if (line.contains("event")) {
            events.push_back(line["event"].get<std::string>() + ' ' +
                             line["id"].get<std::string>());
        }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"appeared A00001", "appeared A00002",
                                                "changed A00001", "gone A00002"}));
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[2]["changes"],
              json::parse(R"([{"field":"ip","old":"10.0.0.21","new":"10.0.0.31"}])"));
    EXPECT_EQ(lines[2]["ip"], "10.0.0.31");
    EXPECT_EQ(lines[3]["ip"], "10.0.0.22") << "as it answered last";
    EXPECT_EQ(lines[4]["summary"], json::parse(R"({"runs":4,"failed_runs":0,"appeared":2,
        "changed":1,"gone":1,"present":1})"));
    EXPECT_EQ(lan.Commands(), std::vector<std::string>{}) << "watch sends nothing but probes";
}

TEST_F(WatchCommandTest, TableLineHasTimeEventFieldsViaAndFrom) {
    lan.units = {FakeUnits::At("A00001", "10.0.0.21")};
    // True once the clock has moved at all, so watch ends after its first run.
    EXPECT_EQ(Run({"watch"}, [](auto now) { return now > milliseconds(0); }), ExitStatus::Ok);
    const std::string line = out.str();
    // Checks only the shape of the time, as its value is not fixed: in "2026-03-01T09:30:00.250Z"
    // index 4 is "-", 10 is "T" and 23 is "Z", followed by the two blanks that separate columns.
    EXPECT_EQ(line.substr(4, 1) + line.substr(10, 1) + line.substr(23, 3), "-TZ  ") << line;
    EXPECT_NE(line.find("  appeared  A00001  idx 1  dhcp 0, ip 10.0.0.21, netmask 255.255.255.0, "
                        "gateway 10.0.0.254  via eth0 10.0.0.1  from 10.0.0.10  name Name\n"),
              std::string::npos)
        << line;
    // Without --json the summary goes to err, so out holds nothing but event lines.
    EXPECT_EQ(err.str(),
              "quernet-cli: watch: 1 runs (0 failed), 1 appeared, 0 changed, 0 gone, 1 "
              "present\n");
}

// Ends with --record and no value: each test must append the path of its record before calling
// Run.
const std::vector<const char*> COMMISSION = {
    "commission", "--where-ip",    "192.168.1.100", "--range",    "10.0.0.100-10.0.0.199",
    "--netmask",  "255.255.255.0", "--gateway",     "10.0.0.254", "--record"};

TEST_F(WatchCommandTest, CommissionGivesEachUnitThatAppearsTheNextFreeAddressOnce) {
    lan.units = {FakeUnits::At("C00003", "192.168.1.100"), FakeUnits::At("C00002", "192.168.1.100"),
                 FakeUnits::At("C00001", "192.168.1.100"), FakeUnits::At("0B5E00", "10.0.0.101")};
    lan.units[0].silent = true;  // plugged in later
    const RecordDir dir;
    const std::string record = dir.File("line3.csv");
    std::vector<const char*> args = COMMISSION;
    // args keeps only the pointer, so record must outlive both runs and stay unchanged.
    args.push_back(record.c_str());
    const auto script = [this](auto now) {
        if (now >= milliseconds(1000)) {
            lan.units[0].silent = false;
        }
        return now >= milliseconds(30000);
    };
    EXPECT_EQ(Run(args, script), ExitStatus::Ok) << err.str();
    // The two of the first run in the order of their IDs, the one held by another unit passed.
    EXPECT_EQ(out.str(),
              "C00001 Name: 10.0.0.100 verified\nC00002 Name: 10.0.0.102 verified\n"
              "C00003 Name: 10.0.0.103 verified\n");
    EXPECT_NE(err.str().find("commission: 3 verified, 0 unchanged, 0 not verified, 0 not sent"),
              std::string::npos)
        << err.str();
    // One command over 30 s of rounds: once it has its new address, the unit no longer matches
    // --where-ip.
    EXPECT_EQ(lan.units[0].commands.size(), 1U);
    EXPECT_EQ(lan.units[3].commands.size(), 0U) << "not chosen";

    // Started again with the same record while the units are back at the factory address:
    // none of them is touched, and their addresses are not given again.
    for (FakeUnits::Unit& unit : lan.units) {
        // Makes the counts below those of the second run alone.
        unit.commands.clear();
    }
    lan.units[1].ip = "192.168.1.100";
    lan.units.push_back(FakeUnits::At("C00004", "192.168.1.100"));
    EXPECT_EQ(Run(args, [](auto now) { return now >= milliseconds(40000); }), ExitStatus::Ok)
        << err.str();
    EXPECT_EQ(out.str(), "C00004 Name: 10.0.0.104 verified\n");
    EXPECT_EQ(lan.units[1].commands.size(), 0U);
    const std::string text = ReadFile(record);
    // The header, three rows of the first run and one of the second: reopening appends and writes
    // no second header.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
}

TEST_F(WatchCommandTest, CommissionRecordsAUnitThatIgnoresCommandsAsFailedAndGoesOn) {
    lan.units = {FakeUnits::At("C00001", "192.168.1.100"),
                 FakeUnits::At("C00002", "192.168.1.100")};
    // C00001 still answers probes but does not carry out commands, so it keeps reporting its old
    // settings.
    lan.units[0].deaf = true;
    const RecordDir dir;
    const std::string record = dir.File("line3.csv");
    std::vector<const char*> args = COMMISSION;
    args.push_back(record.c_str());
    EXPECT_EQ(Run(args, [](auto now) { return now >= milliseconds(60000); }),
              ExitStatus::ReportsOther);
    EXPECT_EQ(out.str(),
              "C00001 Name: 10.0.0.100 reports other\nC00002 Name: 10.0.0.101 verified\n");
    EXPECT_EQ(lan.units[0].commands.size(), 5U) << "every attempt";
    EXPECT_EQ(lan.units[1].commands.size(), 1U);
    // The result is the last column, hence the comma before it and the line end after it.
    EXPECT_NE(ReadFile(record).find(",reports other\n"), std::string::npos);
}

TEST_F(WatchCommandTest, CommissionRefusesARecordThatIsNotARegularFileAndSendsNothing) {
    lan.units = {FakeUnits::At("C00001", "192.168.1.100")};
    std::vector<const char*> args = COMMISSION;
    args.push_back("/dev/null");
    // This script never asks for a stop, so Run returns only because the record is refused before
    // the rounds begin; the probe count of 0 confirms it.
    EXPECT_EQ(Run(args, [](auto) { return false; }), ExitStatus::RecordFailed);
    EXPECT_EQ(err.str(),
              "quernet-cli: commission: the record /dev/null: not a regular file; "
              "nothing was sent\n");
    EXPECT_EQ(lan.Probes(), 0U);
}

}  // namespace
}  // namespace quernet::test
