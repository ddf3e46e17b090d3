// Which unit interface a change is for, and whether a find shows it carried out.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UnitIndex.h"

namespace quernet::test {
namespace {

using cli::Change;
using cli::FoundUnit;
using cli::Match;
using cli::Target;
using cli::UnitIndex;
using cli::Verdict;
using cli::Verification;

// Looks up changes in one fixed find, LAN, in two ways. FindTarget names the single unit interface
// that a change is for, or says why there is none; Verify compares what that interface reports
// with what the change asked for. Both tables of cases refer to LAN by position, so a new row
// belongs at its end, or the expected indexes shift.
FoundUnit Unit(const std::string& id, char dhcp, const std::string& ip, const std::string& mask,
               const std::string& gateway, char idx) {
    return {id + ' ' + dhcp + ' ' + ip + ' ' + mask + ' ' + gateway + " Name " + idx, "eth0", 0, 0};
}

// The second interface of 0A1B2C stands before its first, so taking the first row with the right
// id would go wrong. 777777 appears twice as a first interface, and so does 888888, where one row
// says - and the other 1.
const std::vector<FoundUnit> LAN{
    Unit("0A1B2C", '0', "10.0.1.10", "255.255.255.0", "0.0.0.0", '2'),
    Unit("0A1B2C", '0', "10.0.0.10", "255.255.255.0", "10.0.0.254", '1'),
    Unit("3C4D5E", '1', "10.0.0.57", "255.255.255.0", "10.0.0.254", '1'),
    Unit("777777", '0', "10.0.0.30", "255.255.255.0", "0.0.0.0", '1'),
    Unit("777777", '0', "10.0.0.31", "255.255.255.0", "0.0.0.0", '1'),
    Unit("888888", '0', "10.0.0.40", "255.255.255.0", "0.0.0.0", '-'),
    Unit("888888", '0', "10.0.0.41", "255.255.255.0", "0.0.0.0", '1'),
    Unit("999999", '0', "10.0.2.9", "255.255.255.0", "0.0.0.0", '2'),
    Unit("abcdef", '0', "010.000.000.099", "255.255.000.000", "010.000.000.001", '-'),
    Unit("00A0B0", '0', "192.168.7.20", "255.255.255.0", "192.168.7.1", '1'),
    Unit("000ABC", '0', "10.0.0.50", "255.255.255.0", "0.0.0.0", '1'),
};

Change Wanted(const std::string& id, bool second = false) {
    Change change;
    change.id = id;
    change.secondInterface = second;
    return change;
}

struct TargetCase {
    const char* name;
    Change change;
    Match match;
    int row = -1;  // index into LAN when found
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class FindTargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(FindTargetTest, NamesOneUnitInterfaceOrWhyNot) {
    const Target target = UnitIndex(LAN).FindTarget(GetParam().change);
    EXPECT_EQ(target.match, GetParam().match);
    if (GetParam().match == Match::Found) {
        // Compares addresses, not contents: the target points into LAN itself. The UnitIndex was a
        // temporary and is gone by now, so the pointer must not depend on it. The row is read for
        // Found alone, which keeps -1 from being used as an index.
        EXPECT_EQ(target.unit, &LAN[static_cast<std::size_t>(GetParam().row)]);
    }
}

// An id shorter than six digits is filled up with zeros on the left: a0b0 becomes 00A0B0, row 9,
// and abc becomes 000ABC, row 10. A0B becomes 000A0B, which nobody has, although the text occurs
// inside 00A0B0. An id shared by two units is Ambiguous even when the interface asked for is on
// neither of them.
INSTANTIATE_TEST_SUITE_P(
    Changes, FindTargetTest,
    testing::Values(TargetCase{"FirstInterface", Wanted("0A1B2C"), Match::Found, 1},
                    TargetCase{"SecondInterfaceAnyCase", Wanted("0a1b2c", true), Match::Found, 0},
                    TargetCase{"IdxDashIsAFirstInterface", Wanted("ABCDEF"), Match::Found, 8},
                    TargetCase{"NoSecondInterface", Wanted("3C4D5E", true), Match::NotFound},
                    TargetCase{"OnlyASecondInterface", Wanted("999999"), Match::NotFound},
                    TargetCase{"UnknownId", Wanted("123456"), Match::NotFound},
                    TargetCase{"TwoUnitsOneId", Wanted("777777"), Match::Ambiguous},
                    TargetCase{"TwoUnitsEvenForTheOtherInterface", Wanted("777777", true),
                               Match::Ambiguous},
                    TargetCase{"IdxOneAndDashAreTwoUnits", Wanted("888888"), Match::Ambiguous},
                    TargetCase{"ZerosASpreadsheetDropped", Wanted("a0b0"), Match::Found, 9},
                    TargetCase{"OneOfTwoZerosDropped", Wanted("0A0B0"), Match::Found, 9},
                    TargetCase{"ThreeZerosDropped", Wanted("abc"), Match::Found, 10},
                    TargetCase{"OnlyLeadingZerosArePutBack", Wanted("A0B"), Match::NotFound}),
    [](const auto& info) { return std::string(info.param.name); });

Change Fixed(const std::string& id, const char* ip, const char* mask, const char* gateway,
             bool second = false) {
    Change change = Wanted(id, second);
    change.addresses = {ip, mask, gateway};
    return change;
}

// Sets no addresses, since the DHCP server hands them out: a unit that reports DHCP is Verified
// whatever address it has.
Change Dhcp(const std::string& id) {
    Change change = Wanted(id);
    change.dhcp = true;
    return change;
}

struct VerifyCase {
    const char* name;
    Change change;
    Verdict verdict;
    int reported = -1;  // index into LAN unless NotSeen
};

void PrintTo(const VerifyCase& c, std::ostream* os) {
    *os << c.name;
}

class VerifyTest : public testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyTest, ComparesWhatTheUnitReports) {
    const Verification verification = UnitIndex(LAN).Verify(GetParam().change);
    EXPECT_EQ(verification.verdict, GetParam().verdict);
    // A report is there exactly when the verdict is not NotSeen. The assertion also keeps the row
    // of a NotSeen case from being looked up.
    ASSERT_EQ(verification.reported.has_value(), GetParam().verdict != Verdict::NotSeen);
    if (verification.reported) {
        EXPECT_EQ(verification.reported->row,
                  LAN[static_cast<std::size_t>(GetParam().reported)].row);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VerifyTest,
    testing::Values(
        VerifyCase{"FixedAddresses", Fixed("0A1B2C", "10.0.0.10", "255.255.255.0", "10.0.0.254"),
                   Verdict::Verified, 1},
        VerifyCase{"AddressesAsNumbersNotText",
                   Fixed("ABCDEF", "10.0.0.99", "255.255.0.0", "10.0.0.1"), Verdict::Verified, 8},
        VerifyCase{"OtherGateway", Fixed("0A1B2C", "10.0.0.10", "255.255.255.0", "10.0.0.1"),
                   Verdict::ReportsOther, 1},
        VerifyCase{"OtherIp", Fixed("0A1B2C", "10.0.0.11", "255.255.255.0", "10.0.0.254"),
                   Verdict::ReportsOther, 1},
        VerifyCase{"StillOnDhcp", Fixed("3C4D5E", "10.0.0.57", "255.255.255.0", "10.0.0.254"),
                   Verdict::ReportsOther, 2},
        VerifyCase{"Dhcp", Dhcp("3C4D5E"), Verdict::Verified, 2},
        VerifyCase{"DhcpNotTaken", Dhcp("0A1B2C"), Verdict::ReportsOther, 1},
        VerifyCase{"SecondInterfaceHasNoGateway",
                   Fixed("0A1B2C", "10.0.1.10", "255.255.255.0", "10.0.1.1", true),
                   Verdict::Verified, 0},
        VerifyCase{"NotAnswering", Fixed("123456", "10.0.0.5", "255.0.0.0", "0.0.0.0"),
                   Verdict::NotSeen, 0},
        VerifyCase{"OneOfTwoCarriedOut", Fixed("777777", "10.0.0.31", "255.255.255.0", "0.0.0.0"),
                   Verdict::Verified, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
