#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

#include "tests/integration/x11_close_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* dialogTitle = "Tuftrun Startup Options";

std::string xdotool(const std::string& display, std::vector<std::string> arguments)
{
    testsupport::ChildOptions options;
    options.arguments = std::move(arguments);
    options.environment["DISPLAY"] = display;
    options.timeLimit = 10s;
    return testsupport::runChild("/usr/bin/xdotool", options).out;
}

// The first visible window titled exactly `title`, waiting for it at most
// `wait`; empty when none showed.
std::string waitForWindow(const std::string& display, const std::string& title, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string found = xdotool(display, {"search", "--onlyvisible", "--name", "^" + title + "$"});
        if (!found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(200ms);
    }
    return {};
}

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
    std::string dialog, mainWindow, geometry;
    auto result = testsupport::runTuftrun(xvfb.display(), {"/unattended"}, dir, 90s, [&](int) {
        dialog = waitForWindow(xvfb.display(), dialogTitle, 30s);
        if (dialog.empty())
            return;
        xdotool(xvfb.display(), {"key", "--window", dialog, "Return"});
        mainWindow = waitForWindow(xvfb.display(), "Tuftrun.*", 30s);
        if (mainWindow.empty())
            return;
        geometry = xdotool(xvfb.display(), {"getwindowgeometry", mainWindow});
        // A few frames, then the user ends the run.
        std::this_thread::sleep_for(2s);
        xdotool(xvfb.display(), {"key", "--window", mainWindow, "Escape"});
    });
    ASSERT_FALSE(dialog.empty());
    ASSERT_FALSE(mainWindow.empty()) << result.err;
    EXPECT_NE(geometry.find("Geometry: 1280x1024"), std::string::npos) << geometry;
    EXPECT_FALSE(result.timedOut);
    EXPECT_NE(result.exitStatus, -1);
    // The score log tells what kind of run the dialog chose.
    const std::string log = testsupport::readFile(dir + "/Tuftrun-Scores.txt");
    EXPECT_NE(log.find("[DurationInMs=60000] - [Resolution=1280x1024] - [MSAA=0X] - [Mode=Fullscreen]"),
              std::string::npos)
        << log;
}

} // namespace
