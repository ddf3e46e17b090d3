// Pacing on the fake sockets' clock: events never ahead of a fixed schedule of the rate, whatever
// the clock's ticks, a burst of them a wake, and no more than a burst after a stall.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSockets.h"
#include "RateLimiter.h"

namespace quernet::test {
namespace {

using cli::RateLimiter;
using std::chrono::milliseconds;

long long Ms(std::chrono::microseconds time) {
    return std::chrono::duration_cast<milliseconds>(time).count();
}

/// The fake's clock after each of `events` waits, in milliseconds.
std::vector<long long> Times(FakeSockets& clock, RateLimiter& limiter, int events) {
    std::vector<long long> times;
    for (int i = 0; i < events; ++i) {
        limiter.Wait();
        times.push_back(Ms(clock.Now()));
    }
    return times;
}

struct Schedule {
    const char* name;
    double perSecond;
    int burst;
    std::vector<long long> times;  // of five events, in ms
    std::size_t pauses;            // that it took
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
    testing::Values(Schedule{"TenASecond", 10, 1, {0, 100, 200, 300, 400}, 4},
                    Schedule{"AThousandASecond", 1000, 1, {0, 1, 2, 3, 4}, 4},
                    // The four slots after the first go together when the last has come.
                    Schedule{"TenASecondFourAWake", 10, 4, {0, 400, 400, 400, 400}, 1},
                    // 333.3 ms slots on a clock of whole milliseconds: a pause that ends late
                    // shortens the next, so the rate holds...
                    Schedule{"SlotsBetweenTheClocksTicks", 3, 2, {0, 667, 667, 1334, 1334}, 2},
                    // ... unless no two events may come closer than a slot.
                    Schedule{
                        "SlotsBetweenTheClocksTicksOneAtATime", 3, 1, {0, 334, 668, 1002, 1336}, 4},
                    // 0.5 ms slots: two events on each tick of the clock, on average the rate.
                    Schedule{"FasterThanTheClockTicks", 2000, 2, {0, 1, 1, 2, 2}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RateLimiter, NeverAheadOfTheSlotsNeverMoreThanABurstAtOnceAndTheRateHolds) {
    FakeSockets clock;
    RateLimiter limiter(clock, 10, 4);
    const std::vector<long long> times = Times(clock, limiter, 41);
    for (std::size_t k = 0; k < times.size(); ++k) {
        EXPECT_GE(times[k], 100 * static_cast<long long>(k)) << k;
        EXPECT_LE(std::count(times.begin(), times.end(), times[k]), 4) << k;
    }
    EXPECT_EQ(times.back(), 4000);
    EXPECT_EQ(clock.Lines("wait").size(), 10U) << "one wake for each four events";
}

struct Stall {
    const char* name;
    int burst;
    std::vector<long long> before;  // the two events before the stall, in ms
    std::vector<long long> after;   // the five events after it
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

INSTANTIATE_TEST_SUITE_P(Bursts, RateLimiterStallTest,
                         testing::Values(Stall{"One", 1, {0, 100}, {1100, 1200, 1300, 1400, 1500}},
                                         Stall{"Two", 2, {0, 200}, {1200, 1200, 1400, 1400, 1600}},
                                         Stall{
                                             "Four", 4, {0, 400}, {1400, 1400, 1400, 1400, 1800}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
