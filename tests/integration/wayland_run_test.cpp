// The real program as a Wayland client of a private compositor, with no X
// display in its environment: weston's headless backend (no display, llvmpipe
// through EGL) for the runs, its X backend on a private Xvfb where a test
// needs input, and a headless sway where the compositor itself must act on
// the window (its close request). Frames are read back through the engine's
// grab hook.
#include "tests/support/child_process.h"
#include "tests/support/json_file.h"
#include "tests/support/pixels.h"
#include "tests/support/sway_server.h"
#include "tests/support/test_hooks.h"
#include "tests/support/weston_server.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <signal.h>

#include <QImage>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <thread>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr auto runLimit = std::chrono::milliseconds(120000);
constexpr int outputWidth = 320, outputHeight = 240;

// On weston or sway.
template <typename Compositor>
ChildResult runOnWayland(const Compositor& compositor, std::vector<std::string> arguments, const std::string& dir,
                         std::map<std::string, std::string> environment = {},
                         std::function<void(int)> whileRunning = {})
{
    ChildOptions options =
        tuftrunOptions(std::move(arguments), dir, std::move(environment), runLimit, std::move(whileRunning));
    options.environment["WAYLAND_DISPLAY"] = compositor.socketName();
    options.environment["XDG_RUNTIME_DIR"] = compositor.runtimeDir();
    options.environment["QT_QPA_PLATFORM"] = "wayland";
    options.unsetEnvironment.push_back("DISPLAY");
    return runChild(TUFTRUN_BINARY, options);
}

// The fur scene is in the picture: its dark background and the bright fur
// and text, not a blank or black frame.
void expectScene(const QImage& frame)
{
    int dark = 0, bright = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const int grey = qGray(frame.pixel(x, y));
            dark += grey < 60 ? 1 : 0;
            bright += grey > 150 ? 1 : 0;
        }
    EXPECT_GT(dark, frame.width() * frame.height() / 4);
    EXPECT_GT(bright, 50);
}

// The output of the test that reads the compositor's picture.
constexpr int shownWidth = 160, shownHeight = 120;

// The mean difference per channel between the output and the frame (scaled
// to the output's size) over the lower half, below the overlay's changing
// text lines; a large figure where either picture is missing.
double meanDifferenceBelowTheTexts(const QImage& output, const QImage& frame)
{
    if (output.size() != QSize(shownWidth, shownHeight) || frame.isNull())
        return 1e9;
    const QImage scaled = frame.scaled(output.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return meanDifference(output, scaled, 0, shownHeight / 2, shownWidth, shownHeight);
}

class WaylandRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(weston.running()) << "weston did not start: " << weston.log();
    }
    std::string dir = makeTempDir("tuftrun-wayland");
    WestonServer weston{outputWidth, outputHeight};
};

} // namespace

// Windowed, full screen at the output's own size, and full screen at a
// smaller size, which Wayland cannot switch to: every run ends by its frame
// limit, and every figure is the run's size - the grabbed frame, the results
// record and the score log - whatever the window's size on the output.
TEST_F(WaylandRun, FrameLimitedRunsReportTheRunsSize)
{
    REQUIRE_TEST_HOOKS();
    struct Case {
        const char* name;
        int width, height;
        bool fullscreen;
        bool scaled; // drawn off screen and scaled to the output
    };
    for (const Case& c : {Case{"windowed", 160, 120, false, false},
                          Case{"full screen at the output's size", outputWidth, outputHeight, true, false},
                          Case{"full screen at a smaller size", 160, 120, true, true}}) {
        SCOPED_TRACE(c.name);
        const std::string runDir = makeTempDir("tuftrun-wayland-run");
        std::vector<std::string> arguments{"/nogui", "/unattended", "/width=" + std::to_string(c.width),
                                           "/height=" + std::to_string(c.height), "/max_frames=2",
                                           "/results=" + runDir + "/results.json"};
        if (c.fullscreen)
            arguments.push_back("/fullscreen");
        const ChildResult run = runOnWayland(weston, arguments, runDir, {{"OV_TEST_GRAB", "2:" + runDir + "/frame.png"}});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 0) << run.err << weston.log();

        const QImage frame = QImage(QString::fromStdString(runDir + "/frame.png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(frame.size(), QSize(c.width, c.height)) << run.err;
        expectScene(frame);

        const QJsonObject runPart = readJsonObject(runDir + "/results.json")["run"].toObject();
        EXPECT_EQ(runPart["width"].toInt(), c.width);
        EXPECT_EQ(runPart["height"].toInt(), c.height);
        EXPECT_EQ(runPart["fullscreen"].toBool(), c.fullscreen);
        EXPECT_EQ(runPart["ended"].toString(), "limit") << readFile(runDir + "/results.json");
        const std::string resolution = "[Resolution=" + std::to_string(c.width) + "x" + std::to_string(c.height) + "]";
        EXPECT_NE(readFile(runDir + "/Tuftrun-Scores.txt").find(resolution), std::string::npos);

        const std::string trace = readFile(runDir + "/orvane_trace.log");
        EXPECT_EQ(trace.find("scaled to the output") != std::string::npos, c.scaled) << trace;
    }
}

// What the compositor shows is the program's frame: a Stability Test in the
// Xtreme Burning pose (nothing moves) full screen, at the output's size and
// at a smaller size scaled up, matches the frame the engine drew below the
// changing text lines. The output is read until it does, for ten seconds.
// A small output: that pose covers the window with fur, the costliest frame.
TEST(WaylandOutput, ShowsTheFrame)
{
    REQUIRE_TEST_HOOKS();
    WestonServer weston{shownWidth, shownHeight};
    ASSERT_TRUE(weston.running()) << "weston did not start: " << weston.log();
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"at the output's size", shownWidth, shownHeight}, Case{"scaled", 120, 90}}) {
        SCOPED_TRACE(c.name);
        const std::string runDir = makeTempDir("tuftrun-wayland-shown");
        const std::string shotDir = makeTempDir("tuftrun-wayland-output");
        const std::string grab = runDir + "/frame.png";
        QImage frame, output;
        double difference = 1e9;
        const ChildResult run = runOnWayland(
            weston,
            {"/nogui", "/unattended", "/fullscreen", "/run_mode=2", "/xtreme_burning",
             "/width=" + std::to_string(c.width), "/height=" + std::to_string(c.height)},
            runDir, {{"OV_TEST_GRAB", "3:" + grab}}, [&](int pid) {
                if (waitForFile(grab, std::chrono::milliseconds(60000))) {
                    frame = QImage(QString::fromStdString(grab)).convertToFormat(QImage::Format_RGB32);
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (difference >= 4.0 && std::chrono::steady_clock::now() < deadline) {
                        output = QImage(QString::fromStdString(weston.takeScreenshot(shotDir)))
                                     .convertToFormat(QImage::Format_RGB32);
                        difference = meanDifferenceBelowTheTexts(output, frame);
                    }
                }
                kill(pid, SIGTERM);
            });
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        ASSERT_EQ(frame.size(), QSize(c.width, c.height)) << run.err;
        ASSERT_EQ(output.size(), QSize(shownWidth, shownHeight)) << weston.log();
        EXPECT_LT(difference, 4.0) << "the output never showed the frame\n" << weston.log();
    }
}

// Input: weston's headless backend has no input devices, so this weston runs
// in an X window on a private Xvfb, where a key or click sent to that window
// goes to the Wayland client weston has focused; the program itself sees no
// X display. Escape ends a Stability Test as an ordinary end (status 0) and a
// Benchmarking run before its limit as an early end (status 1, the note).
TEST(WaylandInput, EscapeEndsTheRunAsOnX)
{
    REQUIRE_TEST_HOOKS();
    XvfbServer xvfb{outputWidth, outputHeight};
    ASSERT_TRUE(xvfb.running());
    WestonServer weston{outputWidth, outputHeight, xvfb.display()};
    ASSERT_TRUE(weston.running()) << "weston did not start: " << weston.log();
    // The close button of the title bar the toolkit draws is not driven
    // here: a click at its expected place ended the run in some runs and not
    // in others (the window's place on weston's output is not known to the
    // test). The close request itself is tested under sway, below.
    const std::vector<std::string> escape{"key", "Escape"};
    struct Case {
        const char* name;
        const char* mode;
        int width, height;
        std::vector<std::string> input; // xdotool's arguments
        int exitStatus;
        const char* note; // the early-end note, or none
    };
    for (const Case& c : {Case{"Escape in a Stability Test", "/run_mode=2", 160, 120, escape, 0, nullptr},
                          Case{"Escape in Benchmarking", "/run_mode=1", 160, 120, escape, 1, "(Escape)"}}) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir("tuftrun-wayland-input");
        // Frame 1 is grabbed before it is shown; once frame 2 is, the window
        // is on the output and weston has given it the keyboard.
        const std::string secondFrame = dir + "/frame2.png";
        bool running = false;
        const ChildResult run = runOnWayland(
            weston,
            {"/nogui", "/unattended", c.mode, "/width=" + std::to_string(c.width),
             "/height=" + std::to_string(c.height), "/max_frames=100000", "/results=" + dir + "/results.json"},
            dir, {{"OV_TEST_GRAB", "2:" + secondFrame}}, [&](int pid) {
                running = waitForFile(secondFrame, std::chrono::milliseconds(60000));
                // On a loaded machine the title bar may not be drawn yet when
                // frame 2 is: the input is sent again every 2 s until the
                // program has ended (20 s at most). Input after the end
                // reaches nothing.
                const auto ended = [pid] { return processHasEnded(pid); };
                for (int attempt = 0; attempt < 10 && !ended(); ++attempt) {
                    // No window manager: X gives keys to the window under the
                    // pointer, weston's.
                    runOnDisplay("/usr/bin/xdotool",
                                 {"mousemove", std::to_string(outputWidth / 2), std::to_string(outputHeight / 2)},
                                 xvfb.display());
                    runOnDisplay("/usr/bin/xdotool", c.input, xvfb.display());
                    for (int wait = 0; wait < 20 && !ended(); ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        ASSERT_TRUE(running) << run.err;
        ASSERT_FALSE(run.timedOut) << "the input did not end the run";
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        const std::string note = c.note ? std::string("Tuftrun: the run was ended before its limit ") + c.note + ".\n"
                                        : "the run was ended before its limit";
        EXPECT_EQ(run.err.find(note) != std::string::npos, c.note != nullptr) << run.err;
        EXPECT_EQ(readJsonObject(dir + "/results.json")["run"].toObject()["ended"].toString(), "user");
    }
}

// The close request: sway, told through its IPC socket, sends the program's
// toplevel the xdg_toplevel.close a user's compositor sends for its close
// button, key or menu. As the close box on X, it ends a Stability Test as an
// ordinary end (status 0) and a Benchmarking run before its limit as an
// early end by "window closed" (status 1).
TEST(WaylandClose, TheCompositorsCloseRequestEndsTheRunAsOnX)
{
    REQUIRE_TEST_HOOKS();
    SwayServer sway{outputWidth, outputHeight};
    ASSERT_TRUE(sway.running()) << "sway did not start: " << sway.log();
    struct Case {
        const char* name;
        const char* mode;
        int exitStatus;
        bool noted; // the early-end note on stderr
    };
    for (const Case& c :
         {Case{"Stability Test", "/run_mode=2", 0, false}, Case{"Benchmarking", "/run_mode=1", 1, true}}) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir("tuftrun-wayland-close");
        // Frame 1 is grabbed before it is shown; once frame 2 is, sway has
        // the window.
        const std::string secondFrame = dir + "/frame2.png";
        bool running = false, closeSent = false, ended = false;
        std::string closeAnswer;
        const ChildResult run = runOnWayland(
            sway,
            {"/nogui", "/unattended", c.mode, "/width=160", "/height=120", "/max_frames=100000",
             "/results=" + dir + "/results.json"},
            dir, {{"OV_TEST_GRAB", "2:" + secondFrame}}, [&](int pid) {
                running = waitForFile(secondFrame, std::chrono::milliseconds(60000));
                if (!running)
                    return;
                // swaymsg fails while no window of the process is mapped yet.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!closeSent && std::chrono::steady_clock::now() < deadline) {
                    const ChildResult close = sway.message({"[pid=" + std::to_string(pid) + "]", "kill"});
                    closeSent = close.exitStatus == 0;
                    closeAnswer = close.out + close.err;
                    if (!closeSent)
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                const auto endDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!(ended = processHasEnded(pid)) && std::chrono::steady_clock::now() < endDeadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // A program that ignored the request is not waited for until
                // the run's time limit.
                if (!ended)
                    kill(pid, SIGKILL);
            });
        ASSERT_TRUE(running) << run.err << sway.log();
        ASSERT_TRUE(closeSent) << "sway found no window of the program: " << closeAnswer;
        ASSERT_TRUE(ended && !run.timedOut) << "the close request did not end the run\n" << run.err;
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        const std::string note = c.noted ? "Tuftrun: the run was ended before its limit (window closed).\n"
                                         : "the run was ended before its limit";
        EXPECT_EQ(run.err.find(note) != std::string::npos, c.noted) << run.err;
        EXPECT_EQ(readJsonObject(dir + "/results.json")["run"].toObject()["ended"].toString(), "user");
    }
}
