// Whether new fixed addresses are in use: by another unit (unless the same changes move it away),
// by this computer, or by a host that answers a probe on the link; all probes go out at once.

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AddressBook.h"
#include "AddressUse.h"
#include "FakeLink.h"
#include "FakeSockets.h"

namespace quernet::test {
namespace {

using cli::AddressBook;
using cli::Change;
using cli::FoundUnit;
using cli::LinkCheck;
using cli::Refusal;

FoundUnit Unit(const std::string& id, char dhcp, const std::string& ip) {
    return {id + ' ' + dhcp + ' ' + ip + " 255.255.255.0 10.0.0.254 Name 1", "eth0",
            Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 50)};
}

const std::vector<FoundUnit> LAN{
    Unit("0A1B2C", '0', "10.0.0.10"),
    Unit("5E6F70", '0', "10.0.0.12"),
    Unit("3C4D5E", '1', "10.0.0.57"),
};
// These point into LAN, so they must be defined after it, and LAN must stay unchanged for them to
// remain valid.
const FoundUnit* const A = &LAN[0];
const FoundUnit* const B = &LAN[1];

const std::vector<LocalInterface> COMPUTER{{"lo", Ipv4(127, 0, 0, 1)}, {"eth0", Ipv4(10, 0, 0, 1)}};

const MacAddress HOST_MAC{{0x02, 0x00, 0x0a, 0x00, 0x00, 0x4d}};

// A change to a fixed address; netmask and gateway are the ones the units of LAN already report,
// so the IP alone decides a case.
Change Fixed(const std::string& id, const std::string& ip) {
    Change change;
    change.id = id;
    change.addresses = {ip, "255.255.255.0", "10.0.0.254"};
    return change;
}

Change Dhcp(const std::string& id) {
    Change change;
    change.id = id;
    change.dhcp = true;
    return change;
}

// The changes and targets belong together by index: targets[i] is the unit that changes[i] is for,
// or null when none was found. Both lists must therefore have the same length.
struct InUseCase {
    const char* name;
    std::vector<Change> changes;
    std::vector<const FoundUnit*> targets;
    std::vector<std::string> refusals;  // the text of each, in order
    std::vector<std::string> probes;    // the fake link's log
};

void PrintTo(const InUseCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressesInUseTest : public testing::TestWithParam<InUseCase> {};

TEST_P(AddressesInUseTest, RefusesWhatIsHeldAndProbesTheRestAtOnce) {
    const InUseCase& c = GetParam();
    FakeLink link;
    link.holders[{"eth0", Ipv4(10, 0, 0, 77)}] = HOST_MAC;
    LinkCheck check(&link);
    const std::vector<Refusal> refusals = cli::AddressesInUse(
        c.changes, c.targets, AddressBook(LAN, COMPUTER), check, "quernet-cli: apply");
    std::vector<std::string> texts;
    for (const Refusal& refusal : refusals) {
        EXPECT_EQ(refusal.rule, cli::IN_USE);
        texts.push_back(refusal.text);
    }
    EXPECT_EQ(texts, c.refusals);
    EXPECT_EQ(link.log, c.probes);
}

const std::string PROBED_20 = "probe eth0 10.0.0.20 within 1000ms";

// In the swap each new address is held by a unit that the same changes move away, so nothing is
// refused, and the empty log shows that nothing is probed either. Had one been probed, the unit
// still sitting on it would have answered. An address that is refused because of a unit or this
// computer needs no probe, and neither does one that the unit already has.
INSTANTIATE_TEST_SUITE_P(
    Changes, AddressesInUseTest,
    testing::Values(
        InUseCase{"FreeAddressProbedWhereTheUnitWasHeard",
                  {Fixed("0A1B2C", "10.0.0.20")},
                  {A},
                  {},
                  {PROBED_20}},
        InUseCase{"AnotherUnitsAddress",
                  {Fixed("0A1B2C", "10.0.0.12")},
                  {A},
                  {"10.0.0.12 is in use by unit 5E6F70 \"Name\" (Idx 1, via eth0)"},
                  {}},
        InUseCase{"AUnitOnDhcpHoldsWhatItReports",
                  {Fixed("0A1B2C", "10.0.0.57")},
                  {A},
                  {"10.0.0.57 is in use by unit 3C4D5E \"Name\" (Idx 1, via eth0)"},
                  {}},
        InUseCase{"ASwapInOnePlan",
                  {Fixed("0A1B2C", "10.0.0.12"), Fixed("5E6F70", "10.0.0.10")},
                  {A, B},
                  {},
                  {}},
        InUseCase{
            "TheHolderMovesToDhcp", {Fixed("0A1B2C", "10.0.0.12"), Dhcp("5E6F70")}, {A, B}, {}, {}},
        InUseCase{"ThisComputer",
                  {Fixed("0A1B2C", "10.0.0.1")},
                  {A},
                  {"10.0.0.1 is in use by this computer (eth0)"},
                  {}},
        InUseCase{"AHostOnTheLink",
                  {Fixed("0A1B2C", "10.0.0.77"), Fixed("5E6F70", "10.0.0.20")},
                  {A, B},
                  {"10.0.0.77 is in use by the host with hardware address 02:00:0a:00:00:4d on "
                   "the link of eth0"},
                  {"probe eth0 10.0.0.77, eth0 10.0.0.20 within 1000ms"}},
        InUseCase{"ItsOwnAddressKept", {Fixed("0A1B2C", "10.0.0.10")}, {A}, {}, {}},
        InUseCase{"DhcpIsLetBe", {Dhcp("0A1B2C")}, {A}, {}, {}},
        InUseCase{"NoTargetIsLetBe", {Fixed("123456", "10.0.0.12")}, {nullptr}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressesInUse, ARefusalInAPlanIsPlacedAtTheIpField) {
    Change change = Fixed("0A1B2C", "10.0.0.12");
    change.addressesAt = cli::AddressPlaces{{3, 10}, {3, 20}, {3, 34}};
    FakeLink link;
    LinkCheck check(&link);
    const std::vector<Refusal> refusals =
        cli::AddressesInUse({&change, 1}, {&A, 1}, AddressBook(LAN, COMPUTER), check, "plan.csv");
    ASSERT_EQ(refusals.size(), 1U);
    EXPECT_EQ(refusals[0].where, "plan.csv:3:10");
}

// One way a probe can fail to happen and the words the user gets for it. haveLink false stands for
// a null link, permitted false for missing rights, and unprobed for an interface that cannot be
// probed at all.
struct TellCase {
    const char* name;
    bool haveLink;
    bool permitted;
    std::optional<ProbeAnswer> unprobed;  // the answer for every target on eth0
    std::string told;
};

void PrintTo(const TellCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkCheckTellTest : public testing::TestWithParam<TellCase> {};

TEST_P(LinkCheckTellTest, SaysWhatWasNotProbedAndHowToHaveItProbed) {
    const TellCase& c = GetParam();
    FakeLink link;
    link.probesPermitted = c.permitted;
    if (c.unprobed) {
        link.unprobed["eth0"] = *c.unprobed;
    }
    LinkCheck check(c.haveLink ? &link : nullptr);
    const std::vector<ProbeTarget> targets{{"eth0", Ipv4(10, 0, 0, 20)},
                                           {"eth0", Ipv4(10, 0, 0, 21)}};
    // The result has one entry per target, empty both for a free address and for one that was not
    // probed. The difference shows in Tell() alone, which is why its text is checked next.
    EXPECT_EQ(check.Holders(targets), std::vector<std::optional<std::string>>(2));
    std::ostringstream err;
    check.Tell(err, "apply");
    EXPECT_EQ(err.str(), c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkCheckTellTest,
    testing::Values(
        TellCase{"Probed", true, true, std::nullopt, ""},
        TellCase{"WithoutRoot", true, false, std::nullopt,
                 "quernet-cli: apply: the link was not probed for hosts that hold the new "
                 "addresses: that needs root; run it as root (sudo quernet-cli apply ...) to "
                 "have them probed\n"},
        TellCase{"NoLink", false, true, std::nullopt,
                 "quernet-cli: apply: the link was not probed for hosts that hold the new "
                 "addresses: this program cannot probe it here\n"},
        TellCase{"AnInterfaceWithoutArp", true, true, ProbeAnswer{ProbeOutcome::NoArp, {}, 0},
                 "quernet-cli: apply: the link of eth0 (it carries no ARP) was not probed\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkCheck, AnswersFromTheProbesAheadAndProbesOnlyWhatTheyDidNotCover) {
    FakeLink link;
    link.holders[{"eth0", Ipv4(10, 0, 0, 77)}] = HOST_MAC;
    link.holders[{"eth1", Ipv4(10, 0, 0, 20)}] = HOST_MAC;
    LinkCheck check(&link);
    check.ProbeAhead({{"eth0", Ipv4(10, 0, 0, 77)}, {"eth0", Ipv4(10, 0, 0, 20)}});
    EXPECT_EQ(check.Holders(std::vector<ProbeTarget>{{"eth0", Ipv4(10, 0, 0, 20)},
                                                     {"eth1", Ipv4(10, 0, 0, 20)},
                                                     {"eth0", Ipv4(10, 0, 0, 77)}}),
              (std::vector<std::optional<std::string>>{std::nullopt, MacText(HOST_MAC),
                                                       MacText(HOST_MAC)}));
    EXPECT_EQ(link.log,
              (std::vector<std::string>{"probe eth0 10.0.0.77, eth0 10.0.0.20 within 1000ms",
                                        "probe eth1 10.0.0.20 within 1000ms"}));
}

// Probes ahead are sent before it is known whether their answers will be needed, so a refusal to
// send them is kept quiet at first. Once Holders() is asked for an address, the user has to be
// told. The log keeps its single entry although another address is asked for: the refusal is
// remembered and not tried again.
TEST(LinkCheck, ProbesAheadThatMayNotBeSentAreToldOnlyOnceAnAddressIsAskedFor) {
    FakeLink link;
    link.probesPermitted = false;
    LinkCheck check(&link);
    check.ProbeAhead({{"eth0", Ipv4(10, 0, 0, 20)}});
    std::ostringstream before;
    check.Tell(before, "set");
    EXPECT_EQ(before.str(), "");
    EXPECT_EQ(check.Holders(std::vector<ProbeTarget>{{"eth0", Ipv4(10, 0, 0, 21)}}),
              std::vector<std::optional<std::string>>(1));
    EXPECT_EQ(link.log.size(), 1U) << "tried again after it was not permitted";
    std::ostringstream after;
    check.Tell(after, "set");
    EXPECT_TRUE(after.str().find("that needs root") != std::string::npos) << after.str();
}

TEST(ProbesAhead, EachNewFixedAddressOnTheInterfaceItsUnitAnsweredOn) {
    // The copy reports the same as the second unit of LAN but was heard on eth1, so its probe has
    // to go there.
    FoundUnit elsewhere = Unit("5E6F70", '0', "10.0.0.12");
    elsewhere.via = "eth1";
    // The first unit is listed twice, as if heard twice, and must still lead to one probe for its
    // change.
    const std::vector<FoundUnit> heard{LAN[0], elsewhere, LAN[2], LAN[0]};
    const std::vector<Change> changes{Fixed("0A1B2C", "10.0.0.20"), Fixed("5E6F70", "10.0.0.21"),
                                      Fixed("3C4D5E", "10.0.0.57"), Dhcp("0A1B2C")};
    EXPECT_EQ(
        cli::ProbesAhead(changes, heard),
        (std::vector<ProbeTarget>{{"eth0", Ipv4(10, 0, 0, 20)}, {"eth1", Ipv4(10, 0, 0, 21)}}))
        << "its own address kept and DHCP are not probed";
}

// Three addresses are wanted. With .102 held, the first round takes .100, .101 and .103 and probes
// each on both links, six probes in one call. The host on eth1 answers for .101, so one more is
// needed and a second round tries .104 alone. An answer on either link rules an address out, and
// answered counts the one that was.
TEST(TakeFreeAddresses, ProbesEachCandidateOnEveryLinkAndAgainForThoseAHostHolds) {
    FakeLink link;
    link.holders[{"eth1", Ipv4(10, 0, 0, 101)}] = HOST_MAC;
    cli::AddressPool pool({Ipv4(10, 0, 0, 100), Ipv4(10, 0, 0, 110), std::nullopt},
                          Ipv4(255, 255, 255, 0));
    pool.Hold(Ipv4(10, 0, 0, 102));
    LinkCheck check(&link);
    std::size_t answered = 0;
    const std::vector<std::string> links{"eth0", "eth1"};
    EXPECT_EQ(
        cli::TakeFreeAddresses(pool, links, 3, check, answered),
        (std::vector<Ipv4Address>{Ipv4(10, 0, 0, 100), Ipv4(10, 0, 0, 103), Ipv4(10, 0, 0, 104)}));
    EXPECT_EQ(answered, 1U);
    EXPECT_EQ(link.log, (std::vector<std::string>{
                            "probe eth0 10.0.0.100, eth1 10.0.0.100, eth0 10.0.0.101, eth1 "
                            "10.0.0.101, eth0 10.0.0.103, eth1 10.0.0.103 within 1000ms",
                            "probe eth0 10.0.0.104, eth1 10.0.0.104 within 1000ms"}));
}

// Of .253 to .255 the last is the broadcast address of the /24, so two addresses come back where
// three were asked for. That probes are not permitted does not hold the free addresses back, and
// nothing counts as answered.
TEST(TakeFreeAddresses, FewerWhenTheRangeRunsOut) {
    FakeLink link;
    link.probesPermitted = false;
    cli::AddressPool pool({Ipv4(10, 0, 0, 253), Ipv4(10, 0, 0, 255), std::nullopt},
                          Ipv4(255, 255, 255, 0));
    LinkCheck check(&link);
    std::size_t answered = 0;
    EXPECT_EQ(cli::TakeFreeAddresses(pool, std::vector<std::string>{"eth0"}, 3, check, answered),
              (std::vector<Ipv4Address>{Ipv4(10, 0, 0, 253), Ipv4(10, 0, 0, 254)}));
    EXPECT_EQ(answered, 0U);
}

}  // namespace
}  // namespace quernet::test
