#include "bench/precision_timer.h"
#include "tests/support/scripted_clock.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScriptedClock;

struct TimerFixture : testing::Test {
    ScriptedClock clock;
    PrecisionTimer timer{clock};
    void SetUp() override
    {
        clock.counter = 5'000'000'000; // arbitrary non-zero start
        clock.tick = 123456;
        timer.start();
    }
};

TEST_F(TimerFixture, CountsWholeMillisecondsWhileBothSourcesAgree)
{
    EXPECT_EQ(timer.elapsedMs(), 0);
    clock.advanceMs(16);
    EXPECT_EQ(timer.elapsedMs(), 16);
    clock.counter += clock.frequency / 2000; // half a millisecond more
    EXPECT_EQ(timer.elapsedMs(), 16);
    clock.advanceMs(1000);
    EXPECT_EQ(timer.elapsedMs(), 1016);
}

TEST_F(TimerFixture, ForwardLeapIsPulledBackToTheTickTime)
{
    clock.advanceMs(50);
    ASSERT_EQ(timer.elapsedMs(), 50);
    // The counter jumps 5 s ahead while the tick count moves 10 ms.
    clock.counter += 5 * clock.frequency + 10 * clock.frequency / 1000;
    clock.tick += 10;
    EXPECT_EQ(timer.elapsedMs(), 60);
    clock.advanceMs(10);
    EXPECT_EQ(timer.elapsedMs(), 70);
}

TEST_F(TimerFixture, DriftOfExactly100IsAccepted)
{
    clock.counter += 100 * clock.frequency / 1000;
    EXPECT_EQ(timer.elapsedMs(), 100); // drift +100: trusted
    // drift +101 with only 1 ms of counts since the previous reading: the
    // correction is capped there, so the reading never goes behind 100.
    clock.counter += 1 * clock.frequency / 1000;
    EXPECT_EQ(timer.elapsedMs(), 100);
}

TEST_F(TimerFixture, StalledCounterCatchesUpWithTheTickCount)
{
    clock.tick += 100;
    EXPECT_EQ(timer.elapsedMs(), 0); // 100 ms behind: still within tolerance
    clock.tick += 400;
    EXPECT_EQ(timer.elapsedMs(), 500); // 500 behind: jumps to the tick time
    clock.advanceMs(20);
    EXPECT_EQ(timer.elapsedMs(), 520);
}

TEST_F(TimerFixture, TickCountWrapDoesNotDisturbTheDriftTest)
{
    clock.tick = 0xFFFFFFF0u;
    timer.start();
    clock.advanceMs(40); // tick wraps to 0x18
    EXPECT_EQ(timer.elapsedMs(), 40);
    clock.advanceMs(300);
    EXPECT_EQ(timer.elapsedMs(), 340);
}

TEST_F(TimerFixture, FrequencyChangeIsPickedUpAtThe200thReading)
{
    clock.advanceMs(1000);
    for (int reading = 1; reading < 199; ++reading)
        ASSERT_EQ(timer.elapsedMs(), 1000) << reading;
    // The platform now reports double the frequency; the counter has not moved,
    // so under the new rate the same counts are half the time. The tick count
    // then disagrees by 500 ms and pulls the reading forward again.
    clock.frequency *= 2;
    EXPECT_EQ(timer.elapsedMs(), 1000); // reading 199: old frequency
    EXPECT_EQ(timer.elapsedMs(), 1000); // reading 200: new frequency, corrected by the tick count
    EXPECT_EQ(timer.frequency(), clock.frequency);
}

TEST(PrecisionTimerNoCounter, FrequencyZeroFallsBackToTheTickCount)
{
    ScriptedClock clock;
    clock.frequency = 0;
    clock.tick = 1000;
    PrecisionTimer timer(clock);
    EXPECT_EQ(timer.elapsedMs(), 0);
    clock.tick += 250;
    clock.counter += 999999; // ignored without a frequency
    EXPECT_EQ(timer.elapsedMs(), 250);
}

} // namespace
