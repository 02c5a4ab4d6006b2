// Check frames and GPU resets in the real program: clean runs find no error,
// a corrupted check frame is an error everywhere the run reports one, and a
// reset ends the run with its message, its logs and exit status 4.
#include "tests/support/child_process.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/results_schema.h"
#include "tests/support/xvfb_server.h"

#include "engine/ov_test_hooks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::ChildResult;

// Polls `path` until it holds `text`; false when the limit runs out first.
bool waitForText(const std::string& path, const std::string& text, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path) && testsupport::readFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

struct CheckRun : testing::Test {
    testsupport::XvfbServer x{640, 480};
    std::string dir = testsupport::makeTempDir("tuftrun-checks");
    std::string recordPath = dir + "/out.json";
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A Stability Test with a check frame every second, ended by SIGTERM
    // once `checks` check frames have been compared (the trace log says so).
    // The engine's check-rate hook brings the checks four times as often,
    // so that a few of them take a second of the run, not several; the
    // record still says "/check_interval=1". A build without the hooks
    // checks at the pace asked for.
    ChildResult stabilityRun(std::vector<std::string> extra, std::map<std::string, std::string> environment,
                             int checks)
    {
        environment["OV_TEST_CHECK_RATE"] = "4";
        std::vector<std::string> arguments = {"/nogui", "/unattended", "/run_mode=2", "/width=64", "/height=48",
                                              "/check_interval=1", "/results=" + recordPath};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const std::string trace = dir + "/orvane_trace.log";
        const std::string wanted = "check frame " + std::to_string(checks) + " at";
        return testsupport::runTuftrun(x.display(), arguments, dir, environment, 180s, [=](int pid) {
            EXPECT_TRUE(waitForText(trace, wanted, 150s)) << "no " << wanted;
            kill(pid, SIGTERM);
        });
    }

    json record()
    {
        EXPECT_EQ(testsupport::resultsSchemaProblems(recordPath), "");
        return json::parse(testsupport::readFile(recordPath), nullptr, false);
    }
};

// The scene drawn at the check moment is the same picture every time, while
// the torus spins on screen: a handful of checks, no error, exit status 0.
// Multisampling (resolved into the check target) and the post-processing
// pass (a target of its own) change nothing in that.
TEST_F(CheckRun, CleanRunsFindNoError)
{
    ASSERT_TRUE(x.running());
    const std::vector<std::string> variants[] = {{}, {"/msaa=4", "/add_post_processing"}};
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.empty() ? "plain" : "msaa and post-processing");
        const ChildResult run = stabilityRun(variant, {}, 3);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err.find("rendering error"), std::string::npos) << run.err;
        const json r = record();
        ASSERT_TRUE(r.contains("check_frames")) << r.dump();
        const json& c = r["check_frames"];
        EXPECT_EQ(c["interval_s"], 1);
        EXPECT_GE(c["checks"].get<int>(), 3);
        EXPECT_EQ(c["errors"], 0);
        EXPECT_TRUE(c["first_error_s"].is_null());
        EXPECT_TRUE(c["error_pixels"].empty());
        std::filesystem::remove(dir + "/orvane_trace.log");
    }
}

// One wrong pixel in every check frame after the first: each is an error on
// stderr as it is found, in the record and in the pictures, and the run exits 3.
TEST_F(CheckRun, CorruptedCheckFramesAreErrors)
{
    if (!Orvane_nsp::ovTestHooks::available)
        GTEST_SKIP() << "built without the engine's test hooks";
    ASSERT_TRUE(x.running());
    const ChildResult run = stabilityRun({"/save_errors"}, {{"OV_TEST_FAULTS", "check:corrupt"}}, 3);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    const json r = record();
    const json& c = r["check_frames"];
    const int checks = c["checks"], errors = c["errors"];
    EXPECT_GE(checks, 3);
    EXPECT_EQ(errors, checks - 1);
    ASSERT_EQ(c["error_pixels"].size(), size_t(errors));
    for (const json& error : c["error_pixels"])
        EXPECT_EQ(error["pixels"], 1);
    EXPECT_EQ(c["first_error_s"], c["error_pixels"][0]["t_s"]);

    // stderr: one line per error, in order, then the run's summary.
    const std::regex line(R"(Tuftrun: rendering error ([0-9]+): the check frame at [0-9.]+ s differs from the first in 1 pixel\.)");
    int lines = 0;
    for (std::sregex_iterator it(run.err.begin(), run.err.end(), line), end; it != end; ++it)
        EXPECT_EQ(std::stoi((*it)[1]), ++lines);
    EXPECT_EQ(lines, errors) << run.err;
    EXPECT_NE(run.err.find("Tuftrun: " + std::to_string(errors) + " of " + std::to_string(checks) +
                           " check frames differed from the first"),
              std::string::npos)
        << run.err;

    // The pictures show where: the error picture differs from the reference
    // in one pixel, the bottom-left one.
    const QImage reference(QString::fromStdString(dir + "/tuftrun_check_reference.png"));
    const QImage first(QString::fromStdString(dir + "/tuftrun_check_error_000001.png"));
    ASSERT_FALSE(reference.isNull());
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(reference.size(), QSize(64, 48));
    ASSERT_EQ(first.size(), reference.size());
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            differing += reference.pixel(x, y) != first.pixel(x, y);
    EXPECT_EQ(differing, 1);
    EXPECT_NE(reference.pixel(0, 47), first.pixel(0, 47));
    // The check frame holds the scene, not an empty target: the torus in the
    // middle differs from the background at the corner.
    EXPECT_NE(reference.pixel(32, 24), reference.pixel(2, 2));
}

// A Benchmarking run draws no check frame, whatever the option says: its
// score is untouched, and the command line hears why.
TEST_F(CheckRun, BenchmarkingRunsDrawNone)
{
    ASSERT_TRUE(x.running());
    const ChildResult run =
        testsupport::runTuftrun(x.display(), {"/nogui", "/unattended", "/width=64", "/height=48", "/max_frames=4",
                                              "/check_interval=1", "/results=" + recordPath},
                                dir, {{"OV_TEST_FAULTS", "check:corrupt"}}, 120s);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("\"/check_interval=1\" is not used: check frames are drawn in Stability Test runs only"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(record().contains("check_frames"));
    EXPECT_EQ(testsupport::readFile(dir + "/orvane_trace.log").find("check frame"), std::string::npos);
}

// The driver reports a reset at frame 3: no more frames, the message, the
// record's "gpu_reset", complete logs and exit status 4, in either mode.
TEST_F(CheckRun, GpuResetEndsTheRunWithItsLogs)
{
    if (!Orvane_nsp::ovTestHooks::available)
        GTEST_SKIP() << "built without the engine's test hooks";
    ASSERT_TRUE(x.running());
    testsupport::FakeSysfs card{dir + "/sysfs"};
    card.card(0, "0x1002", "0x73bf", true);
    card.temperature(0, 0, "61000\n");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool scoreLine;
    } cases[] = {
        {"Stability Test", {"/run_mode=2", "/log_temperature"}, false},
        {"Benchmarking", {"/max_time=600000"}, true}, // the score log and the temperature log
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"gpu-temperature.xml", "Tuftrun-Scores.txt", "out.json"})
            std::filesystem::remove(dir + "/" + file);
        std::vector<std::string> arguments = {"/nogui", "/unattended", "/width=64", "/height=48",
                                              "/results=" + recordPath};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ChildResult run = testsupport::runTuftrun(
            x.display(), arguments, dir, {{"OV_TEST_FAULTS", "reset:3"}, {"TUFTRUN_SYSFS_ROOT", card.root()}}, 120s);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitStatus, 4) << run.err;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(The GPU was reset by its driver after [0-9]+ s\.)")))
            << run.err;
        const json r = record();
        EXPECT_EQ(r["run"]["ended"], "gpu_reset");
        EXPECT_EQ(r["score"]["frames"], 3);
        // A Benchmarking run logs its start temperature before the first
        // frame; a Stability Test only after its first second, which three
        // quick frames may not reach. A log there is, is complete.
        const std::string logPath = dir + "/gpu-temperature.xml";
        ASSERT_TRUE(std::filesystem::exists(logPath) || !c.scoreLine);
        if (std::filesystem::exists(logPath)) {
            const std::string temperatures = testsupport::readFile(logPath);
            EXPECT_NE(temperatures.find("<temperature celcius=\"61.00\""), std::string::npos) << temperatures;
            EXPECT_NE(temperatures.find("</gpuTemperature>"), std::string::npos) << temperatures;
        }
        EXPECT_EQ(std::filesystem::exists(dir + "/Tuftrun-Scores.txt"), c.scoreLine);
    }
}

} // namespace
