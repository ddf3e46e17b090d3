// Pacing on the fake sockets' clock: events never ahead of a fixed schedule of the rate, to the
// microsecond, a burst of them a wake, and no more than a burst after a stall.

#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSockets.h"
#include "RateLimiter.h"

namespace quernet::test {
namespace {

using cli::RateLimiter;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

/// The fake's clock after each of `events` waits.
std::vector<microseconds> Times(FakeSockets& clock, RateLimiter& limiter, int events) {
    std::vector<microseconds> times;
    for (int i = 0; i < events; ++i) {
        limiter.Wait();
        times.push_back(clock.Now());
    }
    return times;
}

struct Schedule {
    const char* name;
    double perSecond;
    int burst;
    std::vector<microseconds> times;  // of five events
    std::size_t pauses;               // that it took
};

void PrintTo(const Schedule& row, std::ostream* os) {
    *os << row.name;
}

class RateLimiterTest : public testing::TestWithParam<Schedule> {};

TEST_P(RateLimiterTest, FirstEventAtOnceThenABurstOfSlotsAWake) {
    FakeSockets clock;
    RateLimiter limiter(clock, GetParam().perSecond, GetParam().burst);
    EXPECT_EQ(Times(clock, limiter, 5), GetParam().times);
    EXPECT_EQ(clock.Lines("wait").size(), GetParam().pauses);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RateLimiterTest,
    testing::Values(
        Schedule{"TenASecond", 10, 1, {0ms, 100ms, 200ms, 300ms, 400ms}, 4},
        Schedule{"AThousandASecond", 1000, 1, {0ms, 1ms, 2ms, 3ms, 4ms}, 4},
        // The four slots after the first go together when the last has come.
        Schedule{"TenASecondFourAWake", 10, 4, {0ms, 400ms, 400ms, 400ms, 400ms}, 1},
        // Slots of a third of a second, to the microsecond.
        Schedule{"ThreeASecond", 3, 1, {0us, 333'333us, 666'666us, 999'999us, 1'333'332us}, 4},
        Schedule{
            "ThreeASecondTwoAWake", 3, 2, {0us, 666'666us, 666'666us, 1'333'332us, 1'333'332us}, 2},
        // 0.5 ms slots: two events a millisecond, on average the rate.
        Schedule{"FasterThanAMillisecond", 2000, 2, {0ms, 1ms, 1ms, 2ms, 2ms}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RateLimiter, NeverAheadOfTheSlotsNeverMoreThanABurstAtOnceAndTheRateHolds) {
    FakeSockets clock;
    RateLimiter limiter(clock, 10, 4);
    const std::vector<microseconds> times = Times(clock, limiter, 41);
    for (std::size_t k = 0; k < times.size(); ++k) {
        EXPECT_GE(times[k], 100ms * static_cast<long long>(k)) << k;
        EXPECT_LE(std::count(times.begin(), times.end(), times[k]), 4) << k;
    }
    EXPECT_EQ(times.back(), 4000ms);
    EXPECT_EQ(clock.Lines("wait").size(), 10U) << "one wake for each four events";
}

struct Stall {
    const char* name;
    int burst;
    std::vector<microseconds> before;  // the two events before the stall
    std::vector<microseconds> after;   // the five events after it
};

void PrintTo(const Stall& row, std::ostream* os) {
    *os << row.name;
}

class RateLimiterStallTest : public testing::TestWithParam<Stall> {};

TEST_P(RateLimiterStallTest, CallerThatFellBehindCatchesUpByTheBurstAndNoMore) {
    FakeSockets clock;
    RateLimiter limiter(clock, 10, GetParam().burst);
    ASSERT_EQ(Times(clock, limiter, 2), GetParam().before);
    clock.WaitReadable({}, milliseconds(1000));  // a stall: ten slots go by
    EXPECT_EQ(Times(clock, limiter, 5), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, RateLimiterStallTest,
    testing::Values(Stall{"One", 1, {0ms, 100ms}, {1100ms, 1200ms, 1300ms, 1400ms, 1500ms}},
                    Stall{"Two", 2, {0ms, 200ms}, {1200ms, 1200ms, 1400ms, 1400ms, 1600ms}},
                    Stall{"Four", 4, {0ms, 400ms}, {1400ms, 1400ms, 1400ms, 1400ms, 1800ms}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
