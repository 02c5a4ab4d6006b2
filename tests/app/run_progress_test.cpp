// The terminal's progress line: its text, when it is written at all, its
// once-a-second cadence on a scripted clock, and its end before anything else.
#include "app/run_progress.h"
#include "tests/support/scripted_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RunSettings commandLineRun(const char* commandLine)
{
    RunSettings settings;
    settings.setDefaults(2);
    settings.parseCommandLine(commandLine);
    settings.applyCommandLine();
    if (settings.max_frames != 0)
        settings.time_based = 0; // as a direct start decides
    return settings;
}

ProgressFigures figures(uint32_t elapsedMs, uint32_t frames, int32_t fps, float temperature = 0.0f)
{
    ProgressFigures f;
    f.elapsedMs = elapsedMs;
    f.frames = frames;
    f.currentFps = fps;
    f.fpsSampled = fps > 0;
    f.temperature = temperature;
    return f;
}

TEST(ProgressText, ShowsTheRunAgainstItsLimit)
{
    struct Case {
        const char* commandLine;
        ProgressFigures figures;
        std::string expected;
    };
    const Case cases[] = {
        {"/nogui /max_time=60000", figures(12'345, 40, 3), "Tuftrun: 0:12 / 1:00 | 3 FPS"},
        {"/nogui /max_time=60000", figures(400, 1, 0), "Tuftrun: 0:00 / 1:00 | -- FPS"},
        {"/nogui /max_time=7200000", figures(3'723'000, 9, 61, 61.4f), "Tuftrun: 1:02:03 / 2:00:00 | 61 FPS | GPU 61 \u00b0C"},
        {"/nogui /max_frames=10000", figures(5'000, 1234, 250), "Tuftrun: 1234 / 10000 frames | 250 FPS"},
        // A limit the end test can never reach is not shown as one.
        {"/nogui /max_time=-1000", figures(2'000, 5, 2), "Tuftrun: 0:02 | 2 FPS"},
        {"/nogui /max_frames=-5", figures(2'000, 5, 2), "Tuftrun: 0:02 | 2 FPS"},
        // A Stability Test has no limit; a failed reading (0) shows no temperature.
        {"/nogui /run_mode=2 /max_time=1000", figures(90'061'000, 1, 17, 0.0f), "Tuftrun: 25:01:01 | 17 FPS"},
        {"/nogui /run_mode=2", figures(59'999, 1, 17, 78.6f), "Tuftrun: 0:59 | 17 FPS | GPU 79 \u00b0C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(progressText(commandLineRun(c.commandLine), c.figures), c.expected);
    }
}

// A terminal stand-in that records every write.
struct RecordedTerminal {
    bool isTerminal = true;
    std::vector<std::string> writes;
    ProgressLine::Terminal terminal()
    {
        return {[this] { return isTerminal; }, [this](std::string_view text) { writes.emplace_back(text); }};
    }
};

struct ProgressLineTest : testing::Test {
    testsupport::ScriptedClock clock;
    RecordedTerminal out;
    RunSettings settings = commandLineRun("/nogui /max_time=60000");
    std::optional<ProgressFigures> current = figures(0, 0, 0);

    ProgressLine make()
    {
        return ProgressLine(settings, clock, [this] { return current; }, out.terminal());
    }
    // Polls every 250 ms, as the program's timer does, for `ms`.
    void pollFor(ProgressLine& line, int ms)
    {
        for (int t = 0; t < ms; t += 250) {
            clock.advanceMs(250);
            if (current)
                current->elapsedMs += 250;
            line.poll();
        }
    }
};

TEST_F(ProgressLineTest, WrittenOnlyForACommandLineRunOnATerminalWithoutQuiet)
{
    struct Case {
        const char* commandLine;
        bool terminal;
        bool enabled;
    };
    const Case cases[] = {
        {"/nogui", true, true},
        {"/nogui /run_mode=2", true, true},
        {"/nogui", false, false},       // stderr is a file or a pipe
        {"/nogui /quiet", true, false},
        {"", true, false},              // the startup dialog chose the run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        settings = commandLineRun(c.commandLine);
        out = RecordedTerminal{};
        out.isTerminal = c.terminal;
        ProgressLine line = make();
        EXPECT_EQ(line.enabled(), c.enabled);
        pollFor(line, 3000);
        line.end();
        EXPECT_EQ(out.writes.empty(), !c.enabled);
    }
}

TEST_F(ProgressLineTest, RewritesOneLineInPlaceOnceASecond)
{
    ProgressLine line = make();
    line.poll(); // the first line as soon as the run renders
    ASSERT_EQ(out.writes.size(), 1u);
    EXPECT_EQ(out.writes[0], "\rTuftrun: 0:00 / 1:00 | -- FPS\033[K");

    pollFor(line, 750);
    EXPECT_EQ(out.writes.size(), 1u) << "nothing within the second";
    current->currentFps = 4;
    current->fpsSampled = true;
    pollFor(line, 250);
    ASSERT_EQ(out.writes.size(), 2u);
    EXPECT_EQ(out.writes[1], "\rTuftrun: 0:01 / 1:00 | 4 FPS\033[K");

    pollFor(line, 10'000);
    EXPECT_EQ(out.writes.size(), 12u) << "one line a second";
    for (const std::string& write : out.writes) {
        EXPECT_EQ(write.front(), '\r');
        EXPECT_EQ(write.find('\n'), std::string::npos);
    }
}

TEST_F(ProgressLineTest, CadenceKeepsToWholeSecondsAndNeverCatchesUpInABurst)
{
    ProgressLine line = make();
    line.poll();
    // Polls that come late (a busy event loop) still give a line per second
    // on average: the next one is due a second after the last was due.
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(1100);
        line.poll();
    }
    EXPECT_EQ(out.writes.size(), 11u);
    out.writes.clear();
    // The event loop held up for five seconds: one line, then the next a
    // second later, not five at once.
    clock.advanceMs(5000);
    line.poll();
    line.poll();
    EXPECT_EQ(out.writes.size(), 1u);
    clock.advanceMs(999);
    line.poll();
    EXPECT_EQ(out.writes.size(), 1u);
    clock.advanceMs(1);
    line.poll();
    EXPECT_EQ(out.writes.size(), 2u);
}

TEST_F(ProgressLineTest, NothingBeforeTheRunRenders)
{
    current.reset();
    ProgressLine line = make();
    pollFor(line, 5000);
    line.end(); // no line open: no line end either
    EXPECT_TRUE(out.writes.empty());
}

TEST_F(ProgressLineTest, EndGivesTheLastFiguresAndALineEndThenNothingMore)
{
    ProgressLine line = make();
    line.poll();
    clock.advanceMs(400);
    current->elapsedMs = 60'000;
    current->currentFps = 3;
    current->fpsSampled = true;
    line.end();
    ASSERT_EQ(out.writes.size(), 3u);
    EXPECT_EQ(out.writes[1], "\rTuftrun: 1:00 / 1:00 | 3 FPS\033[K");
    EXPECT_EQ(out.writes[2], "\n");

    pollFor(line, 3000);
    line.end();
    EXPECT_EQ(out.writes.size(), 3u);
}

} // namespace
