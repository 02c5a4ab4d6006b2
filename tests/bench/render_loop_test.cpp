#include "bench/render_loop.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run_workload.h"
#include "tests/support/scripted_clock.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace {

using testsupport::FakeDisplayModes;
using testsupport::FakeRunWorkload;
using testsupport::FakeScheduler;
using testsupport::FakeWindowLink;

// Drives the loop turn by turn: each turn's frame time comes from a script.
struct LoopFixture : testing::Test {
    RunSettings settings;
    RunStats stats;
    AbortReason abort;
    FakeRunWorkload scene;
    FakeWindowLink window;
    testsupport::ScriptedClock clock;
    PrecisionTimer timer{clock};
    FakeDisplayModes displays{platform::DisplayMode{320, 240}};
    FakeScheduler scheduler;
    std::unique_ptr<RenderLoop> loop;

    void SetUp() override
    {
        settings.setDefaults(2);
        settings.applyCommandLine();
        settings.width = 320;
        settings.height = 240;
    }

    RenderLoop& make()
    {
        loop = std::make_unique<RenderLoop>(
            RenderLoop::Deps{settings, stats, abort, scene, window, timer, displays, scheduler});
        return *loop;
    }

    void start()
    {
        make();
        ASSERT_TRUE(loop->build());
        loop->beginLoop();
    }

    // One loop turn whose frame took `ms` milliseconds.
    void turn(int64_t ms)
    {
        clock.advanceMs(ms);
        loop->iterate();
    }
};

TEST_F(LoopFixture, DeltasAreClampedTo2000Ms)
{
    start();
    turn(16);
    turn(0);
    turn(5000);    // a stall
    turn(2000);
    EXPECT_EQ(stats.elapsed_ms.load(), 16u + 0 + 2000 + 2000);
    EXPECT_EQ(stats.frames.load(), 4u);
    ASSERT_EQ(scene.steps.size(), 4u);
    EXPECT_FLOAT_EQ(scene.steps[0], 0.016f);
    EXPECT_FLOAT_EQ(scene.steps[2], 2.0f);
}

TEST_F(LoopFixture, ReadingThatGoesBackwardsCountsAsTheClamp)
{
    start();
    turn(100);
    stats.last_time_ms.store(stats.last_time_ms.load() + 50); // the next reading is 50 ms "earlier"
    turn(0);
    EXPECT_EQ(stats.elapsed_ms.load(), 100u + 2000u);
}

TEST_F(LoopFixture, FiguresBeforeTheFirstSample)
{
    start();
    turn(10);
    EXPECT_EQ(stats.fps_min.load(), 10000);
    EXPECT_EQ(stats.fps_max.load(), 0);
    EXPECT_EQ(stats.fps_avg.load(), 0);
    EXPECT_EQ(stats.current_fps.load(), 0);
}

TEST_F(LoopFixture, OneSecondSamplesAreFrameCountsWithMinMaxAndIntegerMean)
{
    settings.run_mode = 2; // no end test in the way
    start();
    // Window 1: 10 frames of 100 ms. Window 2: 3 frames, the last one slow.
    for (int i = 0; i < 10; ++i)
        turn(100);
    EXPECT_EQ(stats.current_fps.load(), 10);
    turn(300);
    turn(300);
    turn(900); // 1500 ms collected: still a sample of 3, the extra 500 ms are lost
    EXPECT_EQ(stats.current_fps.load(), 3);
    EXPECT_EQ(stats.window_ms.load(), 0u);
    // Window 3: 4 frames.
    for (int i = 0; i < 4; ++i)
        turn(250);
    EXPECT_EQ(stats.fps_min.load(), 3);
    EXPECT_EQ(stats.fps_max.load(), 10);
    EXPECT_EQ(stats.fps_avg.load(), (10 + 3 + 4) / 3);
}

// A Stability Test left running for weeks at a high frame rate: the running
// sum of the samples is past what 32 bits hold, the average must stay right.
TEST_F(LoopFixture, AverageStaysRightWhenTheSampleSumPassesThirtyTwoBits)
{
    settings.run_mode = 2;
    start();
    constexpr int32_t fps = 50000;
    // One sample short of 2^31 in the sum; the next sample crosses it.
    const int32_t samplesSoFar = int32_t(INT32_MAX / fps);
    loop->fpsAverage() = FpsAverage{int64_t(fps) * samplesSoFar, samplesSoFar};
    auto oneSecondOf = [&](int32_t frames) {
        for (int32_t i = 1; i < frames; ++i)
            turn(0);
        turn(1000);
    };
    oneSecondOf(fps);
    EXPECT_EQ(stats.current_fps.load(), fps);
    EXPECT_GT(loop->fpsAverage().sum, int64_t(INT32_MAX));
    EXPECT_EQ(stats.fps_avg.load(), fps);
    oneSecondOf(fps + 2);
    EXPECT_EQ(stats.fps_avg.load(), fps); // (n x 50000 + 50002) / (n + 1), remainder dropped

    // Far past 2^32 as well: an unsigned 32-bit sum would wrap there.
    FpsAverage beyond{int64_t(fps) * 100000, 100000};
    EXPECT_EQ(beyond.add(fps + 100001), fps + 1);
}

TEST_F(LoopFixture, TimeBasedRunEndsAtItsLimitAndKeepsRepeatingTheEndStep)
{
    settings.max_time = 1000;
    start();
    for (int i = 0; i < 9; ++i)
        turn(100);
    EXPECT_FALSE(stats.end_reached.load());
    EXPECT_EQ(window.closes, 0);
    turn(100); // reaches 1000 ms: end step before the frame is rendered
    EXPECT_TRUE(stats.finished.load());
    EXPECT_EQ(stats.final_frames.load(), 9u);
    EXPECT_EQ(scene.steps.size(), 10u); // that iteration's frame is still drawn
    EXPECT_EQ(window.closes, 1);
    turn(100); // the main thread has not reacted yet: the end step runs again
    EXPECT_EQ(stats.final_frames.load(), 10u);
    EXPECT_EQ(window.closes, 2);
    EXPECT_EQ(stats.final_fps_min.load(), 10);
}

TEST_F(LoopFixture, FrameBasedEndTests)
{
    struct Case {
        int maxFrames;
        int turns;
        bool finished;
        uint32_t finalFrames;
    } cases[] = {
        {0, 1, true, 0},      // ends at the very first iteration
        {3, 3, false, 0},     // frames == 3 only seen at the 4th iteration
        {3, 4, true, 3},
        {-1, 50, false, 0},   // read as a huge unsigned limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxFrames);
        stats.frames.store(0);
        stats.finished.store(false);
        stats.final_frames.store(0);
        settings.time_based = 0;
        settings.max_frames = c.maxFrames;
        start();
        for (int i = 0; i < c.turns; ++i)
            turn(5);
        EXPECT_EQ(stats.finished.load(), c.finished);
        EXPECT_EQ(stats.final_frames.load(), c.finalFrames);
    }
}

TEST_F(LoopFixture, NegativeTimeLimitIsNeverReached)
{
    settings.max_time = -1;
    start();
    for (int i = 0; i < 200; ++i)
        turn(2000);
    EXPECT_FALSE(stats.end_reached.load());
    EXPECT_EQ(window.closes, 0);
}

TEST_F(LoopFixture, StabilityTestNeverEndsAndTakesNoTemperatures)
{
    settings.run_mode = 2;
    settings.max_time = 10;
    scene.temperature = 55.0f;
    start();
    for (int i = 0; i < 20; ++i)
        turn(100);
    EXPECT_FALSE(stats.end_reached.load());
    EXPECT_FALSE(stats.finished.load());
    EXPECT_EQ(stats.start_temperature.load(), 0.0f);
    EXPECT_EQ(stats.end_temperature.load(), 0.0f);
}

TEST_F(LoopFixture, BenchmarkingTakesStartAndEndTemperatures)
{
    settings.max_time = 100;
    scene.temperature = 61.5f;
    start();
    EXPECT_EQ(stats.start_temperature.load(), 61.5f);
    scene.temperature = 70.0f;
    turn(100);
    EXPECT_EQ(stats.end_temperature.load(), 70.0f);
}

TEST_F(LoopFixture, DesktopWatchRunsAtThe31stTurnThenEvery60InFullScreenContestRuns)
{
    settings.contest_mode = 1;
    settings.fullscreen = 1;
    settings.max_time = -1;
    stats.start_desktop_width.store(320);
    stats.start_desktop_height.store(240);
    start();
    for (int i = 0; i < 30; ++i)
        turn(1);
    EXPECT_EQ(displays.reads, 0);
    turn(1);
    EXPECT_EQ(displays.reads, 1);
    for (int i = 0; i < 59; ++i)
        turn(1);
    EXPECT_EQ(displays.reads, 1);
    EXPECT_EQ(abort.invalid_desktop_size.load(), 0);
    displays.mode = platform::DisplayMode{640, 480};
    turn(1);
    EXPECT_EQ(displays.reads, 2);
    EXPECT_EQ(abort.invalid_desktop_size.load(), 1);
    EXPECT_EQ(abort.desktop_changed.load(), 1);
    EXPECT_EQ(window.closes, 2);
}

// The two checks are separate: a desktop that no longer matches the run's size
// and a desktop that is no longer the one the run started on each raise their
// own flag, whichever side (width or height) differs.
TEST_F(LoopFixture, DesktopWatchRaisesEachFlagForItsOwnComparison)
{
    struct Case {
        platform::DisplayMode now;
        int32_t startWidth, startHeight;
        int invalidSize, changed;
    } cases[] = {
        {{320, 240}, 320, 240, 0, 0}, // unchanged
        {{320, 240}, 640, 480, 0, 1}, // back at the run's size, but not the start desktop
        {{640, 480}, 640, 480, 1, 0}, // the start desktop, but not the run's size
        {{320, 240}, 320, 200, 0, 1}, // height alone differs from the start
        {{320, 200}, 320, 200, 1, 0}, // height alone differs from the run
        {{640, 240}, 320, 240, 1, 1}, // width differs from both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now.width << "x" << c.now.height << " start " << c.startWidth << "x"
                                        << c.startHeight);
        abort.invalid_desktop_size.store(0);
        abort.desktop_changed.store(0);
        window.closes = 0;
        settings.contest_mode = 1;
        settings.fullscreen = 1;
        settings.max_time = -1;
        stats.start_desktop_width.store(c.startWidth);
        stats.start_desktop_height.store(c.startHeight);
        displays.mode = c.now;
        start();
        for (int i = 0; i < 31; ++i)
            turn(1);
        EXPECT_EQ(abort.invalid_desktop_size.load(), c.invalidSize);
        EXPECT_EQ(abort.desktop_changed.load(), c.changed);
        EXPECT_EQ(window.closes, c.invalidSize + c.changed);
    }
}

TEST_F(LoopFixture, DesktopWatchNeedsContestFullScreenBenchmarking)
{
    struct {
        int contest, fullscreen, runMode;
    } cases[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 2}, {2, 1, 1}};
    for (const auto& c : cases) {
        settings.contest_mode = c.contest;
        settings.fullscreen = c.fullscreen;
        settings.run_mode = c.runMode;
        settings.max_time = -1;
        displays.reads = 0;
        start();
        for (int i = 0; i < 100; ++i)
            turn(1);
        EXPECT_EQ(displays.reads, 0) << c.contest << c.fullscreen << c.runMode;
    }
}

TEST_F(LoopFixture, FailedBuildRestoresFullScreenClosesAndReleasesNothing)
{
    scene.buildResult = 1;
    settings.fullscreen = 1;
    make().run();
    EXPECT_EQ(window.restores, 1);
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(scene.releases, 0);
    EXPECT_EQ(scene.contextReleases, 1);
    EXPECT_FALSE(stats.scene_ready.load());
    EXPECT_FALSE(stats.rendering.load());
    EXPECT_FALSE(stats.finished.load());
    EXPECT_TRUE(window.titles.empty()); // full screen: no titles
}

TEST_F(LoopFixture, RunPlacesTheThreadTitlesTheWindowAndStopsWhenAsked)
{
    settings.rendering_cpu_affinity = 2;
    settings.rendering_thread_priority = -1;
    settings.run_mode = 2;
    scene.onFrame = [this](size_t frame) {
        EXPECT_TRUE(stats.rendering.load());
        if (frame == 5)
            stats.quit_requested.store(true);
    };
    make().run();
    EXPECT_EQ(scheduler.threadMask, 2u);
    EXPECT_EQ(scheduler.threadPriority, -1);
    ASSERT_EQ(window.titles.size(), 2u);
    EXPECT_EQ(window.titles[0], "--::[ Orvane Tuftrun ]::-- | Init data in progress...");
    EXPECT_EQ(window.titles[1], "--::[ Orvane Tuftrun ]::-- | Running...");
    EXPECT_EQ(scene.steps.size(), 5u);
    EXPECT_TRUE(stats.scene_ready.load());
    EXPECT_FALSE(stats.rendering.load());
    EXPECT_EQ(scene.releases, 1);
    EXPECT_EQ(scene.contextReleases, 1);
}

TEST_F(LoopFixture, QuitBeforeTheLoopRendersNothingButStillReleases)
{
    stats.quit_requested.store(true);
    make().run();
    EXPECT_TRUE(scene.steps.empty());
    EXPECT_EQ(scene.releases, 1);
}

} // namespace

// The recorder sees every presented frame at the clock's own resolution (a
// 2500 ms stall stays 2500 ms there, while the run's count caps it), and
// every one-second window.
TEST_F(LoopFixture, RecorderSeesEveryFrameUnclamped)
{
    FrameRecorder recorder(64);
    make();
    loop = std::make_unique<RenderLoop>(
        RenderLoop::Deps{settings, stats, abort, scene, window, timer, displays, scheduler, &recorder});
    ASSERT_TRUE(loop->build());
    loop->beginLoop();
    scene.temperature = 0.0f;
    for (int64_t frameMs : {16, 17, 2500, 1})
        turn(frameMs);
    EXPECT_EQ(recorder.cpu().count(), stats.frames.load());
    EXPECT_EQ(recorder.cpu().newest(), (std::vector<uint64_t>{16'000'000, 17'000'000, 2'500'000'000, 1'000'000}));
    EXPECT_EQ(stats.elapsed_ms.load(), 16u + 17 + 2000 + 1);
    EXPECT_EQ(recorder.wallNs(), 2'534'000'000u);
    ASSERT_EQ(recorder.series().size(), 1u); // the window closed by the stall
    EXPECT_EQ(recorder.series()[0].frames, 3u);
    EXPECT_NEAR(recorder.series()[0].fps, 3 / 2.533, 1e-9);
}
