// The countdown after a successful "Send", driven tick by tick: the bar, the automatic search
// at the last tick, and a search by the user that cancels it.

#include <QAbstractEventDispatcher>
#include <ostream>
#include <string>

#include "DialogFixture.h"
#include "UnitReplies.h"

namespace quernet::test {
namespace {

class CountdownTest : public DialogFixture {
  protected:
    /// Selects a unit, sends it a fixed address, and queues its reply for the search that follows
    /// unless it is told not to answer then.
    void SendTo(const std::string& indexPart, bool answersAfterwards = true) {
        // A second call in the same test finds the addresses already typed and leaves them as they
        // are.
        if (dialog.m_ctrlNewIp.IsBlank()) {
            ASSERT_NO_FATAL_FAILURE(TypeNewAddresses({"10", "0", "0", "42"},
                                                     {"255", "255", "255", "0"}, BLANK_ADDRESS));
        }
        ASSERT_NO_FATAL_FAILURE(FindAndSelect(UnitReply('0', indexPart)));
        Click(IDC_SEND);
        ASSERT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Armed);
        ASSERT_TRUE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
        if (answersAfterwards) {
            Arrive(UnitReply('0', indexPart));
        }
        // Taken after the search that selected the unit, so a test's `probesAtSend + 1` means
        // exactly one search since "Send".
        probesAtSend = Probes();
    }

    /// One tick of the countdown timer; false when it was not running.
    bool Tick() { return dialog.DeliverTimerTick(CQuernetDlg::COUNTDOWN_TIMER_ID); }

    int BarPos() const { return dialog.m_ctrlSendProgress.GetPos(); }
    int BarUpper() const {
        // Starts at -1 so that a range that was never written cannot pass for a lower bound of 0.
        // With 0 as the lower bound, position over upper is the share of the countdown that has
        // passed.
        int lower = -1;
        int upper = -1;
        dialog.m_ctrlSendProgress.GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        return upper;
    }

    std::size_t probesAtSend = 0;
};

struct TicksCase {
    const char* name;
    std::string indexPart;
    int ticks;
    friend void PrintTo(const TicksCase& c, std::ostream* os) { *os << c.name; }
};

// At 500 ms a tick, 3 ticks take 1.5 s and 18 take 9 s. A reply without an index part gets the
// long countdown, like a second interface.
const TicksCase TICKS_CASES[] = {
    {"FirstInterface", FIRST_INTERFACE, 3},
    {"SecondInterface", SECOND_INTERFACE, 18},
    {"NoIndex", "", 18},
};

class TicksTest : public CountdownTest, public ::testing::WithParamInterface<TicksCase> {};

TEST_P(TicksTest, BarCountsThenSearchesAtTheLastTick) {
    const TicksCase& countdown = GetParam();
    ASSERT_NO_FATAL_FAILURE(SendTo(countdown.indexPart));
    ASSERT_FALSE(SendBarShown()) << "not before the first tick";
    // Stops one short of the end: with 3 ticks, the bar stands at 1 and then 2 of 3, and the third
    // tick below hides it and searches instead of showing 3 of 3.
    for (int tick = 1; tick < countdown.ticks; ++tick) {
        ASSERT_TRUE(Tick());
        ASSERT_TRUE(SendBarShown()) << "tick " << tick;
        ASSERT_EQ(BarUpper(), countdown.ticks);
        ASSERT_EQ(BarPos(), tick);
        ASSERT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Counting);
        ASSERT_EQ(Probes(), probesAtSend) << "no search before the last tick";
    }
    ASSERT_TRUE(Tick());
    EXPECT_FALSE(SendBarShown());
    EXPECT_EQ(Probes(), probesAtSend + 1) << "one search at the last tick";
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Idle)
        << "even though the search left it in discovery";
    EXPECT_FALSE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
    EXPECT_EQ(dialog.GetDlgItem<CListBox>(IDC_UNIT_LIST)->GetCount(), 1) << "the list is new";
    // The reply queued by SendTo answers this search; without it the "No Units Found!" box would
    // appear.
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Countdown, TicksTest, ::testing::ValuesIn(TICKS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CountdownTest, FirstInterfaceShowsThirds) {
    ASSERT_NO_FATAL_FAILURE(SendTo(FIRST_INTERFACE));
    ASSERT_TRUE(Tick());
    // Multiplied out to stay exact in integers: 1 * 3 == 3 here, and 2 * 3 == 3 * 2 after the next
    // tick.
    EXPECT_EQ(BarPos() * 3, BarUpper());
    SaveScreenshot("send-countdown-one-third");
    ASSERT_TRUE(Tick());
    EXPECT_EQ(BarPos() * 3, BarUpper() * 2);
}

TEST_F(CountdownTest, FindWhileCountingCancelsWithoutASecondSearch) {
    ASSERT_NO_FATAL_FAILURE(SendTo(FIRST_INTERFACE));
    ASSERT_TRUE(Tick());
    ASSERT_TRUE(SendBarShown());
    Click(IDC_FIND);
    EXPECT_EQ(Probes(), probesAtSend + 1);
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Discovery);
    // Find changes the state but leaves the timer running and the bar up. It is the next tick that
    // finds the countdown no longer counting, hides the bar and stops the timer.
    ASSERT_TRUE(Tick());
    EXPECT_FALSE(SendBarShown());
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Idle);
    EXPECT_FALSE(Tick()) << "the timer has stopped";
    EXPECT_EQ(Probes(), probesAtSend + 1);
}

TEST_F(CountdownTest, TicksEveryHalfSecond) {
    ASSERT_NO_FATAL_FAILURE(SendTo(FIRST_INTERFACE));
    const QList<QAbstractEventDispatcher::TimerInfo> timers =
        QAbstractEventDispatcher::instance()->registeredTimers(&Window());
    // With exactly one timer on the window, the front entry must be the countdown's.
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.front().interval, 500);
}

// A message box runs a loop of its own, in which ticks arrive.
TEST_F(CountdownTest, ATickDuringTheBoxOfTheUsersFindEndsTheCountdownWithoutASecondSearch) {
    // No reply is queued, so the user's Find ends in the "No Units Found!" box, and the hook below
    // delivers a tick while that box is open. The state must still be Idle once Find has returned.
    ASSERT_NO_FATAL_FAILURE(SendTo(FIRST_INTERFACE, false));
    ASSERT_TRUE(Tick());
    bool tickedInTheBox = false;
    boxes.onShow = [&](const MessageBoxRequest&) { tickedInTheBox = Tick(); };
    Click(IDC_FIND);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No Units Found!"});
    EXPECT_TRUE(tickedInTheBox);
    EXPECT_FALSE(SendBarShown());
    EXPECT_FALSE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Idle);
    EXPECT_EQ(Probes(), probesAtSend + 1) << "only the user's search";
}

TEST_F(CountdownTest, NoTickReachesTheBoxOfTheCountdownsOwnSearch) {
    ASSERT_NO_FATAL_FAILURE(SendTo(FIRST_INTERFACE, false));
    ASSERT_TRUE(Tick());
    ASSERT_TRUE(Tick());
    // Starts as true, the opposite of the expected result, so the check also fails if the box
    // never opens and the hook never runs.
    bool tickedInTheBox = true;
    boxes.onShow = [&](const MessageBoxRequest&) { tickedInTheBox = Tick(); };
    // The third and last tick runs the search itself, so the box opens inside this call.
    ASSERT_TRUE(Tick());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No Units Found!"});
    EXPECT_FALSE(tickedInTheBox) << "the timer stops before the search";
    EXPECT_FALSE(SendBarShown());
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Idle);
    EXPECT_EQ(Probes(), probesAtSend + 1);
}

TEST_F(CountdownTest, FindBeforeTheFirstTickMeansTheBarNeverShows) {
    ASSERT_NO_FATAL_FAILURE(SendTo(FIRST_INTERFACE));
    Click(IDC_FIND);
    // Find has already taken the state out of Armed, so this first tick ends the countdown where
    // it would otherwise have shown the bar at 1.
    ASSERT_TRUE(Tick());
    EXPECT_FALSE(SendBarShown());
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Idle);
    EXPECT_FALSE(dialog.IsTimerRunning(CQuernetDlg::COUNTDOWN_TIMER_ID));
    EXPECT_EQ(Probes(), probesAtSend + 1) << "only the user's search";
}

TEST_F(CountdownTest, TickWhenIdleDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(SendTo(FIRST_INTERFACE));
    // Three ticks are the whole countdown of a first interface, including its search.
    for (int tick = 0; tick < 3; ++tick) {
        ASSERT_TRUE(Tick());
    }
    // A tick that was already queued when the timer stopped.
    dialog.SetTimer(CQuernetDlg::COUNTDOWN_TIMER_ID, 500);
    // The tick is delivered, since the timer was set again, but in the Idle state it must neither
    // search nor show the bar.
    ASSERT_TRUE(Tick());
    EXPECT_EQ(dialog.m_nCountdownState, CQuernetDlg::CountdownState::Idle);
    EXPECT_FALSE(SendBarShown());
    EXPECT_EQ(Probes(), probesAtSend + 1);
}

TEST_F(CountdownTest, NewSendRestartsTheCountdown) {
    // The 18-tick countdown leaves plenty of room: two ticks in, it is far from its own search.
    ASSERT_NO_FATAL_FAILURE(SendTo(SECOND_INTERFACE));
    ASSERT_TRUE(Tick());
    ASSERT_TRUE(Tick());
    // A search, a new selection and a new Send before the next tick.
    ASSERT_NO_FATAL_FAILURE(SendTo(SECOND_INTERFACE));
    ASSERT_TRUE(Tick());
    EXPECT_EQ(BarUpper(), 18);
    // A countdown that carried on from the first Send would stand at 3 here.
    EXPECT_EQ(BarPos(), 1) << "counts from the start again";
}

}  // namespace
}  // namespace quernet::test
