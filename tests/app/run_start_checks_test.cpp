/*
 * Tests two checks made before a run. runCanStart refuses a windowed run larger than the desktop
 * and reports it with an error box, which a MessageRecorder captures. preRunTimerCheck, for a
 * full-screen contest Benchmarking run, shows a wait notice and then stores the timer check's
 * answer in RunStats. Both take their platform reads as callables, so the tests supply the desktop
 * size and the check result and can count or order the calls.
 */
#include "app/run_start_checks.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the window mode and size are set, and every other setting keeps its default.
RunSettings windowed(int width, int height)
{
    RunSettings settings;
    settings.fullscreen = 0;
    settings.width = width;
    settings.height = height;
    return settings;
}

TEST(RunCanStart, AWindowedRunMustFitTheDesktop)
{
    struct Case {
        int width, height;
        bool starts;
    };
    const platform::DisplayMode desktop{1024, 768};
    // A run fits when both sides are at most the desktop's. For example, a 1025-pixel width
    // against a 1024-pixel desktop is refused, and -1 read as an unsigned 32-bit value is
    // 4294967295.
    const Case cases[] = {
        {1024, 768, true},   // exactly the desktop
        {640, 480, true},
        {1025, 768, false},  // one column too wide
        {1024, 769, false},  // one row too tall
        {-1, 480, false},    // compared unsigned: a negative size never fits
        {640, -480, false},
    };
    for (const Case& c : cases) {
        // A recorder for each case, so the box count starts at zero for every row.
        testsupport::MessageRecorder recorder;
        EXPECT_EQ(runCanStart(windowed(c.width, c.height), [&] { return std::optional(desktop); }), c.starts)
            << c.width << "x" << c.height;
        EXPECT_EQ(recorder.boxes().size(), c.starts ? 0u : 1u) << c.width << "x" << c.height;
    }
}

TEST(RunCanStart, TheRefusalNamesTheDesktopFirstAndTheWindowSecond)
{
    testsupport::MessageRecorder recorder;
    EXPECT_FALSE(runCanStart(windowed(1280, 1024), [] { return std::optional(platform::DisplayMode{1024, 768}); }));
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    // The expected text is exact and names the desktop size first, then the window size.
    EXPECT_EQ(recorder.boxes()[0].text,
              "Could not start the benchmark in windowed mode:\n\rthe size of you desktop (1024x768) is smaller than "
              "the benchmark required window size (1280x1024).\n\rPlease select another resolution.");
}

// A full-screen run must start without calling the desktop reader. A reader that returns nothing,
// or an empty function, also lets the run start, and no box is shown.
TEST(RunCanStart, FullScreenAndAnUnreadableDesktopAreNotChecked)
{
    testsupport::MessageRecorder recorder;
    int reads = 0;
    RunSettings fullscreen = windowed(4096, 4096);
    fullscreen.fullscreen = 1;
    EXPECT_TRUE(runCanStart(fullscreen, [&] {
        ++reads;
        return std::optional(platform::DisplayMode{640, 480});
    }));
    EXPECT_EQ(reads, 0) << "a full-screen run does not read the desktop";
    EXPECT_TRUE(runCanStart(windowed(4096, 4096), [] { return std::optional<platform::DisplayMode>(); }));
    // An empty std::function is taken the same as a reader that cannot read the desktop.
    EXPECT_TRUE(runCanStart(windowed(4096, 4096), {}));
    EXPECT_TRUE(recorder.boxes().empty());
}

// The 42 sentinel shows what each case writes. A run with no contest leaves it untouched, and
// other unchecked contest runs record 0. The checked run records the callable's answer, 1.
TEST(PreRunTimerCheck, OnlyAFullScreenContestBenchmarkIsChecked)
{
    struct Case {
        int contest, runMode, fullscreen;
        int32_t recorded; // 42: left as it was
        bool checked;
    };
    const Case cases[] = {
        {0, 1, 1, 42, false}, // no contest: nothing recorded
        {1, 1, 0, 0, false},  // windowed contest run
        {1, 2, 1, 0, false},  // Stability Test
        {1, 1, 1, 1, true},   // the check's answer
    };
    for (const Case& c : cases) {
        RunSettings settings;
        settings.contest_mode = c.contest;
        settings.run_mode = c.runMode;
        settings.fullscreen = c.fullscreen;
        RunStats stats;
        stats.pre_run_timer_check.store(42);
        std::vector<std::string> steps;
        preRunTimerCheck(
            settings, stats,
            [&] {
                steps.push_back("check");
                return int32_t(1);
            },
            [&] { steps.push_back("wait notice"); });
        SCOPED_TRACE(testing::Message() << c.contest << c.runMode << c.fullscreen);
        EXPECT_EQ(stats.pre_run_timer_check.load(), c.recorded);
        const std::vector<std::string> expected =
            c.checked ? std::vector<std::string>{"wait notice", "check"} : std::vector<std::string>{};
        EXPECT_EQ(steps, expected);
    }
}

// With no check callable, the result is -1 and no wait notice is shown.
TEST(PreRunTimerCheck, NoCheckToMakeReadsAsNoConnectionNotAsPassed)
{
    RunSettings settings;
    settings.contest_mode = 1;
    settings.run_mode = 1;
    settings.fullscreen = 1;
    RunStats stats;
    bool noticed = false;
    preRunTimerCheck(settings, stats, {}, [&] { noticed = true; });
    EXPECT_EQ(stats.pre_run_timer_check.load(), -1);
    EXPECT_FALSE(noticed) << "nothing blocks, so there is nothing to wait for";
}

} // namespace
