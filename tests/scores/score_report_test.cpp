/*
 * Tests reportRunResult outside contest mode with empty ContestReportSteps, covering the score
 * box, the log line each run appends, and the stability and unfinished cases. Also tests
 * appendScoreLog on good and unopenable paths, the layout of scoreLogLine's date, and
 * exitStatusForRun. The fixture gives the machine summary fixed strings, so the box text can be
 * compared whole.
 */
#include "scores/score_report.h"
#include "tests/support/child_process.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

using testsupport::MessageRecorder;

struct ReportFixture : testing::Test {
    RunSettings settings;
    RunStats stats;
    AbortReason abort;
    SystemSummary summary;
    std::string dir = testsupport::makeTempDir("score-report");
    // The log lives in a per-test folder that TearDown removes.
    std::string logPath = dir + "/Tuftrun-Scores.txt";

    void SetUp() override
    {
        settings.setDefaults(2);
        settings.applyCommandLine();
        std::snprintf(summary.renderer, sizeof summary.renderer, "Test GPU");
        std::snprintf(summary.drivers, sizeof summary.drivers, "Driver 1.2");
        std::snprintf(summary.cpu, sizeof summary.cpu, "Test CPU");
        std::snprintf(summary.cpu_speed, sizeof summary.cpu_speed, "3000 MHz");
        std::snprintf(summary.os, sizeof summary.os, "Debian");
        summary.active_gpus = 1;
        summary.msaa_samples = 4;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The final frame count is the score of a time-based run, and the FPS values fill the box's
    // rate lines.
    void finishTimeBased(uint32_t frames)
    {
        stats.final_frames.store(frames);
        stats.final_fps_min.store(180);
        stats.final_fps_max.store(230);
        stats.final_fps_avg.store(205);
        stats.finished.store(true);
    }
    // Empty steps are enough because these runs take no contest path that calls them.
    int report() { return reportRunResult(settings, stats, abort, summary, logPath.c_str(), ContestReportSteps{}); }
    std::string log() { return testsupport::readFile(logPath); }
};

TEST_F(ReportFixture, FinishedTimeBasedRunShowsItsScoreAndLogsIt)
{
    MessageRecorder recorder;
    finishTimeBased(12345);
    EXPECT_EQ(report(), 12345);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Information);
    // Full screen was not requested, so the heading says "Windowed Score". The 60000 ms duration
    // comes from the defaults.
    EXPECT_EQ(recorder.boxes()[0].text,
              "Tuftrun v1.6.0\n\rWindowed Score.\n\r\n\r[ SCORE: 12345 ovMarks ]\n\r- FPS Min: 180\n\r"
              "- FPS Max: 230\n\r- FPS Avg: 205\n\r- Time: 60000 ms\n\r- Res: 1280x1024 / MSAA: 4X\n\r"
              "- Renderer: Test GPU\n\r- Active GPUs: 1\n\r- Drivers: Driver 1.2\n\r- CPU: Test CPU\n\r"
              "- CPU Speed: 3000 MHz\n\r- OS: Debian");
    const std::string line = log();
    // The date changes with each run, so only the line's start and its closing " ]\r\n" are
    // compared.
    EXPECT_EQ(line.rfind("[Score=12345] - [DurationInMs=60000] - [Resolution=1280x1024] - [MSAA=4X] - "
                         "[Mode=Windowed] - Tuftrun 1.6.0 - [Date=", 0),
              0u)
        << line;
    EXPECT_EQ(line.substr(line.size() - 4), " ]\r\n");
}

TEST_F(ReportFixture, FrameBasedRunScoresItsMilliseconds)
{
    MessageRecorder recorder;
    settings.time_based = 0;
    settings.max_frames = 10000;
    settings.fullscreen_requested = 1;
    stats.elapsed_ms.store(61234);
    stats.finished.store(true);
    // A frame-based score is the elapsed 61234 ms, and full screen now shows in both the box and
    // the log.
    EXPECT_EQ(report(), 61234);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_NE(recorder.boxes()[0].text.find("Fullscreen Score.\n\r\n\r[ SCORE: 61234 ms ]\n\r- Frames: 10000\n\r"),
              std::string::npos);
    EXPECT_NE(log().find("[Score=61234] - [Frames=10000] - "), std::string::npos);
    EXPECT_NE(log().find("[Mode=Fullscreen]"), std::string::npos);
}

TEST_F(ReportFixture, NoScoreOptionHidesTheBoxButStillLogs)
{
    MessageRecorder recorder;
    settings.show_score = false;
    finishTimeBased(50);
    EXPECT_EQ(report(), 50);
    EXPECT_TRUE(recorder.boxes().empty());
    EXPECT_NE(log().find("[Score=50]"), std::string::npos);
}

TEST_F(ReportFixture, UnfinishedRunShowsNothingAndLogsItsCurrentValues)
{
    MessageRecorder recorder;
    // Only final values count, so 77 rendered frames still give a score of 0.
    stats.frames.store(77); // rendered, but never reached the end step
    EXPECT_EQ(report(), 0);
    EXPECT_TRUE(recorder.boxes().empty());
    EXPECT_NE(log().find("[Score=0] - [DurationInMs=60000]"), std::string::npos);
    // A run that never finished exits with status 1.
    EXPECT_EQ(exitStatusForRun(settings, stats), 1);
}

TEST_F(ReportFixture, StabilityTestReportsNothing)
{
    // In stability mode, neither contest value produces a box or creates the log file.
    for (int contest : {0, 1}) {
        MessageRecorder recorder;
        settings.run_mode = 2;
        settings.contest_mode = contest;
        settings.fullscreen_requested = 1;
        abort.moved.store(1);
        EXPECT_EQ(report(), 0);
        EXPECT_TRUE(recorder.boxes().empty());
        EXPECT_FALSE(std::filesystem::exists(logPath));
    }
}

TEST_F(ReportFixture, ContestFullScreenAbortBoxesInTheirOrder)
{
    MessageRecorder recorder;
    settings.contest_mode = 1;
    settings.fullscreen_requested = 1;
    abort.moved.store(1);
    abort.invalid_desktop_size.store(1);
    // Invalid size is shown before moved, and the failed run is still logged as full screen.
    EXPECT_EQ(report(), 0);
    ASSERT_EQ(recorder.boxes().size(), 2u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(recorder.boxes()[0].text, "Benchmark aborted!\n\rInvalid desktop size detected.\n\rBye...");
    EXPECT_EQ(recorder.boxes()[1].text, "Benchmark aborted!\n\rDo not move the window during benchmarking.\n\rBye...");
    EXPECT_NE(log().find("[Mode=Fullscreen]"), std::string::npos);
}

TEST_F(ReportFixture, WindowedContestRunShowsNoAbortBoxes)
{
    MessageRecorder recorder;
    settings.contest_mode = 1;
    abort.moved.store(1);
    // This windowed contest run is unfinished, so it raises neither abort boxes nor a score box.
    report();
    EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(ReportFixture, LogAppendsAndSkipsAFileItCannotOpen)
{
    appendScoreLog(logPath.c_str(), 1, true, 1000, 320, 240, 0, 0);
    appendScoreLog(logPath.c_str(), 2, true, 1000, 320, 240, 0, 0);
    const std::string text = log();
    EXPECT_EQ(text.find("[Score=1]"), 0u);
    // The second append starts after the first line's "\r\n".
    EXPECT_NE(text.find("\r\n[Score=2]"), std::string::npos);
    // A path in a missing folder and a null path both leave the existing log unchanged.
    appendScoreLog((dir + "/missing-folder/log.txt").c_str(), 3, true, 1000, 320, 240, 0, 0);
    appendScoreLog(nullptr, 3, true, 1000, 320, 240, 0, 0);
    EXPECT_EQ(log(), text);
}

TEST(ScoreLogLine, DateHasTheAsctimeLayoutInEnglish)
{
    // Setting TZ to UTC makes the fixed timestamp render the same on any machine. The date uses
    // asctime's layout, with a space-padded day and a space before "]".
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t sixthOfJanuary2009 = 1231247502; // Tue Jan  6 13:11:42 2009 UTC
    EXPECT_EQ(scoreLogLine(99, false, 10000, 800, 600, 0, 0, sixthOfJanuary2009),
              "[Score=99] - [Frames=10000] - [Resolution=800x600] - [MSAA=0X] - [Mode=Windowed] - Tuftrun 1.6.0 - "
              "[Date=Tue Jan  6 13:11:42 2009 ]");
}

TEST(ExitStatus, EndedAsAskedOrNot)
{
    RunSettings settings;
    settings.run_mode = 1;
    RunStats finished, unfinished, stabilityRendered;
    finished.finished.store(true);
    stabilityRendered.scene_ready.store(true);
    // Outside stability mode, a finished run exits 0 and an unfinished one exits 1.
    EXPECT_EQ(exitStatusForRun(settings, finished), 0);
    EXPECT_EQ(exitStatusForRun(settings, unfinished), 1);
    settings.run_mode = 2;
    // In stability mode, a scene that came up is enough for exit status 0, even without finished
    // being set.
    EXPECT_EQ(exitStatusForRun(settings, stabilityRendered), 0);
    EXPECT_EQ(exitStatusForRun(settings, unfinished), 1); // the scene never came up
}

} // namespace
