// The real program's life from the first display connection to the last
// file written: an X server that resets, a display that is not there, the
// records of a run that ends while a box waits, and what scripts see.
#include "tests/support/child_process.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include "tests/integration/x11_close_box.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testsupport::ChildResult;

constexpr const char* noDisplay = "Could not open a display.";
constexpr const char* boxCaption = "Orvane Tuftrun";
const std::string temperatureFooter = "</gpuTemperature>\r\n";

struct Lifecycle : testing::Test {
    std::string dir = testsupport::makeTempDir("tuftrun-lifecycle");
    std::string scoreLog() const { return testsupport::readFile(dir + "/Tuftrun-Scores.txt"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // An AMD card with a temperature in a sysfs tree of the test's own.
    std::string fakeCardWithTemperature()
    {
        testsupport::FakeSysfs tree(dir + "/sys");
        tree.card(0, "0x1002", "0x73bf", true);
        tree.temperature(0, 0, "48000\n");
        return tree.root();
    }
};

int xmllint(const std::string& path)
{
    testsupport::ChildOptions options;
    options.arguments = {"--noout", path};
    options.timeLimit = 20s;
    return testsupport::runChild("/usr/bin/xmllint", options).exitStatus;
}

// An X server that resets when its last client leaves, as xvfb-run starts
// it: the program's display probe must not leave the server alone just
// before the toolkit connects, or the toolkit's connection falls into the
// reset and the toolkit aborts. Each run gets a fresh server (the way
// xvfb-run gives every program its own), goes through the probe, the toolkit,
// the engine, the machine description and the desktop check, and is refused
// at once for a window larger than the desktop.
TEST_F(Lifecycle, AServerThatResetsWhenItsLastClientLeavesNeverAbortsTheStart)
{
    constexpr int runs = 16;
    int refusedAsAsked = 0;
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE(i);
        testsupport::XvfbServer x(320, 240, testsupport::XvfbServer::Reset::WhenLastClientLeaves);
        ASSERT_TRUE(x.running());
        ChildResult run = testsupport::runTuftrun(x.display(), {"/nogui", "/unattended", "/width=640", "/height=480"},
                                                  dir, 30s);
        ASSERT_FALSE(run.timedOut);
        EXPECT_NE(run.exitStatus, -1) << "ended by a signal\n" << run.err;
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        if (run.err.find("the size of you desktop (320x240) is smaller") != std::string::npos)
            ++refusedAsAsked;
    }
    EXPECT_EQ(refusedAsAsked, runs) << "every run reached the desktop check through the toolkit";
}

// The same server under a short real run: the window shows, renders a frame
// and the run reports, with no reset in between.
TEST_F(Lifecycle, AShortRunOnAServerThatResetsEndsWithItsScore)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        testsupport::XvfbServer x(320, 240, testsupport::XvfbServer::Reset::WhenLastClientLeaves);
        ASSERT_TRUE(x.running());
        ChildResult run = testsupport::runTuftrun(
            x.display(), {"/nogui", "/unattended", "/width=64", "/height=48", "/max_frames=2"}, dir, 60s);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(run.out.find("- Frames: 2\n"), std::string::npos) << run.out;
    }
}

// Every way of not reaching a display ends with the same clear message and
// status 1, never with the toolkit's abort.
TEST_F(Lifecycle, NoDisplayToReachIsToldClearly)
{
    testsupport::XvfbServer x(320, 240);
    ASSERT_TRUE(x.running());
    const std::string runtimeDir = dir + "/runtime";
    std::filesystem::create_directories(runtimeDir);
    std::filesystem::permissions(runtimeDir, std::filesystem::perms::owner_all);
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
    } cases[] = {
        {"wayland_asked_no_compositor", {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-nobody"}}},
        {"wayland_asked_no_compositor_x_there",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-nobody"}, {"DISPLAY", x.display()}}},
        {"only_wayland_display_no_compositor", {{"WAYLAND_DISPLAY", "wayland-nobody"}}},
        {"x_display_nobody_there", {{"DISPLAY", ":4999"}}},
        {"xcb_asked_no_display", {{"QT_QPA_PLATFORM", "xcb"}}},
        // A platform the toolkit cannot start at all: its own fatal error
        // ends the same way.
        {"platform_the_toolkit_lacks", {{"QT_QPA_PLATFORM", "no-such-platform"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ChildOptions options;
        options.arguments = {"/nogui", "/unattended", "/width=64", "/height=48", "/max_frames=2"};
        options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"};
        options.environment = c.environment;
        options.environment["XDG_RUNTIME_DIR"] = runtimeDir;
        options.workingDirectory = dir;
        options.timeLimit = 30s;
        ChildResult run = testsupport::runChild(TUFTRUN_BINARY, options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_NE(run.err.find(noDisplay), std::string::npos) << run.err;
        EXPECT_TRUE(scoreLog().empty());
    }
}

// The score log line, the results record and the temperature log's closing
// line are written as soon as the run is over, before the result box waits
// for OK; a SIGTERM while the box is open closes it and ends the program with
// the files whole.
TEST_F(Lifecycle, RecordsAreCompleteWhileTheResultBoxWaitsAndATerminationEndsIt)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    const std::string temperatureLog = dir + "/gpu-temperature.xml";
    std::string box, lineWhileBoxOpen, temperaturesWhileBoxOpen, recordWhileBoxOpen;
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/width=160", "/height=120", "/max_time=2000", "/results=" + dir + "/results.json"},
        dir, {{"TUFTRUN_SYSFS_ROOT", fakeCardWithTemperature()}}, 120s, [&](int pid) {
            box = testsupport::waitForWindowTitled(x.display(), pid, boxCaption, 0, 0, [] { return true; }, 900);
            if (box.empty())
                return;
            lineWhileBoxOpen = scoreLog();
            recordWhileBoxOpen = testsupport::readFile(dir + "/results.json");
            temperaturesWhileBoxOpen = testsupport::readFile(temperatureLog);
            kill(pid, SIGTERM);
        });
    ASSERT_FALSE(box.empty()) << "no result box\n" << run.err;
    ASSERT_FALSE(run.timedOut) << "SIGTERM did not end the program while its box was open";
    EXPECT_EQ(run.exitStatus, 0) << "a run that reached its limit\n" << run.err;
    EXPECT_NE(lineWhileBoxOpen.find("[DurationInMs=2000] - [Resolution=160x120]"), std::string::npos)
        << lineWhileBoxOpen;
    EXPECT_EQ(scoreLog(), lineWhileBoxOpen) << "one line, written once";
    EXPECT_NE(recordWhileBoxOpen.find("\"ended\": \"limit\""), std::string::npos) << recordWhileBoxOpen;
    EXPECT_EQ(testsupport::readFile(dir + "/results.json"), recordWhileBoxOpen) << "written once, before the box";
    ASSERT_GE(temperaturesWhileBoxOpen.size(), temperatureFooter.size());
    EXPECT_EQ(temperaturesWhileBoxOpen.substr(temperaturesWhileBoxOpen.size() - temperatureFooter.size()),
              temperatureFooter);
    EXPECT_EQ(testsupport::readFile(temperatureLog), temperaturesWhileBoxOpen) << "nothing after the closing line";
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/xmllint")) << "xmllint (Debian package libxml2-utils) is needed";
    EXPECT_EQ(xmllint(temperatureLog), 0) << testsupport::readFile(temperatureLog);
}

// A Benchmarking run stopped before its limit says so, and by what, on the
// terminal; the score log keeps its line.
TEST_F(Lifecycle, AStoppedBenchmarkSaysByWhatOnTheTerminal)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/width=160", "/height=120", "/max_time=600000"}, dir, 60s,
        [&](int pid) {
            const std::string window = testsupport::waitForWindowTitled(
                x.display(), pid, "--::. Orvane Tuftrun .::-- . Running[.][.][.]", 0, 0, [] { return true; }, 600);
            if (!window.empty())
                testsupport::pressCloseBox(x.display(), window);
        });
    ASSERT_FALSE(run.timedOut) << "the close box did not end the run";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("Tuftrun: the run was ended before its limit (window closed).\n"), std::string::npos)
        << run.err;
    EXPECT_NE(scoreLog().find("[Score=0] - [DurationInMs=600000]"), std::string::npos);
}

// What a script sees: "--version" prints the version and ends at once, with
// a display or without; "/version" shows its box and prints the same line.
TEST_F(Lifecycle, VersionForScriptsAndForPeople)
{
    testsupport::XvfbServer x(320, 240);
    ASSERT_TRUE(x.running());
    ChildResult gnu = testsupport::runTuftrun(x.display(), {"--version"}, dir, 20s, [&](int pid) {
        // No window for as long as it lives (at most 1.5 s of watching).
        const auto until = std::chrono::steady_clock::now() + 1500ms;
        while (!testsupport::processHasEnded(pid) && std::chrono::steady_clock::now() < until) {
            EXPECT_TRUE(testsupport::windowsOfProcess(x.display(), pid).empty()) << "no window";
            std::this_thread::sleep_for(50ms);
        }
    });
    ASSERT_FALSE(gnu.timedOut) << "--version waited";
    EXPECT_EQ(gnu.exitStatus, 0);
    EXPECT_EQ(gnu.out, "Tuftrun v1.6.0\n");
    EXPECT_EQ(gnu.err, "");

    std::string box;
    ChildResult slash = testsupport::runTuftrun(x.display(), {"/version"}, dir, 60s, [&](int pid) {
        box = testsupport::waitForWindowTitled(x.display(), pid, boxCaption, 0, 0, [] { return true; }, 300);
        if (!box.empty())
            testsupport::pressCloseBox(x.display(), box);
    });
    EXPECT_FALSE(box.empty()) << "/version shows its box";
    ASSERT_FALSE(slash.timedOut);
    EXPECT_EQ(slash.exitStatus, 0);
    EXPECT_EQ(slash.out, "Tuftrun v1.6.0\n");
}

} // namespace
