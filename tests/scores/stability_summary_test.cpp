// What a Stability Test run prints when it ends.
#include "scores/stability_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// durationText shows minutes and seconds under an hour and hours, minutes and seconds from an hour
// on, dropping leftover milliseconds (999 ms is still 0:00). Hours never wrap at 24: 90,061,000 ms
// is 90,061 s, which is 25 h 1 min 1 s, so "25:01:01". The largest case is 4,294,967 s, which is
// 1193 h with 167 s left over, so "1193:02:47".
TEST(StabilitySummary, DurationText)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0:00"},          {999, "0:00"},          {59'999, "0:59"},      {60'000, "1:00"},
        {3'599'999, "59:59"}, {3'600'000, "1:00:00"}, {90'061'000, "25:01:01"},
        {4'294'967'295u, "1193:02:47"}, // the longest run a 32-bit millisecond count holds
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(durationText(ms), text) << ms;
}

// The average is worked out from frames and elapsed time rather than taken from fps_avg: 20 frames
// over 8,000 ms is 20 / 8 s = 2.5.
TEST(StabilitySummary, FiguresComeFromTheRunAndTheSensor)
{
    RunStats stats;
    stats.elapsed_ms = 8'000;
    stats.frames = 20;
    stats.fps_avg = 2; // the integer mean of samples is not the run's average
    StabilitySummary summary = stabilitySummaryOf(stats, 71.5f);
    EXPECT_EQ(summary.durationMs, 8'000u);
    EXPECT_EQ(summary.frames, 20u);
    EXPECT_DOUBLE_EQ(summary.averageFps, 2.5);
    ASSERT_TRUE(summary.highestTemperature);
    EXPECT_FLOAT_EQ(*summary.highestTemperature, 71.5f);
    EXPECT_FALSE(summary.lows) << "lows are never made up from these figures";

    RunStats noTime; // a run stopped before any time was counted
    noTime.frames = 1;
    // With elapsed_ms left at zero, the average comes out as 0 instead of coming from a division
    // by zero. A sensor reading of 0.0f leaves highestTemperature empty.
    summary = stabilitySummaryOf(noTime, 0.0f);
    EXPECT_EQ(summary.averageFps, 0.0);
    EXPECT_FALSE(summary.highestTemperature) << "no sensor, no temperature line";
}

// The five fixed lines always come first. The lows and the temperature add lines only when they
// are set. Every FPS figure is printed to one decimal, so 3.3155 shows as 3.3, and 3,723,456 ms
// shows as 1:02:03 with the raw count after it.
TEST(StabilitySummary, TextHasALineForEachFigureItHas)
{
    StabilitySummary summary;
    summary.durationMs = 3'723'456;
    summary.frames = 12'345;
    summary.averageFps = 3.3155;
    EXPECT_EQ(stabilitySummaryText(summary), "Tuftrun v1.6.0\nStability Test ended.\n"
                                             "- Duration: 1:02:03 (3723456 ms)\n- Frames: 12345\n- FPS Avg: 3.3\n");

    summary.lows = StabilitySummary::Lows{2.04, 1.96};
    // The exact tie 78.25 is shown as 78.2, so a half is not always rounded up.
    summary.highestTemperature = 78.25f;
    EXPECT_EQ(stabilitySummaryText(summary),
              "Tuftrun v1.6.0\nStability Test ended.\n- Duration: 1:02:03 (3723456 ms)\n- Frames: 12345\n"
              "- FPS Avg: 3.3\n- FPS 1% Low: 2.0\n- FPS 0.1% Low: 2.0\n- GPU Temperature Max: 78.2 \u00b0C\n");

    // Absurd figures are printed in full or cut, never past a buffer.
    summary.lows = StabilitySummary::Lows{1e300, -1e300};
    // The figure is printed in fixed notation, not exponent form. The search needs only its
    // leading digits, because the full expansion of -1e300 runs to about 300 digits and may be
    // cut.
    EXPECT_NE(stabilitySummaryText(summary).find("- FPS 0.1% Low: -1000000000000000052504760255204420248704468581108"),
              std::string::npos);
}

// Runs reportStabilitySummary into an anonymous temporary file and reads back everything it wrote,
// so an empty string means nothing was printed. The unique_ptr closes the file with fclose when it
// leaves scope.
std::string printed(const RunSettings& settings, const RunStats& stats)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    StabilitySummary summary;
    summary.durationMs = 2'000;
    summary.frames = 4;
    summary.averageFps = 2.0;
    reportStabilitySummary(settings, stats, summary, file.get());
    // Writing leaves the file position at the end; without the rewind, fread would return nothing.
    std::rewind(file.get());
    std::string text;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, got);
    return text;
}

// The summary is printed only when the run mode is 2, the scene came up and /noscore is absent.
// The order of the switches on the command line makes no difference.
TEST(StabilitySummary, PrintedAfterAStabilityTestThatRenderedUnlessNoScore)
{
    struct Case {
        const char* commandLine;
        bool sceneReady;
        bool printed;
    };
    const Case cases[] = {
        {"/nogui /run_mode=2", true, true},
        {"/run_mode=2 /unattended /nogui", true, true},
        {"/nogui /run_mode=2 /noscore", true, false}, // no result, as for a score
        {"/nogui /run_mode=2", false, false},         // the scene never came up: told already
        {"/nogui /run_mode=1", true, false},          // a Benchmarking run reports its score instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        RunSettings settings;
        settings.setDefaults(2);
        settings.parseCommandLine(c.commandLine);
        settings.applyCommandLine();
        RunStats stats;
        stats.scene_ready = c.sceneReady;
        const std::string text = printed(settings, stats);
        EXPECT_EQ(text.empty(), !c.printed) << text;
        if (c.printed) {
            // rfind with position 0 can match only at the start, so this checks that the text
            // begins with the header. The summary's 2,000 ms shows as 0:02.
            EXPECT_EQ(text.rfind("Tuftrun v1.6.0\nStability Test ended.\n- Duration: 0:02 (2000 ms)\n", 0), 0u);
        }
    }
}

} // namespace
