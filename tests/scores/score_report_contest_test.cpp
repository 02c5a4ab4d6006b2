/*
 * Tests reportRunResult for contest-mode runs, using a FinishedContestRun at 320x240 and a score
 * log in a temporary folder. The fixture's ContestReportSteps lambdas count how often the post-run
 * timer check and the score dialog are reached, and the check returns `postRunResult`. Together
 * the tests cover the full-screen abort boxes and their fixed order, windowed contest runs, the
 * decision between the not-valid box and the score dialog, the no-score and stability cases, and
 * frame-based scores. The last test checks that the log line is already on disk whenever a box,
 * the timer check or the dialog waits on the user.
 */
#include "ui/messages.h"
#include "scores/score_report.h"
#include "tests/support/finished_contest_run.h"
#include "tests/support/message_recorder.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Abort texts break their lines with "\n\r", and the tests compare them byte for byte.
constexpr const char* movedText = "Benchmark aborted!\n\rDo not move the window during benchmarking.\n\rBye...";
constexpr const char* minimizedText =
    "Benchmark aborted!\n\rDo not try to minimize the window during benchmarking.\n\rBye...";
constexpr const char* invalidSizeText = "Benchmark aborted!\n\rInvalid desktop size detected.\n\rBye...";
constexpr const char* desktopChangedText =
    "Benchmark aborted!\n\rHey cheater, don't try to change desktop res during benchmarking.\n\rBye...";

// A finished full-screen contest run of 60 s with 12345 frames
// (testsupport::FinishedContestRun) at 320x240, reported with stand-ins for
// the timer check and the score dialog.
class ContestReport : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own folder, so logLines counts only that test's reports.
        dir = testsupport::makeTempDir("contest-report");
        logFile = dir + "/Tuftrun-Scores.txt";
        settings.contest_mode = 1;
        settings.width = 320;
        settings.height = 240;
        // The lambda counts each call and returns the current `postRunResult`, so a case can set
        // it just before report().
        steps.postRunTimerCheck = [this] {
            ++timerChecks;
            return postRunResult;
        };
        steps.openScoreDialog = [this](const RunSettings&, const RunStats&, const SystemSummary&) { ++scoreDialogs; };
    }
    // Every box raised in any test must carry the program's caption.
    void TearDown() override
    {
        for (const auto& box : boxes)
            EXPECT_EQ(box.caption, "Orvane Tuftrun");
    }

    int report() { return reportRunResult(settings, stats, abort, summary, logFile.c_str(), steps); }
    // Each log line ends with "\r\n", so counting those pairs counts lines.
    int logLines() const
    {
        const std::string log = testsupport::readFile(logFile);
        int lines = 0;
        for (size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos; at += 2)
            ++lines;
        return lines;
    }

    testsupport::MessageRecorder messages;
    // This reference to the recorder's vector sees boxes added later and those removed by
    // messages.clear().
    const std::vector<testsupport::MessageRecorder::Box>& boxes = messages.boxes();
    std::string dir, logFile;
    testsupport::FinishedContestRun run;
    RunSettings& settings = run.settings;
    RunStats& stats = run.stats;
    AbortReason abort;
    SystemSummary& summary = run.summary;
    ContestReportSteps steps;
    // With a sane default, a finished run reaches the score dialog unless a test changes this
    // value.
    TimerCheckResult postRunResult = timerCheckSane;
    int timerChecks = 0;
    int scoreDialogs = 0;
};

} // namespace

TEST_F(ContestReport, AMovedWindowGetsItsAbortBoxAndTheLineIsStillLogged)
{
    // An unfinished run scores 0, yet the line below still records the 60000 ms duration.
    stats.finished.store(false);
    stats.final_frames.store(0);
    abort.moved.store(1);
    EXPECT_EQ(report(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(boxes[0].text, movedText);
    // An aborted run skips both the timer check and the score dialog.
    EXPECT_EQ(timerChecks, 0);
    EXPECT_EQ(scoreDialogs, 0);
    EXPECT_EQ(logLines(), 1);
    EXPECT_NE(testsupport::readFile(logFile).find("[Score=0] - [DurationInMs=60000]"), std::string::npos);
}

TEST_F(ContestReport, AbortBoxesComeOneByOneInTheirFixedOrder)
{
    stats.finished.store(false);
    abort.minimized.store(1);
    abort.invalid_desktop_size.store(1);
    // Only two flags are set here. Invalid size still comes before minimized, whatever order they
    // were set in.
    report();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, invalidSizeText);
    EXPECT_EQ(boxes[1].text, minimizedText);

    messages.clear();
    // The earlier flags stay set, so this report shows all four boxes in the fixed order: invalid
    // size, desktop changed, minimized, moved.
    abort.moved.store(1);
    abort.desktop_changed.store(1);
    report();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, invalidSizeText);
    EXPECT_EQ(boxes[1].text, desktopChangedText);
    EXPECT_EQ(boxes[2].text, minimizedText);
    EXPECT_EQ(boxes[3].text, movedText);
}

TEST_F(ContestReport, AWindowedContestRunIsReportedLikeAnyOther)
{
    settings.fullscreen_requested = 0;
    abort.moved.store(1); // moving a window is no offence without full screen
    // The windowed run keeps its full score, shows the ordinary score message and runs no timer
    // check.
    EXPECT_EQ(report(), 12345);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, platform::MessageKind::Information);
    EXPECT_EQ(boxes[0].text, scoreMessage(settings, stats, summary));
    EXPECT_NE(boxes[0].text.find("Windowed Score."), std::string::npos);
    EXPECT_EQ(timerChecks, 0);
    EXPECT_EQ(logLines(), 1);
}

TEST_F(ContestReport, TheCheckAfterTheRunDecidesBetweenNotValidBoxesAndTheScoreDialog)
{
    // This is the score message body. Each not-valid box is its heading followed by this body.
    const std::string body = "[ SCORE: 12345 ovMarks ]\n\r- FPS Min: 180\n\r- FPS Max: 230\n\r- FPS Avg: 205\n\r"
                             "- Time: 60000 ms\n\r- Res: 320x240 / MSAA: 4X\n\r"
                             "- Renderer: llvmpipe (LLVM 15.0.6, 256 bits)\n\r- Active GPUs: 1\n\r"
                             "- Drivers: 4.5 (Compatibility Profile) Mesa 22.3.6\n\r- CPU: AMD EPYC 7B13\n\r"
                             "- CPU Speed: 3000 MHz\n\r- OS: Debian GNU/Linux 12 (bookworm)";
    struct {
        TimerCheckResult before;
        TimerCheckResult after;
        const char* box; // none: no box
        int scoreDialogs;
    } cases[] = {
        {timerCheckSane, timerCheckNoConnection,
         "Tuftrun v1.6.0\n\rCould not check timer sanity.\n\rYou must be connected to internet.\n\r"
         "Score NOT VALID.\n\r\n\r",
         0},
        {timerCheckSane, timerCheckFailed, "Tuftrun v1.6.0\n\rTimer sanity check failed.\n\rScore NOT VALID.\n\r\n\r", 0},
        {timerCheckSane, timerCheckSane, nullptr, 1},
        // A check before the run that failed or found no server: nothing at all.
        {timerCheckFailed, timerCheckSane, nullptr, 0},
        {timerCheckNoConnection, timerCheckSane, nullptr, 0},
        // The check after the run still speaks when it fails.
        {timerCheckFailed, timerCheckFailed, "Tuftrun v1.6.0\n\rTimer sanity check failed.\n\rScore NOT VALID.\n\r\n\r", 0},
    };
    // Each case runs one finished report. The post-run check always runs once, and the dialog
    // opens only when both checks were sane. A failed or unreachable pre-run check silences
    // everything unless the post-run check also fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.before << ", after " << c.after);
        messages.clear();
        // The counters are reset each case, but the log keeps growing by one line per report.
        timerChecks = scoreDialogs = 0;
        stats.pre_run_timer_check.store(c.before);
        postRunResult = c.after;
        EXPECT_EQ(report(), 12345);
        EXPECT_EQ(timerChecks, 1);
        EXPECT_EQ(scoreDialogs, c.scoreDialogs);
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].kind, platform::MessageKind::Information);
            EXPECT_EQ(boxes[0].text, c.box + body);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    // Valid or not, every run left its line.
    EXPECT_EQ(logLines(), int(std::size(cases)));
}

TEST_F(ContestReport, NoScoreMeansNoCheckNoBoxButTheLine)
{
    // With show_score off the score is still returned and logged, but the timer check and the
    // dialog are skipped.
    settings.show_score = false;
    EXPECT_EQ(report(), 12345);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(timerChecks, 0);
    EXPECT_EQ(scoreDialogs, 0);
    EXPECT_EQ(logLines(), 1);
}

TEST_F(ContestReport, AStabilityTestInContestModeReportsNothing)
{
    // The stability mode reports nothing, even when finished and with an abort flag set: score 0,
    // no boxes, no line.
    settings.run_mode = 2;
    abort.moved.store(1);
    EXPECT_EQ(report(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(timerChecks, 0);
    EXPECT_EQ(logLines(), 0);
}

TEST_F(ContestReport, AFrameBasedContestScoreIsTheTime)
{
    // In a frame-based contest run the score is the elapsed 61234 ms, and the frame limit appears
    // in both the box and the log line.
    settings.time_based = 0;
    settings.max_frames = 10000;
    stats.elapsed_ms.store(61234);
    postRunResult = timerCheckFailed;
    EXPECT_EQ(report(), 61234);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Tuftrun v1.6.0\n\rTimer sanity check failed.\n\rScore NOT VALID.\n\r\n\r"
                                  "[ SCORE: 61234 ms ]\n\r- Frames: 10000\n\r",
                                  0),
              0u);
    EXPECT_NE(testsupport::readFile(logFile).find("[Score=61234] - [Frames=10000]"), std::string::npos);
}

// Nothing that waits on the user comes before the score log line: a box left
// open, or a session ended meanwhile, must not cost the record. Every box, the
// timer check after the run and the score dialog find the line written.
TEST_F(ContestReport, TheLogLineIsWrittenBeforeAnythingWaitsOnTheUser)
{
    // Each step that waits on the user pushes its kind together with the log's line count at that
    // moment.
    std::vector<std::string> waits; // what waited, with the log's lines at that moment
    class LogWatcher final : public platform::MessagePresenter {
    public:
        LogWatcher(std::vector<std::string>& waits, std::function<int()> lines) : waits_(waits), lines_(lines) {}
        void present(platform::MessageKind, const std::string&, const std::string&) override
        {
            waits_.push_back("box:" + std::to_string(lines_()));
        }

    private:
        std::vector<std::string>& waits_;
        std::function<int()> lines_;
    };
    // Boxes go to this presenter for the rest of the test, so every box records the line count at
    // the moment it was presented.
    setMessagePresenter(std::make_unique<LogWatcher>(waits, [this] { return logLines(); }));
    steps.postRunTimerCheck = [&] {
        waits.push_back("check:" + std::to_string(logLines()));
        return postRunResult;
    };
    steps.openScoreDialog = [&](const RunSettings&, const RunStats&, const SystemSummary&) {
        waits.push_back("dialog:" + std::to_string(logLines()));
    };

    // The cases cover a score box outside contest, an abort box, a check then a not-valid box, and
    // a check then the dialog. In each one, every wait must already see one line.
    const struct {
        const char* name;
        int contest;
        bool finished;
        bool moved;
        TimerCheckResult afterRun;
        std::vector<std::string> expected;
    } cases[] = {
        {"score_box", 0, true, false, timerCheckSane, {"box:1"}},
        {"abort_box", 1, false, true, timerCheckSane, {"box:1"}},
        {"check_then_not_valid_box", 1, true, false, timerCheckNoConnection, {"check:1", "box:1"}},
        {"check_then_score_dialog", 1, true, false, timerCheckSane, {"check:1", "dialog:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is removed first, so a count of 1 means this case's own line.
        std::filesystem::remove(logFile);
        waits.clear();
        settings.contest_mode = c.contest;
        stats.finished.store(c.finished);
        abort.moved.store(c.moved ? 1 : 0);
        postRunResult = c.afterRun;
        // The pre-run check is sane, so a finished contest case goes on to the post-run check.
        stats.pre_run_timer_check.store(timerCheckSane);
        report();
        EXPECT_EQ(waits, c.expected);
        EXPECT_EQ(logLines(), 1);
    }
}
