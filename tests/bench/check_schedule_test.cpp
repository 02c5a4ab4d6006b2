// When the rendering thread draws check frames, what it does with their
// findings, and how a GPU reset ends its loop; on a scripted clock.
#include "bench/render_loop.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run_workload.h"
#include "tests/support/scripted_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One run's records, scene and loop.
struct LoopRun {
    RunSettings settings;
    RunStats stats;
    AbortReason abort;
    testsupport::FakeRunWorkload scene;
    testsupport::FakeWindowLink window;
    testsupport::ScriptedClock clock;
    PrecisionTimer timer{clock};
    testsupport::FakeDisplayModes displays{platform::DisplayMode{320, 240}};
    testsupport::FakeScheduler scheduler;
    FrameRecorder recorder{1024, 16};
    RunChecks checks;
    std::unique_ptr<RenderLoop> loop;

    void start(int runMode, int intervalS)
    {
        settings.setDefaults(2);
        settings.command_line.run_mode = runMode;
        settings.command_line.max_time = 600000;
        settings.applyCommandLine();
        settings.check_interval_s = intervalS;
        loop = std::make_unique<RenderLoop>(RenderLoop::Deps{settings, stats, abort, scene, window, timer, displays,
                                                             scheduler, &recorder, &checks});
        ASSERT_TRUE(loop->build());
        loop->beginLoop();
    }

    void turns(int count, int64_t ms)
    {
        for (int i = 0; i < count; ++i) {
            clock.advanceMs(ms);
            loop->iterate();
        }
    }
};

struct CheckLoop : testing::Test, LoopRun {};

// Check frames come after the first frame, then once per interval of real
// time; Benchmarking runs and an interval of 0 never draw one.
TEST_F(CheckLoop, ScheduleFollowsTheIntervalInStabilityTestsOnly)
{
    const struct {
        int runMode;
        int intervalS;
        std::vector<double> expected; // seconds from the start of the loop
    } cases[] = {
        {2, 10, {0.25, 10.25, 20.25}},
        {2, 1, {0.25, 1.25, 2.25, 3.25, 4.25, 5.25, 6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25, 14.25, 15.25,
                16.25, 17.25, 18.25, 19.25, 20.25, 21.25, 22.25, 23.25}},
        {2, 0, {}},
        {1, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "run_mode " << c.runMode << ", interval " << c.intervalS);
        LoopRun run;
        run.start(c.runMode, c.intervalS);
        run.turns(96, 250); // 24 s of frames
        ASSERT_EQ(run.scene.checkTimes.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(run.scene.checkTimes[i], c.expected[i], 1e-9) << i;
        EXPECT_EQ(run.stats.frames.load(), 96u); // a check frame is no frame
    }
}

// Every compared check frame counts, the reference included; each that
// differs is an error with its time and pixel count.
TEST_F(CheckLoop, FindingsReachTheRunsChecks)
{
    scene.checkDiffering = {0, 0, 7, 0, 1};
    start(2, 1);
    turns(17, 250); // five checks drawn, four back so far
    EXPECT_EQ(checks.checks(), 4u);
    ASSERT_EQ(checks.errors(), 1u);
    EXPECT_NEAR(checks.error(0).time_s, 2.25, 1e-9);
    EXPECT_EQ(checks.error(0).pixels, 7u);
    turns(1, 250);
    EXPECT_EQ(checks.checks(), 5u);
    ASSERT_EQ(checks.errors(), 2u);
    EXPECT_EQ(checks.error(1).pixels, 1u);
    EXPECT_NEAR(checks.error(1).time_s, 4.25, 1e-9);
}

// Check frames still on their way when the run stops are waited for and
// counted: a wrong one just before the end is still an error.
TEST_F(CheckLoop, CheckFramesInFlightAtTheEndStillCount)
{
    scene.checksHeld = true;
    scene.checkDiffering = {0, 3};
    settings.setDefaults(2);
    settings.command_line.run_mode = 2;
    settings.applyCommandLine();
    settings.check_interval_s = 1;
    RenderLoop runLoop(RenderLoop::Deps{settings, stats, abort, scene, window, timer, displays, scheduler, &recorder,
                                        &checks});
    scene.onFrame = [this](size_t frame) {
        clock.advanceMs(600);
        if (frame == 4)
            stats.quit_requested.store(true);
    };
    runLoop.run();
    ASSERT_EQ(scene.checkTimes.size(), 2u);
    EXPECT_EQ(checks.checks(), 2u);
    ASSERT_EQ(checks.errors(), 1u);
    EXPECT_EQ(checks.error(0).pixels, 3u);
}

// A scene that cannot queue a check now (its read-backs still pending) is
// asked again at the next turn, not an interval later.
TEST_F(CheckLoop, RefusedCheckIsRetriedNextTurn)
{
    start(2, 10);
    scene.checksWork = false;
    turns(3, 250);
    EXPECT_TRUE(scene.checkTimes.empty());
    scene.checksWork = true;
    turns(1, 250);
    ASSERT_EQ(scene.checkTimes.size(), 1u);
    EXPECT_NEAR(scene.checkTimes[0], 1.0, 1e-9);
}

// The check frame's own time is left out of the frame times: the frame after
// it is measured from its end.
TEST_F(CheckLoop, CheckFrameTimeIsNoFrameTime)
{
    scene.onCheck = [this] { clock.advanceMs(400); };
    start(2, 10);
    turns(4, 100);
    const FrameTimeFigures figures = recorder.cpu().figures();
    EXPECT_EQ(figures.frames, 4u);
    EXPECT_NEAR(figures.max_ms, 100.0, 1e-6);
    EXPECT_NEAR(figures.mean_ms, 100.0, 1e-6);
    // The run's own clock and the real time still hold it.
    EXPECT_EQ(stats.elapsed_ms.load(), 800u);
    EXPECT_NEAR(double(recorder.wallNs()) / 1e6, 800.0, 1e-6);
}

// On a slow card a frame and a check frame together pass the 2000 ms cap;
// the check is no part of the frame, so nothing is capped and the run's
// time stays the real time.
TEST_F(CheckLoop, SlowCheckFrameMakesNoFrameLookStalled)
{
    scene.onCheck = [this] { clock.advanceMs(1500); };
    start(2, 10);
    turns(3, 1500);
    ASSERT_EQ(scene.checkTimes.size(), 1u);
    ASSERT_EQ(scene.steps.size(), 3u);
    EXPECT_FLOAT_EQ(scene.steps[1], 1.5f); // not 2.0: the check is not in it
    EXPECT_EQ(stats.elapsed_ms.load(), 6000u);
    EXPECT_EQ(stats.last_time_ms.load(), stats.elapsed_ms.load()); // nothing for the capped-duration note
}

// A reset: the window is asked to close once, nothing more is drawn, and the
// time is kept for the report.
TEST_F(CheckLoop, GpuResetStopsTheFrames)
{
    scene.resetAtFrame = 3;
    start(2, 0);
    turns(2, 500);
    EXPECT_FALSE(loop->gpuResetSeen());
    EXPECT_EQ(window.closes, 0);
    turns(1, 500);
    EXPECT_TRUE(loop->gpuResetSeen());
    EXPECT_EQ(window.closes, 1);
    EXPECT_TRUE(checks.gpuReset());
    EXPECT_NEAR(checks.gpuResetTime_s(), 1.5, 1e-9);
    EXPECT_EQ(scene.frames, 3);
}

// run() itself leaves the loop at the reset and ends once the main thread
// asks, having released the scene and the context.
TEST_F(CheckLoop, RunEndsAfterAResetOnceStopped)
{
    scene.resetAtFrame = 2;
    settings.setDefaults(2);
    settings.command_line.run_mode = 2;
    settings.applyCommandLine();
    RenderLoop runLoop(RenderLoop::Deps{settings, stats, abort, scene, window, timer, displays, scheduler, &recorder,
                                        &checks});
    stats.quit_requested.store(false);
    std::thread stopper([this] {
        // The main thread's answer to the close request, with a deadline.
        for (int i = 0; i < 2000 && !checks.gpuReset(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stats.quit_requested.store(true);
    });
    runLoop.run();
    stopper.join();
    EXPECT_TRUE(checks.gpuReset());
    EXPECT_EQ(scene.frames, 2);
    EXPECT_EQ(scene.releases, 1);
    EXPECT_EQ(scene.contextReleases, 1);
}

} // namespace
