// The results record of the real program: written however the run ends,
// valid against the schema kept in the repository, and in agreement with the
// score the run reports.
#include "tests/support/child_process.h"
#include "tests/support/results_schema.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include "tests/integration/x11_close_box.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::ChildResult;

constexpr const char* runningTitle = "--::. Orvane Tuftrun .::-- . Running[.][.][.]";

struct ResultsRun : testing::Test {
    std::string dir = testsupport::makeTempDir("tuftrun-results");
    std::string recordPath = dir + "/out.json";
    std::string frameLogPath = dir + "/frames.csv";
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The frame log's rows (after its three header lines), as their
    // frametime and elapsed columns.
    std::vector<std::pair<double, uint64_t>> frameLogRows()
    {
        std::istringstream text(testsupport::readFile(frameLogPath));
        std::vector<std::pair<double, uint64_t>> rows;
        int number = 0;
        for (std::string line; std::getline(text, line); ++number) {
            if (number < 3)
                continue;
            std::vector<std::string> cells;
            std::istringstream cellText(line);
            for (std::string cell; std::getline(cellText, cell, ',');)
                cells.push_back(cell);
            EXPECT_EQ(cells.size(), 14u) << line;
            if (cells.size() == 14)
                rows.emplace_back(std::stod(cells[1]), std::stoull(cells[13]));
        }
        return rows;
    }

    // The record, checked against the schema first.
    json record()
    {
        EXPECT_TRUE(std::filesystem::exists(recordPath)) << "no results record";
        EXPECT_EQ(testsupport::resultsSchemaProblems(recordPath), "");
        return json::parse(testsupport::readFile(recordPath), nullptr, false);
    }
};

// Once the run is presenting its third frame (the engine's grab hook writes
// it to `grab`; by then at least one frame of the run's loop is counted,
// whatever the build presented), `act` ends it: a fixed wait after the window
// shows can pass before a slow, loaded machine has drawn anything. Ended anyway after the
// wait runs out, so that the frame count says what went wrong.
std::function<void(int)> onceAFrameIsDrawn(const std::string& grab, std::function<void(int pid)> act)
{
    return [grab, act](int pid) {
        testsupport::waitForFile(grab, 60s);
        act(pid);
    };
}

// Escape, the close box and SIGTERM each leave a record that says so; the
// record counts the frames the run rendered and its figures are there.
TEST_F(ResultsRun, EveryWayARunEndsLeavesAValidRecord)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    const std::string display = x.display();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(int pid)> end;
        const char* ended;
        const char* mode;
    } cases[] = {
        {"Escape", {"/run_mode=2"},
         [&](int pid) {
             // Sent again every second until the program has gone (20 s
             // at most), looked for every 100 ms.
             for (int i = 0; i < 200 && !testsupport::processHasEnded(pid); ++i) {
                 if (i % 10 == 0)
                     testsupport::sendKeyToProcess(display, pid, "Escape");
                 std::this_thread::sleep_for(100ms);
             }
         },
         "user", "stability"},
        {"close box", {"/max_time=600000"},
         [&](int pid) {
             const std::string window =
                 testsupport::waitForWindowTitled(display, pid, runningTitle, 0, 0, [] { return true; }, 50);
             testsupport::pressCloseBox(display, window);
         },
         "user", "benchmarking"},
        {"SIGTERM", {"/run_mode=2"}, [](int pid) { kill(pid, SIGTERM); }, "signal", "stability"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(recordPath);
        std::filesystem::remove(frameLogPath);
        std::vector<std::string> arguments = {"/nogui", "/unattended", "/width=96", "/height=64",
                                              "/results=" + recordPath, "/frame_log=" + frameLogPath};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::string grab = dir + "/third-frame.png";
        std::filesystem::remove(grab);
        const ChildResult run = testsupport::runTuftrun(display, arguments, dir, {{"OV_TEST_GRAB", "3:" + grab}}, 120s,
                                                        onceAFrameIsDrawn(grab, c.end));
        ASSERT_FALSE(run.timedOut) << run.err;
        const json r = record();
        ASSERT_FALSE(r.is_discarded());
        EXPECT_EQ(r["run"]["ended"], c.ended);
        EXPECT_EQ(r["run"]["mode"], c.mode);
        const uint64_t frames = r["score"]["frames"];
        EXPECT_GE(frames, 1u);
        EXPECT_EQ(r["frame_time_ms"].is_object(), frames > 0);
        EXPECT_GT(r["score"]["wall_ms"].get<double>(), 0.0);
        EXPECT_EQ(frameLogRows().size(), frames) << "one frame log row per frame";
        // No box was shown, so the terminal has the frame-time line.
        EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(Frame time: mean [0-9.]+ ms, p99 [0-9.]+ ms, 1% low [0-9.]+ FPS\n)")))
            << run.out;
    }
}

// A run that reaches its limit: the record's score is the one on stdout and
// in the score log, its frames are the frames behind it.
TEST_F(ResultsRun, RecordAgreesWithTheScoreOfARunThatReachedItsLimit)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    const ChildResult run = testsupport::runTuftrun(
        x.display(),
        {"/nogui", "/unattended", "/width=96", "/height=64", "/max_time=2000", "/results=" + recordPath,
         "/frame_log=" + frameLogPath},
        dir, 90s);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::smatch score;
    ASSERT_TRUE(std::regex_search(run.out, score, std::regex(R"(\[ SCORE: (\d+) ovMarks \])"))) << run.out;
    const json r = record();
    ASSERT_FALSE(r.is_discarded());
    EXPECT_EQ(r["run"]["ended"], "limit");
    EXPECT_EQ(r["score"]["value"], std::stoi(score[1]));
    EXPECT_EQ(r["score"]["unit"], "ovMarks");
    EXPECT_GE(r["score"]["frames"].get<int>(), std::stoi(score[1]));
    EXPECT_GE(r["score"]["duration_ms"].get<int>(), 2000);
    EXPECT_NE(testsupport::readFile(dir + "/Tuftrun-Scores.txt").find("[Score=" + score[1].str() + "]"),
              std::string::npos);
    // The frame log holds the same frames: as many rows, the same mean, and
    // its last row's elapsed time is the record's real time.
    const auto rows = frameLogRows();
    ASSERT_EQ(rows.size(), r["score"]["frames"].get<size_t>());
    double sumMs = 0;
    for (const auto& row : rows)
        sumMs += row.first;
    EXPECT_NEAR(sumMs / double(rows.size()), r["frame_time_ms"]["mean"].get<double>(), 0.01);
    EXPECT_NEAR(double(rows.back().second) / 1e6, r["score"]["wall_ms"].get<double>(), 0.01);
    EXPECT_NEAR(r["fps"]["frames_per_wall_second"].get<double>(),
                double(rows.size()) / (r["score"]["wall_ms"].get<double>() / 1000.0), 0.01);

    // The box's text comes first, the frame-time line after it.
    const size_t line = run.out.find("Frame time: mean ");
    ASSERT_NE(line, std::string::npos) << run.out;
    EXPECT_GT(line, run.out.find("- OS: "));
}

} // namespace

namespace {

// The GPU's own frame times come from the driver's timer queries (llvmpipe
// has them); a driver without them leaves the figures out, never made up.
TEST_F(ResultsRun, GpuFrameTimesOnlyWhereTheDriverMeasuresThem)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    for (const bool extension : {true, false}) {
        SCOPED_TRACE(extension ? "with GL_ARB_timer_query" : "without");
        std::filesystem::remove(recordPath);
        std::map<std::string, std::string> environment;
        if (!extension)
            environment["OV_TEST_FAULTS"] = "timer-query:missing";
        // A run of so many frames, not so many seconds: a loaded machine drew
        // only two in a 2.5 s run, too few for a query to come back.
        const ChildResult run = testsupport::runTuftrun(
            x.display(),
            {"/nogui", "/unattended", "/width=96", "/height=64", "/max_frames=8", "/results=" + recordPath}, dir,
            environment, 90s);
        ASSERT_FALSE(run.timedOut);
        const json r = record();
        ASSERT_FALSE(r.is_discarded());
        ASSERT_GE(r["score"]["frames"].get<int>(), 3) << "too few frames to read a GPU time back";
        EXPECT_EQ(r.contains("gpu_frame_time_ms"), extension) << r.dump(2);
        if (extension && r.contains("gpu_frame_time_ms")) {
            const json& gpu = r["gpu_frame_time_ms"];
            EXPECT_GT(gpu["p50"].get<double>(), 0.0);
            // Never longer than the run itself: a query that spanned more
            // than its frame would show here.
            EXPECT_LE(gpu["max"].get<double>(), r["score"]["wall_ms"].get<double>());
        }
    }
}

} // namespace

namespace {

// The frame log's numbers, column `column` of every row after the header.
std::vector<double> csvColumn(const std::string& text, size_t column)
{
    std::istringstream lines(text);
    std::vector<double> values;
    int number = 0;
    for (std::string line; std::getline(lines, line); ++number) {
        if (number < 3 || line.empty())
            continue;
        std::istringstream cells(line);
        std::string cell;
        for (size_t i = 0; i <= column && std::getline(cells, cell, ','); ++i) {
        }
        values.push_back(std::stod(cell));
    }
    return values;
}

// An independent measure: the frame-time logger people already use hooks
// the same run's buffer swaps. Its frames line up with ours one for one, and
// their total time agrees.
TEST_F(ResultsRun, FrameTimesAgreeWithAnIndependentLogger)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The logger preloads its library ahead of the sanitizer's runtime, which
    // refuses that (and dies when told not to check): the comparison runs in
    // the plain build only.
    GTEST_SKIP() << "the logger's preloaded library cannot run before a sanitizer's runtime";
#endif
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/mangohud")) << "mangohud (Debian package mangohud) is needed";
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    const std::string theirs = dir + "/mangohud";
    std::filesystem::create_directories(theirs);
    testsupport::ChildOptions options;
    // A Stability Test, ended once the logger has written its log: it writes
    // it only when its logging time is up, never at the program's exit, and
    // how many frames fit in that time depends on how loaded the machine is.
    // No check frames: the logger counts a check frame's time into the next
    // frame, which the program's own frame times leave out.
    options.arguments = testsupport::withEveryProcessor({"--dlsym", TUFTRUN_BINARY, "/nogui", "/unattended",
                                                         "/run_mode=2", "/width=96", "/height=64",
                                                         "/frame_log=" + frameLogPath, "/check_interval=0"});
    // As the program's own runs get it (tests/support/child_process.cpp).
    options.environment = {{"DISPLAY", x.display()},
                           {"LIBGL_ALWAYS_SOFTWARE", "1"},
                           {"MANGOHUD_CONFIG", "output_folder=" + theirs +
                                                   ",autostart_log=1,log_duration=5,log_interval=0,no_display"}};
    options.unsetEnvironment = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "OV_TEST_FAULTS", "OV_TEST_GRAB"};
    options.workingDirectory = dir;
    options.timeLimit = 120s;
    options.whileRunning = [&](int pid) {
        const auto theirLogWritten = [&] {
            for (const auto& entry : std::filesystem::directory_iterator(theirs))
                if (entry.path().string().find("_summary.csv") != std::string::npos)
                    return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + 90s;
        while (!theirLogWritten() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        std::this_thread::sleep_for(200ms); // the summary comes last; let it close
        kill(pid, SIGTERM);
    };
    const ChildResult run = testsupport::runChild("/usr/bin/mangohud", options);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::string theirLog;
    for (const auto& entry : std::filesystem::directory_iterator(theirs))
        if (entry.path().extension() == ".csv" && entry.path().string().find("_summary") == std::string::npos)
            theirLog = testsupport::readFile(entry.path());
    ASSERT_FALSE(theirLog.empty()) << "no log from mangohud\n" << run.err;
    const std::vector<double> ours = csvColumn(testsupport::readFile(frameLogPath), 1);
    std::vector<double> their = csvColumn(theirLog, 1);
    ASSERT_GE(their.size(), 4u) << theirLog;
    ASSERT_GE(ours.size(), their.size());
    // Versions differ in the unit (microseconds, later milliseconds): the
    // one that matches ours in size.
    double ourMean = 0, theirMean = 0;
    for (double v : ours)
        ourMean += v / double(ours.size());
    for (double v : their)
        theirMean += v / double(their.size());
    if (theirMean > 100 * ourMean)
        for (double& v : their)
            v /= 1000.0;

    // Its log starts a second into the run: the offset where the frames
    // match best, then the totals over those frames.
    size_t best = 0;
    double bestError = 1e300;
    for (size_t offset = 0; offset + their.size() <= ours.size(); ++offset) {
        double error = 0;
        for (size_t i = 1; i < their.size(); ++i)
            error += std::abs(their[i] - ours[offset + i]);
        if (error < bestError) {
            bestError = error;
            best = offset;
        }
    }
    double theirTotal = 0, ourTotal = 0;
    for (size_t i = 0; i < their.size(); ++i) {
        theirTotal += their[i];
        ourTotal += ours[best + i];
    }
    EXPECT_NEAR(theirTotal / ourTotal, 1.0, 0.03) << "theirs " << theirTotal << " ms, ours " << ourTotal << " ms";
}

} // namespace
