// The delivery engine on the fake sockets, with units that answer and take commands: what each
// attempt sends to, the pace, the countdowns, the finds that verify, and what each line ends as.

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Delivery.h"
#include "FakeUnits.h"
#include "TargetedFind.h"
#include "UnitProtocol.h"

namespace quernet::test {
namespace {

using cli::Change;
using cli::Delivery;
using cli::DeliveryOptions;
using cli::LineState;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const Ipv4Address UNIT_HOST = Ipv4(10, 0, 0, 10);

Change Fixed(const std::string& id, const std::string& ip, bool second = false) {
    Change change;
    change.id = id;
    change.secondInterface = second;
    change.addresses = {ip, "255.255.255.0", second ? "" : "10.0.0.254"};
    return change;
}

class DeliveryTest : public testing::Test {
  protected:
    DeliveryTest() {
        sockets.interfaces = {{"eth0", Ipv4(10, 0, 0, 1)}, {"eth1", Ipv4(10, 0, 9, 1)}};
    }

    /// The first find for `changes`, as set and apply make it, and the unit of each.
    void Survey() {
        std::vector<const Change*> wanted;
        for (const Change& change : changes) {
            wanted.push_back(&change);
        }
        survey = cli::TargetedFind(session, wanted);
        index.emplace(survey.units);
        for (const Change& change : changes) {
            targets.push_back(index->FindTarget(change).unit);
        }
    }

    Delivery::Ending Run(const DeliveryOptions& options = {}) {
        delivery.emplace(session, changes, targets, options);
        return delivery->Run();
    }

    Delivery::Ending Deliver(const DeliveryOptions& options = {}) {
        Survey();
        return Run(options);
    }

    const cli::LineRecord& Line(std::size_t line) const { return delivery->Book()[line]; }

    FakeSockets sockets;
    FakeUnits lan{sockets, UNIT_HOST};
    std::ostringstream out;
    std::ostringstream err;
    cli::Session session{lan, out, err, false};
    std::vector<Change> changes;
    cli::Discovery survey;
    std::optional<cli::UnitIndex> index;
    std::vector<const cli::FoundUnit*> targets;
    std::optional<Delivery> delivery;
};

TEST_F(DeliveryTest, UnitThatLostItsCommandGetsItAgainAndOnlyIt) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21"), FakeUnits::At("0000B2", "10.0.0.22")};
    lan.units[1].commandsToLose = 1;
    changes = {Fixed("0000A1", "10.0.0.121"), Fixed("0000B2", "10.0.0.122")};

    EXPECT_EQ(Deliver(), Delivery::Ending::Done) << err.str();

    EXPECT_EQ(Line(0).state, LineState::Verified);
    EXPECT_EQ(Line(0).attempts, 1);
    EXPECT_EQ(Line(1).state, LineState::Verified);
    EXPECT_EQ(Line(1).attempts, 2);
    const std::string a = "0000A1 5 0 10.00.00.121 255.255.255.00 10.00.00.254";
    const std::string b = "0000B2 5 0 10.00.00.122 255.255.255.00 10.00.00.254";
    EXPECT_EQ(lan.Commands(), (std::vector<std::string>{a, b, b}))
        << "each command from eth0 alone, where the units were heard; the second attempt to "
           "0000B2 only";
    EXPECT_EQ(lan.units[1].commands.size(), 1U);
}

TEST_F(DeliveryTest, UnitThatIgnoresCommandsHasEveryAttemptAndReportsWhatItHas) {
    lan.units = {FakeUnits::At("DEAF01", "10.0.0.40")};
    lan.units[0].deaf = true;
    changes = {Fixed("DEAF01", "10.0.0.41")};
    DeliveryOptions options;
    options.attempts = 3;

    EXPECT_EQ(Deliver(options), Delivery::Ending::Done);

    EXPECT_EQ(Line(0).state, LineState::ReportsOther);
    EXPECT_EQ(Line(0).attempts, 3);
    EXPECT_NE(Line(0).reported->row.find("10.0.0.40"), std::string::npos);
    EXPECT_EQ(lan.units[0].commands.size(), 3U);
}

TEST_F(DeliveryTest, UnitAsPlannedGetsNothingTheOtherItsCommand) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21"), FakeUnits::At("0000B2", "10.0.0.22")};
    changes = {Fixed("0000A1", "10.0.0.21"), Fixed("0000B2", "10.0.0.122")};

    EXPECT_EQ(Deliver(), Delivery::Ending::Done);

    EXPECT_EQ(Line(0).state, LineState::Unchanged);
    EXPECT_EQ(Line(0).attempts, 0);
    EXPECT_EQ(Line(1).state, LineState::Verified);
    EXPECT_TRUE(lan.units[0].commands.empty());
    EXPECT_EQ(lan.units[1].commands.size(), 1U);
}

TEST_F(DeliveryTest, PlanAlreadyInForceCostsOneFind) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21"), FakeUnits::At("0000B2", "10.0.0.22")};
    changes = {Fixed("0000A1", "10.0.0.21"), Fixed("0000B2", "10.0.0.22")};

    EXPECT_EQ(Deliver(), Delivery::Ending::Done);

    EXPECT_TRUE(lan.Commands().empty());
    EXPECT_EQ(lan.Probes(), 2U) << "the first find's probe on both interfaces";
    EXPECT_EQ(sockets.Now(), milliseconds(100)) << "the find ends after the pass that heard all";
}

struct Pace {
    const char* name;
    std::optional<double> rate;  // none: the default
    std::size_t interfaces;
    std::vector<long long> times;  // of the four commands after the first's, in ms
};

void PrintTo(const Pace& row, std::ostream* os) {
    *os << row.name;
}

class DeliveryPaceTest : public DeliveryTest, public testing::WithParamInterface<Pace> {};

TEST_P(DeliveryPaceTest, CommandsGoOutAtTheRate) {
    sockets.interfaces.resize(GetParam().interfaces);
    for (const char* id : {"0000A1", "0000A2", "0000A3", "0000A4"}) {
        lan.units.push_back(FakeUnits::At(id, "10.0.0.20"));
        changes.push_back(Fixed(id, "10.0.0.120"));
    }
    DeliveryOptions options;
    options.rate = GetParam().rate.value_or(0);

    EXPECT_EQ(Deliver(options), Delivery::Ending::Done);

    const microseconds first = lan.units.front().commands.front();
    std::vector<long long> times;
    for (const FakeUnits::Unit& unit : lan.units) {
        ASSERT_EQ(unit.commands.size(), 1U) << unit.id;
        times.push_back(
            std::chrono::duration_cast<milliseconds>(unit.commands.front() - first).count());
    }
    EXPECT_EQ(times, GetParam().times);
}

// A burst of slots goes together, as many as a small unit safely takes back to back: four
// datagrams, shared by the interfaces the commands go out on.
INSTANTIATE_TEST_SUITE_P(
    Rates, DeliveryPaceTest,
    testing::Values(Pace{"Given", 50, 2, {0, 80, 80, 80}},
                    // A thousand datagrams a second for each unit, shared by the interfaces
                    // the commands go out on: only those the units were heard on.
                    Pace{"DefaultFromOneInterface", std::nullopt, 1, {0, 4, 4, 4}},
                    Pace{"DefaultFromOneOfTwoInterfaces", std::nullopt, 2, {0, 4, 4, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeliveryTest, UnitThatLostTheProbeIsHeardOnTheNextAndNotSentAgain) {
    lan.units = {FakeUnits::At("0000B2", "10.0.0.22")};
    changes = {Fixed("0000B2", "10.0.0.122")};
    Survey();
    lan.units[0].probesToLose = 1;  // the first probe after its command
    const microseconds start = sockets.Now();

    EXPECT_EQ(Run(), Delivery::Ending::Done);

    EXPECT_EQ(Line(0).state, LineState::Verified);
    EXPECT_EQ(Line(0).attempts, 1);
    EXPECT_EQ(lan.units[0].commands.size(), 1U);
    // Its countdown, then three passes of 100 ms with nothing new, the probe again and the pass
    // that heard it.
    EXPECT_EQ(sockets.Now() - start, milliseconds(1500 + 300 + 100));
}

TEST_F(DeliveryTest, FindThatHearsNewUnitsAllWindowLongProbesAgainAfterIt) {
    // A new unit every pass for four seconds: the replies to the first probe never stop coming
    // within the window, so the unit that lost it has its second probe only after it.
    constexpr std::size_t UNITS = 40;
    for (std::size_t i = 0; i < UNITS; ++i) {
        const std::string id = std::to_string(100000 + i);
        FakeUnits::Unit unit = FakeUnits::At(id, "10.0.0." + std::to_string(100 + i));
        unit.answersLate = milliseconds(FIND_PASS_MS) * i;
        lan.units.push_back(unit);
        changes.push_back(Fixed(id, "10.0.0." + std::to_string(200 + i)));
    }
    lan.units[0].probesToLose = 1;
    const microseconds start = sockets.Now();

    Survey();

    for (std::size_t i = 0; i < UNITS; ++i) {
        EXPECT_NE(targets[i], nullptr) << lan.units[i].id;
    }
    EXPECT_GT(sockets.Now() - start, milliseconds(FIND_PASSES * FIND_PASS_MS));
    EXPECT_EQ(lan.Probes(), 2U * 2) << "the second probe on both interfaces";
}

TEST_F(DeliveryTest, FindProbesAgainOnlyOnceRepliesStopRepeatsIncluded) {
    // 0000A1 loses two probes; 0000B2, not waited for, answers each probe 250 ms late. Its
    // answer to the second probe (sent at 400 ms) is a repeat in the pass from 600 ms: the third
    // probe waits for the quiet pass after it (800 ms), whose end 0000A1's answer then makes.
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21"), FakeUnits::At("0000B2", "10.0.0.22")};
    lan.units[0].probesToLose = 2;
    lan.units[1].answersLate = milliseconds(240);
    changes = {Fixed("0000A1", "10.0.0.121")};
    const microseconds start = sockets.Now();

    Survey();

    EXPECT_NE(targets[0], nullptr);
    EXPECT_EQ(lan.Probes(), 3U * 2);
    EXPECT_EQ(sockets.Now() - start, milliseconds(900));
}

TEST_F(DeliveryTest, BothInterfacesOfAUnitGoInTwoWavesWithTheCountdownBetween) {
    lan.units = {FakeUnits::At("0A1B2C", "10.0.0.10"), FakeUnits::At("0A1B2C", "10.0.1.10", true)};
    changes = {Fixed("0A1B2C", "10.0.1.99", true), Fixed("0A1B2C", "10.0.0.99")};

    EXPECT_EQ(Deliver(), Delivery::Ending::Done);

    EXPECT_EQ(Line(0).state, LineState::Verified);
    EXPECT_EQ(Line(1).state, LineState::Verified);
    ASSERT_EQ(lan.units[0].commands.size(), 1U);
    ASSERT_EQ(lan.units[1].commands.size(), 1U);
    EXPECT_EQ(lan.units[0].commands.front() - lan.units[1].commands.front(), milliseconds(9000))
        << "the second interface's command first, then its long countdown";
}

TEST_F(DeliveryTest, UnitSilentAfterItsCommandIsSentAgainThenLookedForUntilTheTimeout) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21")};
    changes = {Fixed("0000A1", "10.0.0.121")};
    Survey();
    lan.units[0].probesToLose = 1000;  // gone after its command
    DeliveryOptions options;
    options.attempts = 2;
    options.verifyTimeout = milliseconds(5000);
    const microseconds start = sockets.Now();

    EXPECT_EQ(Run(options), Delivery::Ending::Done);

    EXPECT_EQ(Line(0).state, LineState::NotSeen);
    EXPECT_EQ(Line(0).attempts, 2);
    EXPECT_EQ(lan.units[0].commands.size(), 2U);
    // Two attempts of a countdown and a find's window, then finds until 5 s have passed: two.
    EXPECT_EQ(sockets.Now() - start, 2 * milliseconds(1500 + 3000) + 2 * milliseconds(3000));
}

TEST_F(DeliveryTest, WithoutVerifyingOneAttemptAndNoWait) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21")};
    changes = {Fixed("0000A1", "10.0.0.121")};
    Survey();
    const std::size_t pauses = sockets.Lines("wait").size();
    DeliveryOptions options;
    options.verifyTimeout.reset();

    EXPECT_EQ(Run(options), Delivery::Ending::Done);

    EXPECT_EQ(Line(0).state, LineState::Sent);
    EXPECT_EQ(sockets.Lines("wait").size(), pauses);
    EXPECT_EQ(lan.Probes(), 2U);
}

TEST_F(DeliveryTest, ResendThatEveryInterfaceRefusesIsANetworkFailure) {
    lan.units = {FakeUnits::At("0000A1", "10.0.0.21"), FakeUnits::At("0000B2", "10.0.0.22")};
    changes = {Fixed("0000A1", "10.0.0.121"), Fixed("0000B2", "10.0.0.122")};
    // Two probes (eth0, eth1), the first command from eth0, where the units were heard, then
    // the second from there.
    sockets.Fail(FakeSockets::Call::SendTo, 4, EPERM);

    EXPECT_EQ(Deliver(), Delivery::Ending::NetworkFailed);

    EXPECT_EQ(Line(0).state, LineState::Sent);
    EXPECT_EQ(Line(1).state, LineState::ToSend);
    EXPECT_NE(err.str().find("the network failed on eth0"), std::string::npos) << err.str();
    EXPECT_TRUE(sockets.OpenSockets().empty());
}

}  // namespace
}  // namespace quernet::test
