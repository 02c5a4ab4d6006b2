#include "tests/support/child_process.h"
#include "tests/support/fast_timer_check.h"
#include "tests/support/score_test_server.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using testsupport::ChildResult;
using testsupport::ScoreTestServer;

namespace {

std::vector<std::string> contestArguments(const std::string& server)
{
    return {"/nogui", "/unattended", "/fullscreen", "/width=320", "/height=240", "/contest_mode=1",
            "/max_time=1500", "/score_server=" + server};
}

// A contest run whose timer checks run on the fast clock (see
// fastTimerRate); the server's clock has to keep the same pace.
ChildResult runContest(const std::string& display, const std::string& server, const std::string& dir)
{
    return testsupport::runTuftrun(display, contestArguments(server), dir, testsupport::fastTimerCheck(), 60s);
}

// Every contest run, valid or not, leaves its full-screen log line.
void expectOneFullscreenLogLine(const std::string& dir)
{
    const std::string log = testsupport::readFile(dir + "/Tuftrun-Scores.txt");
    EXPECT_NE(log.find("[DurationInMs=1500] - [Resolution=320x240] - [MSAA=0X] - [Mode=Fullscreen]"),
              std::string::npos)
        << log;
}

} // namespace

TEST(ContestRun, AnHonestServerMakesTheScoreValid)
{
    testsupport::XvfbServer xvfb(320, 240);
    ASSERT_TRUE(xvfb.running());
    ScoreTestServer server(ScoreTestServer::clock(1'700'000'000, testsupport::fastTimerRate));
    const std::string dir = testsupport::makeTempDir("contest-sane");
    ChildResult run = runContest(xvfb.display(), server.address(), dir);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // One check before the run and one after it, two requests each.
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(run.out.find("NOT VALID"), std::string::npos) << run.out;
    // A valid contest score goes on to the score dialog; unattended, its lines
    // go to the terminal instead.
    EXPECT_NE(run.out.find("[ SCORE: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Score VALID - Timer Sanity Check OK\nResolution: 320x240 (FS) - MSAA: 0X\n"),
              std::string::npos)
        << run.out;
    // No window waited for a person, and no validation id was fetched.
    EXPECT_TRUE(server.validationQueries().empty());
    expectOneFullscreenLogLine(dir);
}

TEST(ContestRun, AServerClockThatStandsStillFailsTheCheck)
{
    testsupport::XvfbServer xvfb(320, 240);
    ASSERT_TRUE(xvfb.running());
    ScoreTestServer server(ScoreTestServer::clock(1'700'000'000, 0.0));
    const std::string dir = testsupport::makeTempDir("contest-failed");
    ChildResult run = runContest(xvfb.display(), server.address(), dir);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_NE(run.out.find("Tuftrun v1.6.0\nTimer sanity check failed.\nScore NOT VALID.\n\n[ SCORE: "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Fullscreen Score."), std::string::npos) << run.out;
    expectOneFullscreenLogLine(dir);
}

TEST(ContestRun, AnUnreachableServerCannotVouchForTheScore)
{
    testsupport::XvfbServer xvfb(320, 240);
    ASSERT_TRUE(xvfb.running());
    const std::string dir = testsupport::makeTempDir("contest-unreachable");
    // That a refused connection ends a check at once, without its five
    // seconds, the timer check's own tests show on a scripted clock; a bound
    // on this whole run's wall time only measured how loaded the machine was.
    ChildResult run = runContest(xvfb.display(), "127.0.0.1:" + std::to_string(testsupport::refusedPort()), dir);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Tuftrun v1.6.0\nCould not check timer sanity.\nYou must be connected to internet.\n"
                           "Score NOT VALID.\n\n[ SCORE: "),
              std::string::npos)
        << run.out;
    expectOneFullscreenLogLine(dir);
}

TEST(ContestRun, AMalformedScoreServerRefusesTheRun)
{
    const std::string dir = testsupport::makeTempDir("contest-malformed");
    // Refused before any display is needed: none is given.
    ChildResult run =
        testsupport::runTuftrun(":65000", {"/nogui", "/unattended", "/score_server=scores.example:http"}, dir, 20s);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err.find("Could not open a display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"scores.example:http\" is not a valid score server address."), std::string::npos)
        << run.err;
    EXPECT_EQ(testsupport::readFile(dir + "/Tuftrun-Scores.txt"), "");
}

TEST(AboutDialog, OpensFromTheHelpMenuWhileARunGoesOn)
{
    testsupport::XvfbServer xvfb(640, 480);
    ASSERT_TRUE(xvfb.running());
    const std::string display = xvfb.display();
    const std::string dir = testsupport::makeTempDir("about-menu");
    std::atomic<bool> aboutSeen{false};
    auto driveMenu = [&](int pid) {
        auto xdotool = [&](std::vector<std::string> arguments) { return testsupport::xdotool(display, std::move(arguments)); };
        std::string window;
        for (int i = 0; i < 100 && window.empty(); ++i) {
            std::istringstream found(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}));
            std::getline(found, window);
            if (window.empty())
                std::this_thread::sleep_for(100ms);
        }
        if (window.empty())
            return;
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "--clearmodifiers", "alt+h"});
        std::this_thread::sleep_for(300ms);
        xdotool({"key", "--clearmodifiers", "a"});
        aboutSeen.store(!testsupport::waitForWindow(display, "About", 5s).empty());
        xdotool({"key", "Escape"}); // closes the box
        for (int i = 0; i < 100 && !xdotool({"search", "--onlyvisible", "--name", "^About$"}).empty(); ++i)
            std::this_thread::sleep_for(100ms);
        // The run went on under the box: Escape now ends it.
        testsupport::sendKeyToProcess(display, pid, "Escape");
    };
    ChildResult run = testsupport::runTuftrun(
        display, {"/nogui", "/unattended", "/width=320", "/height=240", "/max_time=600000"}, dir, 60s, driveMenu);
    EXPECT_TRUE(aboutSeen.load());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1) << run.err; // a Benchmarking run ended before its limit
    EXPECT_NE(run.err.find("Tuftrun: the run was ended before its limit (Escape).\n"), std::string::npos) << run.err;
}
