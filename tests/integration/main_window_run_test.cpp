#include "tests/integration/x11_window_state.h"
#include "tests/support/child_process.h"
#include "tests/support/fast_timer_check.h"
#include "tests/support/score_test_server.h"
#include "tests/support/xephyr_server.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using testsupport::ChildResult;

namespace {

using testsupport::fastTimerCheck;
using testsupport::windowsOfProcess;

// Iconifies the program's window over and over (back to normal in between)
// until the program ends: the first tries may come before the render loop
// runs, when minimising does not count yet.
std::function<void(int)> keepIconifying(const std::string& display, int& iconified)
{
    return [display, &iconified](int pid) {
        const auto end = std::chrono::steady_clock::now() + 50s;
        while (!testsupport::processHasEnded(pid) && std::chrono::steady_clock::now() < end) {
            const auto windows = windowsOfProcess(display, pid);
            testsupport::setIconic(display, windows, false);
            std::this_thread::sleep_for(100ms);
            if (testsupport::setIconic(display, windows, true) > 0)
                ++iconified;
            for (int i = 0; i < 8 && !testsupport::processHasEnded(pid); ++i)
                std::this_thread::sleep_for(50ms);
        }
    };
}

// As an unattended run prints it: the box's "\n\r" line breaks become "\n".
ChildResult runXrandr(const std::string& display, std::vector<std::string> arguments)
{
    testsupport::ChildOptions options;
    options.arguments = std::move(arguments);
    options.environment["DISPLAY"] = display;
    options.timeLimit = 10s;
    return testsupport::runChild("/usr/bin/xrandr", options);
}

// The screen's size line as xrandr prints it, e.g. "current 640 x 480".
std::string currentSize(const std::string& display)
{
    const std::string out = runXrandr(display, {}).out;
    const size_t at = out.find("current ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find(',', at) - at);
}

constexpr const char* minimiseMessage = "Benchmark aborted!\nDo not try to minimize the window during benchmarking.\nBye...";

} // namespace

// Windowed, minimising ends a contest Benchmarking run early (exit 1), and no
// abort message follows: only full-screen contest runs get one.
TEST(MainWindowRun, MinimisingAWindowedContestRunEndsItSilently)
{
    testsupport::XvfbServer xvfb(640, 480);
    ASSERT_TRUE(xvfb.running());
    const std::string dir = testsupport::makeTempDir("minimise-windowed");
    int iconified = 0;
    ChildResult run = testsupport::runTuftrun(
        xvfb.display(), {"/nogui", "/unattended", "/width=160", "/height=120", "/contest_mode=1", "/max_time=40000"},
        dir, 60s, keepIconifying(xvfb.display(), iconified));
    ASSERT_FALSE(run.timedOut);
    EXPECT_GT(iconified, 0);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ((run.out + run.err).find("Benchmark aborted!"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.out.find("Score."), std::string::npos) << run.out;
}

TEST(MainWindowRun, MinimisingAFullScreenContestRunEndsItWithItsMessage)
{
    testsupport::XvfbServer xvfb(320, 240);
    ASSERT_TRUE(xvfb.running());
    testsupport::ScoreTestServer server(
        testsupport::ScoreTestServer::clock(1'700'000'000, testsupport::fastTimerRate));
    const std::string dir = testsupport::makeTempDir("minimise-fullscreen");
    int iconified = 0;
    ChildResult run = testsupport::runTuftrun(xvfb.display(),
                                              {"/nogui", "/unattended", "/fullscreen", "/width=320", "/height=240",
                                               "/contest_mode=1", "/max_time=40000", "/score_server=" + server.address()},
                                              dir, fastTimerCheck(), 60s, keepIconifying(xvfb.display(), iconified));
    ASSERT_FALSE(run.timedOut);
    EXPECT_GT(iconified, 0);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find(minimiseMessage), std::string::npos) << said;
    EXPECT_EQ(said.find("Hey cheater"), std::string::npos) << said;
    EXPECT_EQ(said.find("Do not move"), std::string::npos) << said;
}

// A full-screen run below the desktop's size switches the display for the run
// and gives the desktop back afterwards: at its limit, and when a signal ends
// it (the terminal closed under it).
TEST(MainWindowRun, AFullScreenRunAtAnotherSizeGivesTheDesktopBack)
{
    testsupport::XephyrServer xephyr(640, 480);
    if (!xephyr.running())
        GTEST_SKIP() << "Xephyr is not available";
    const std::string display = xephyr.display();
    const struct {
        const char* name;
        const char* limit;
        int signal; // sent once the display has switched; 0: none
        int exitStatus;
    } cases[] = {
        {"limit", "/max_time=2000", 0, 0},
        {"SIGHUP", "/max_time=600000", SIGHUP, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = testsupport::makeTempDir("fullscreen-switch");
        std::atomic<bool> switchedSeen{false};
        auto watchSize = [&](int pid) {
            const auto end = std::chrono::steady_clock::now() + 50s;
            while (!testsupport::processHasEnded(pid) && !switchedSeen.load() && std::chrono::steady_clock::now() < end) {
                if (currentSize(display) == "current 320 x 240")
                    switchedSeen.store(true);
                else
                    std::this_thread::sleep_for(100ms);
            }
            if (c.signal != 0)
                kill(pid, c.signal);
        };
        ChildResult run = testsupport::runTuftrun(
            display, {"/nogui", "/unattended", "/fullscreen", "/width=320", "/height=240", c.limit}, dir, 60s,
            watchSize);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        EXPECT_TRUE(switchedSeen.load());
        EXPECT_EQ(currentSize(display), "current 640 x 480");
    }
}

// A display change during a full-screen contest Benchmarking run ends it as
// cheating; the desktop keeps changing under the run until it has ended.
TEST(MainWindowRun, ADisplayChangeEndsAFullScreenContestRun)
{
    testsupport::XephyrServer xephyr(640, 480);
    if (!xephyr.running())
        GTEST_SKIP() << "Xephyr is not available";
    const std::string display = xephyr.display();
    testsupport::ScoreTestServer server(
        testsupport::ScoreTestServer::clock(1'700'000'000, testsupport::fastTimerRate));
    const std::string dir = testsupport::makeTempDir("display-change");
    int changes = 0;
    auto changeDisplay = [&](int pid) {
        // Not before the window is up: the mode switch of the start is the
        // program's own.
        for (int i = 0; i < 300 && !testsupport::processHasEnded(pid) && windowsOfProcess(display, pid).empty(); ++i)
            std::this_thread::sleep_for(100ms);
        const auto end = std::chrono::steady_clock::now() + 60s;
        for (bool other = true; !testsupport::processHasEnded(pid) && std::chrono::steady_clock::now() < end; other = !other) {
            runXrandr(display, {"--output", "default", "--mode", other ? "640x400" : "320x240"});
            ++changes;
            for (int i = 0; i < 14 && !testsupport::processHasEnded(pid); ++i)
                std::this_thread::sleep_for(50ms);
        }
    };
    ChildResult run = testsupport::runTuftrun(display,
                                              {"/nogui", "/unattended", "/fullscreen", "/width=320", "/height=240",
                                               "/contest_mode=1", "/max_time=60000", "/score_server=" + server.address()},
                                              dir, fastTimerCheck(), 90s, changeDisplay);
    ASSERT_FALSE(run.timedOut);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find("Benchmark aborted!\nHey cheater, don't try to change desktop res during benchmarking.\nBye..."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Score."), std::string::npos) << said;
}
