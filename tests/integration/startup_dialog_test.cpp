#include "engine/ov_test_hooks.h"
#include "tests/support/browser_stand_in.h"
#include "tests/support/child_process.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include "tests/integration/x11_close_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* dialogTitle = "Tuftrun Startup Options";

using testsupport::waitForWindow;
using testsupport::xdotool;

TEST(StartupDialogIntegration, DialogShowsAndEndsWithoutARunOnCloseOrQuit)
{
    for (const std::string how : {"close box", "escape"}) {
        SCOPED_TRACE(how);
        testsupport::XvfbServer xvfb(1024, 768);
        ASSERT_TRUE(xvfb.running());
        const std::string dir = testsupport::makeTempDir("tuftrun-dialog");
        std::string window;
        auto result = testsupport::runTuftrun(xvfb.display(), {"/unattended"}, dir, 60s, [&](int) {
            window = waitForWindow(xvfb.display(), dialogTitle, 30s);
            if (window.empty())
                return;
            if (how == "close box")
                EXPECT_TRUE(testsupport::pressCloseBox(xvfb.display(), window));
            else
                xdotool(xvfb.display(), {"key", "--window", window, "Escape"});
        });
        EXPECT_FALSE(window.empty()) << "no window titled \"" << dialogTitle << "\"";
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/Tuftrun-Scores.txt")) << "no run may start";
    }
}

TEST(StartupDialogIntegration, GoStartsTheDefaultFullScreenBenchmark)
{
    testsupport::XvfbServer xvfb(1280, 1024);
    ASSERT_TRUE(xvfb.running());
    const std::string dir = testsupport::makeTempDir("tuftrun-dialog-go");
    if (!Orvane_nsp::ovTestHooks::available)
        GTEST_SKIP() << "built without the engine's test hooks, which tell when a frame was drawn";
    const std::string firstFrame = dir + "/frame1.png";
    std::string dialog, mainWindow, geometry;
    bool drew = false;
    auto result = testsupport::runTuftrun(xvfb.display(), {"/unattended"}, dir, {{"OV_TEST_GRAB", "1:" + firstFrame}},
                                          90s, [&](int) {
        dialog = waitForWindow(xvfb.display(), dialogTitle, 30s);
        if (dialog.empty())
            return;
        // A dialog that has just been mapped may not take keys yet (seen on a
        // loaded machine): press Return again until the main window shows.
        // The full-screen window's title is exactly "Tuftrun", so the dialog
        // ("Tuftrun Startup Options") is never taken for it.
        for (int attempt = 0; attempt < 6 && mainWindow.empty(); ++attempt) {
            xdotool(xvfb.display(), {"key", "--window", dialog, "Return"});
            mainWindow = waitForWindow(xvfb.display(), "Tuftrun", 5s);
        }
        if (mainWindow.empty())
            return;
        geometry = xdotool(xvfb.display(), {"getwindowgeometry", mainWindow});
        // A frame drawn, then the user ends the run.
        drew = testsupport::waitForFile(firstFrame, 60s);
        xdotool(xvfb.display(), {"key", "--window", mainWindow, "Escape"});
    });
    ASSERT_FALSE(dialog.empty());
    ASSERT_FALSE(mainWindow.empty()) << result.err;
    EXPECT_NE(geometry.find("Geometry: 1280x1024"), std::string::npos) << geometry;
    EXPECT_TRUE(drew) << "no frame drawn\n" << result.err;
    EXPECT_FALSE(result.timedOut);
    // Escape before the limit: a Benchmarking run ended early.
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("Tuftrun: the run was ended before its limit (Escape).\n"), std::string::npos)
        << result.err;
    // The score log tells what kind of run the dialog chose.
    const std::string log = testsupport::readFile(dir + "/Tuftrun-Scores.txt");
    EXPECT_NE(log.find("[DurationInMs=60000] - [Resolution=1280x1024] - [MSAA=0X] - [Mode=Fullscreen]"),
              std::string::npos)
        << log;
}

// The dialog's "Go!" in the real program makes the windowed desktop check:
// the default 1280x1024 window does not fit a 1024x768 desktop, so unticking
// Fullscreen and pressing Return is refused and the dialog stays for another
// choice.
TEST(StartupDialogIntegration, WindowedRunLargerThanTheDesktopIsRefusedAndTheDialogStays)
{
    testsupport::XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.running());
    const std::string dir = testsupport::makeTempDir("tuftrun-dialog-refused");
    std::string dialog, geometry, refusal;
    bool stillOpen = false;
    // Not unattended: the refusal shows its box, which tells the test that
    // Return was handled (the same text goes to stderr).
    auto result = testsupport::runTuftrun(xvfb.display(), {}, dir, 60s, [&](int) {
        dialog = waitForWindow(xvfb.display(), dialogTitle, 30s);
        if (dialog.empty())
            return;
        // The Fullscreen box is at 14,161 (10 units high) in the 281x359 unit
        // template; its indicator sits at its left end.
        geometry = xdotool(xvfb.display(), {"getwindowgeometry", dialog});
        int width = 0, height = 0;
        const size_t at = geometry.find("Geometry: ");
        if (at == std::string::npos || std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height) != 2)
            return;
        const int x = 14 * width / 281 + 7;
        const int y = 166 * height / 359;
        xdotool(xvfb.display(), {"mousemove", "--window", dialog, std::to_string(x), std::to_string(y), "click", "1"});
        // A dialog just mapped may not take keys yet: the key goes once the
        // dialog has the focus, and again until the refusal shows.
        for (int attempt = 0; attempt < 6 && refusal.empty(); ++attempt) {
            xdotool(xvfb.display(), {"windowfocus", "--sync", dialog});
            xdotool(xvfb.display(), {"key", "--window", dialog, "Return"});
            refusal = waitForWindow(xvfb.display(), "Orvane Tuftrun", 5s);
        }
        if (refusal.empty())
            return;
        testsupport::pressCloseBox(xvfb.display(), refusal);
        // The box closed, the dialog stays for another choice.
        for (int i = 0; i < 50 && !waitForWindow(xvfb.display(), "Orvane Tuftrun", 0ms).empty(); ++i)
            std::this_thread::sleep_for(100ms);
        stillOpen = !waitForWindow(xvfb.display(), dialogTitle, 0ms).empty();
        testsupport::pressCloseBox(xvfb.display(), dialog);
    });
    ASSERT_FALSE(dialog.empty()) << result.err;
    ASSERT_FALSE(refusal.empty()) << "no refusal box\n" << result.err;
    EXPECT_TRUE(stillOpen) << "the refusal keeps the dialog open";
    EXPECT_NE(result.err.find("Could not start the benchmark in windowed mode:"), std::string::npos)
        << geometry << result.err;
    EXPECT_NE(result.err.find("the size of you desktop (1024x768) is smaller than the benchmark required window "
                              "size (1280x1024)."),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << "closed without a run";
    EXPECT_FALSE(std::filesystem::exists(dir + "/Tuftrun-Scores.txt")) << "no run may start";
}

// "Scores" in the real program opens the score list on the score server the
// command line names, through the desktop's opener.
TEST(StartupDialogIntegration, ScoresOpensTheListOnTheConfiguredScoreServer)
{
    testsupport::XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.running());
    const std::string dir = testsupport::makeTempDir("tuftrun-dialog-scores");
    const std::string opened = dir + "/opened-addresses.txt";
    const char* path = std::getenv("PATH");
    const std::map<std::string, std::string> environment{
        {"PATH", testsupport::makeBrowserStandIn(dir, opened) + ":" + (path ? path : "/usr/bin:/bin")}};
    std::string dialog;
    auto result = testsupport::runTuftrun(
        xvfb.display(), {"/unattended", "/score_server=127.0.0.1:8123"}, dir, environment, 60s, [&](int) {
            dialog = waitForWindow(xvfb.display(), dialogTitle, 30s);
            if (dialog.empty())
                return;
            // "Visit Scores Page" is at 204,304, 70x12, in the 281x359 unit template.
            const std::string geometry = xdotool(xvfb.display(), {"getwindowgeometry", dialog});
            int width = 0, height = 0;
            const size_t at = geometry.find("Geometry: ");
            if (at != std::string::npos &&
                std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height) == 2) {
                // A dialog that has just been mapped may not take the first click.
                for (int attempt = 0; attempt < 5 && !std::filesystem::exists(opened); ++attempt) {
                    xdotool(xvfb.display(), {"mousemove", "--window", dialog, std::to_string(239 * width / 281),
                                             std::to_string(310 * height / 359), "click", "1"});
                    for (int wait = 0; wait < 20 && !std::filesystem::exists(opened); ++wait)
                        std::this_thread::sleep_for(100ms);
                }
            }
            testsupport::pressCloseBox(xvfb.display(), dialog);
        });
    ASSERT_FALSE(dialog.empty()) << result.err;
    EXPECT_EQ(testsupport::readFile(opened), "http://127.0.0.1:8123/benchmarks/tuftrun_scores.php\n");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

} // namespace

namespace {

// "Go!" with the dialog's full screen at 1280x1024 on a display that cannot
// switch to it (Xvfb has one mode, 1024x768 here): the run starts all the
// same, covering the output with its frame drawn at 1280x1024 and scaled,
// and Escape ends it like any Benchmarking run stopped early.
TEST(StartupDialogIntegration, AFullScreenSizeTheDisplayLacksRunsScaledToTheOutput)
{
    testsupport::XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.running());
    const std::string dir = testsupport::makeTempDir("tuftrun-dialog-fullscreen");
    const std::string trace = dir + "/orvane_trace.log";
    std::string dialog;
    bool framePresented = false;
    auto result = testsupport::runTuftrun(xvfb.display(), {"/unattended"}, dir, 120s, [&](int pid) {
        dialog = waitForWindow(xvfb.display(), dialogTitle, 30s);
        if (dialog.empty())
            return;
        // A dialog just mapped may not take keys yet: Return again until the
        // full-screen window (titled exactly "Tuftrun") shows.
        std::string mainWindow;
        for (int attempt = 0; attempt < 6 && mainWindow.empty(); ++attempt) {
            xdotool(xvfb.display(), {"windowfocus", "--sync", dialog});
            xdotool(xvfb.display(), {"key", "--window", dialog, "Return"});
            mainWindow = waitForWindow(xvfb.display(), "Tuftrun", 5s);
        }
        const auto deadline = std::chrono::steady_clock::now() + 90s;
        while (std::chrono::steady_clock::now() < deadline && !framePresented) {
            framePresented = testsupport::readFile(trace).find("first frame presented") != std::string::npos;
            std::this_thread::sleep_for(100ms);
        }
        testsupport::sendKeyToProcess(xvfb.display(), pid, "Escape");
    });
    ASSERT_FALSE(dialog.empty()) << result.err;
    ASSERT_TRUE(framePresented) << result.err;
    EXPECT_FALSE(result.timedOut);
    // Ended before its limit: status 1, said on stderr.
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("the run was ended before its limit (Escape)"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("cannot be switched"), std::string::npos) << result.err;
    EXPECT_NE(testsupport::readFile(trace).find("1280x1024 framebuffer object, scaled to the output"),
              std::string::npos);
    EXPECT_NE(testsupport::readFile(dir + "/Tuftrun-Scores.txt").find("[Resolution=1280x1024]"), std::string::npos);
}

} // namespace
