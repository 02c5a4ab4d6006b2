// The real binary under a private Xvfb: a run that starts, renders, ends and
// reports; the refusals; the keyboard.
#include "engine/ov_test_hooks.h"
#include "tests/support/child_process.h"
#include "tests/integration/x11_screen_grab.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>

namespace {

using namespace std::chrono_literals;
using testsupport::ChildResult;


// Runs a shell command on the test's display, bounded in time.
int onDisplay(const std::string& display, const std::string& command)
{
    const std::string line = "DISPLAY=" + display + " timeout 30 sh -c '" + command + "' >/dev/null 2>&1";
    return std::system(line.c_str());
}

// Waits until the run's window says it renders, then presses Escape, again
// every second while the window is still there: on a loaded machine a
// synthetic key can go out before the X focus has settled.
void pressEscapeOnceRunning(const std::string& display)
{
    onDisplay(display, "xdotool search --sync --name \"Running\\.\\.\\.\" >/dev/null; "
                       "for i in $(seq 20); do "
                       "  w=$(xdotool search --name \"Running\\.\\.\\.\" | head -n1); [ -n \"$w\" ] || exit 0; "
                       "  xdotool windowfocus --sync $w key Escape; sleep 1; "
                       "done");
}

struct BinaryRun : testing::Test {
    std::string dir = testsupport::makeTempDir("tuftrun-run");
    std::string logPath() const { return dir + "/Tuftrun-Scores.txt"; }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(BinaryRun, ShortWindowedRunEndsByItselfWithAScore)
{
    testsupport::XvfbServer x(1024, 768);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/width=320", "/height=240", "/max_time=3000"}, dir, 60s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::smatch score;
    ASSERT_TRUE(std::regex_search(run.out, score, std::regex(R"(\[ SCORE: (\d+) ovMarks \])"))) << run.out;
    EXPECT_GT(std::stoi(score[1]), 0);
    EXPECT_NE(run.out.find("Tuftrun v1.6.0\nWindowed Score.\n"), std::string::npos);
    EXPECT_NE(run.out.find("- Time: 3000 ms\n- Res: 320x240 / MSAA: 0X"), std::string::npos);

    const std::string log = testsupport::readFile(logPath());
    EXPECT_NE(log.find("[Score=" + score[1].str() + "] - [DurationInMs=3000] - [Resolution=320x240] - [MSAA=0X] - "
                       "[Mode=Windowed] - Tuftrun 1.6.0 - [Date="),
              std::string::npos)
        << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// The swap interval the driver applied is read back once the render window
// is current and written to the trace log. Under Xvfb it is 0, on GLX and on
// EGL (where the context's own format tells), and nothing is said; a driver
// that keeps vertical sync on (forced here through the engine's test hook)
// gets the warning on stderr and in the trace log, and the run goes on.
TEST_F(BinaryRun, VerticalSyncLeftOnIsSaidAndOffIsOnlyTraced)
{
    testsupport::XvfbServer x(640, 480);
    ASSERT_TRUE(x.running());
    const std::string warning =
        "Vertical sync could not be turned off: results may be capped by the display's refresh rate";
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* traced;
        bool warns;
    } cases[] = {
        {"glx", {}, "swap interval 0 applied", false},
        {"egl", {{"QT_XCB_GL_INTEGRATION", "xcb_egl"}}, "swap interval 0 applied", false},
        {"forced", {{"OV_TEST_FAULTS", "vsync:forced"}}, "swap interval 1 applied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.warns && !Orvane_nsp::ovTestHooks::available)
            continue; // built without the engine's test hooks
        ChildResult run = testsupport::runTuftrun(
            x.display(), {"/nogui", "/unattended", "/width=160", "/height=120", "/max_time=1000"}, dir, c.environment,
            60s);
        ASSERT_FALSE(run.timedOut);
        EXPECT_GE(run.exitStatus, 0) << run.err; // the score, modulo 256
        EXPECT_NE(run.out.find("SCORE"), std::string::npos) << run.out;
        const std::string trace = testsupport::readFile(dir + "/orvane_trace.log");
        EXPECT_NE(trace.find(c.traced), std::string::npos) << trace;
        EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warns) << run.err;
        EXPECT_EQ(trace.find(warning) != std::string::npos, c.warns) << trace;
    }
}

TEST_F(BinaryRun, WindowLargerThanTheDesktopIsRefused)
{
    testsupport::XvfbServer x(640, 480);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(x.display(), {"/nogui", "/unattended"}, dir, 60s);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("Could not start the benchmark in windowed mode:\nthe size of you desktop (640x480) is "
                           "smaller than the benchmark required window size (1280x1024).\nPlease select another "
                           "resolution."),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(logPath()));
}

TEST_F(BinaryRun, NegativeWidthFailsTheDesktopTestBeforeTheClamp)
{
    testsupport::XvfbServer x(640, 480);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(x.display(), {"/nogui", "/unattended", "/width=-1", "/height=240"}, dir, 60s);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("window size (-1x240)"), std::string::npos) << run.err;
}

TEST_F(BinaryRun, EscapeEndsAStabilityTestRun)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/width=320", "/height=240", "/run_mode=2"}, dir, 60s,
        [display = x.display()](int) { pressEscapeOnceRunning(display); });
    ASSERT_FALSE(run.timedOut) << "Escape did not end the run";
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.find("SCORE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(logPath()));
}

TEST_F(BinaryRun, EscapeBeforeTheLimitLogsTheRunButShowsNoScore)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/width=320", "/height=240", "/max_time=600000"}, dir, 60s,
        [display = x.display()](int) { pressEscapeOnceRunning(display); });
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out.find("SCORE"), std::string::npos);
    EXPECT_NE(run.err.find("Tuftrun: the run was ended before its limit (Escape).\n"), std::string::npos) << run.err;
    EXPECT_NE(testsupport::readFile(logPath()).find("[Score=0] - [DurationInMs=600000]"), std::string::npos);
}

TEST_F(BinaryRun, FullScreenAtTheDesktopSizeRuns)
{
    testsupport::XvfbServer x(320, 240);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/fullscreen", "/width=320", "/height=240", "/max_time=2000"}, dir, 60s);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Fullscreen Score."), std::string::npos) << run.out;
    EXPECT_NE(testsupport::readFile(logPath()).find("[Mode=Fullscreen]"), std::string::npos);
}

// Xvfb cannot switch modes: a full-screen run at another size covers the
// output and its frame, drawn at the run's size, is scaled to it with the
// aspect kept (black bars above and below a 2:1 frame on a 4:3 screen). The
// score, the report and the grabbed frame are the run's size.
TEST_F(BinaryRun, FullScreenAtASizeTheDisplayCannotTakeIsScaledWithBlackBars)
{
    testsupport::XvfbServer x(320, 240);
    ASSERT_TRUE(x.running());
    const std::string grab = dir + "/frame3.png";
    QImage screen;
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/fullscreen", "/width=160", "/height=80", "/max_frames=5"}, dir,
        {{"OV_TEST_GRAB", "3:" + grab}}, 120s, [&](int) {
            // Frame 3 is shown right after it is written; any frame shown
            // has the bars.
            if (testsupport::waitForFile(grab, 60s))
                screen = testsupport::grabScreen(x.display(), 320, 240);
        });
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.out.find("Fullscreen Score."), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("- Res: 160x80 "), std::string::npos) << run.out;
    EXPECT_NE(testsupport::readFile(logPath()).find("[Resolution=160x80]"), std::string::npos);
    EXPECT_NE(testsupport::readFile(dir + "/orvane_trace.log").find("160x80 framebuffer object, scaled to the output"),
              std::string::npos);
    if (Orvane_nsp::ovTestHooks::available)
        EXPECT_EQ(QImage(QString::fromStdString(grab)).size(), QSize(160, 80));

    ASSERT_EQ(screen.size(), QSize(320, 240)) << "no picture of the screen";
    const auto brightest = [&](int y0, int y1) {
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int xx = 0; xx < 320; ++xx) {
                const QRgb p = screen.pixel(xx, y);
                most = std::max({most, qRed(p), qGreen(p), qBlue(p)});
            }
        return most;
    };
    EXPECT_LT(brightest(0, 38), 8);    // the bar above
    EXPECT_LT(brightest(202, 240), 8); // the bar below
    EXPECT_GT(brightest(42, 198), 100); // the frame between them
}

TEST_F(BinaryRun, WithoutAnyDisplay)
{
    testsupport::ChildOptions options;
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.workingDirectory = dir;
    options.timeLimit = 30s;

    options.arguments = {"--help"};
    ChildResult help = testsupport::runChild(TUFTRUN_BINARY, options);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("/max_time="), std::string::npos);

    options.arguments = {"/version", "/unattended"};
    ChildResult version = testsupport::runChild(TUFTRUN_BINARY, options);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "Tuftrun v1.6.0\n");

    options.arguments = {"--version"};
    ChildResult gnuVersion = testsupport::runChild(TUFTRUN_BINARY, options);
    EXPECT_EQ(gnuVersion.exitStatus, 0);
    EXPECT_EQ(gnuVersion.out, "Tuftrun v1.6.0\n");

    options.arguments = {"--nogui", "--unattended"};
    ChildResult run = testsupport::runChild(TUFTRUN_BINARY, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("Could not open a display."), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(logPath()));
}

} // namespace

namespace {

TEST_F(BinaryRun, MovingTheWindowEndsAContestBenchmarkingRun)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/width=320", "/height=240", "/contest_mode=1", "/max_time=600000"},
        dir, 60s, [display = x.display()](int) {
            onDisplay(display, "w=$(xdotool search --sync --name \"Running\\.\\.\\.\" | head -n1); "
                               "xdotool windowmove --sync $w 100 100");
        });
    ASSERT_FALSE(run.timedOut) << "moving the window did not end the run";
    EXPECT_EQ(run.exitStatus, 1);
    // Windowed: the run ends, but no abort message is shown.
    EXPECT_EQ(run.err.find("Benchmark aborted!"), std::string::npos);
    EXPECT_NE(run.err.find("Tuftrun: the run was ended before its limit (window moved).\n"), std::string::npos)
        << run.err;
    EXPECT_NE(testsupport::readFile(logPath()).find("[Score=0]"), std::string::npos);
}

} // namespace

namespace {

TEST_F(BinaryRun, FrameLimitOnTheCommandLineMakesAFrameBasedRun)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/width=160", "/height=120", "/max_frames=12"}, dir, 120s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::smatch score;
    ASSERT_TRUE(std::regex_search(run.out, score, std::regex(R"(\[ SCORE: (\d+) ms \]\n- Frames: 12\n)"))) << run.out;
    EXPECT_GT(std::stoi(score[1]), 0);
    EXPECT_NE(testsupport::readFile(logPath()).find("[Score=" + score[1].str() + "] - [Frames=12] - "),
              std::string::npos);
}

} // namespace

namespace {

// Ctrl+C or a kill from another program ends the run the orderly way: the
// run is reported and logged like one ended with Escape.
TEST_F(BinaryRun, TerminationSignalsEndTheRunInOrder)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(logPath());
        ChildResult run = testsupport::runTuftrun(
            x.display(), {"/nogui", "/unattended", "/width=320", "/height=240", "/max_time=600000"}, dir, 60s,
            [display = x.display(), signal](int pid) {
                onDisplay(display, "xdotool search --sync --name \"Running\\.\\.\\.\"");
                kill(pid, signal);
            });
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 1); // a benchmark that did not reach its limit
        const std::string note = std::string("Tuftrun: the run was ended before its limit (") +
                                 (signal == SIGINT ? "SIGINT" : "SIGTERM") + ").\n";
        EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
        EXPECT_NE(testsupport::readFile(logPath()).find("[Score=0] - [DurationInMs=600000]"), std::string::npos);
    }
}

} // namespace

namespace {

// A mistyped option is named on stderr, and the run still starts from what the
// substring search found: "--width 200" is no "/width=", so the default
// 1280x1024 window. The toolkit's own options are not taken for mistakes.
TEST_F(BinaryRun, MistypedOptionsAreWarnedAboutAndTheRunStillStarts)
{
    testsupport::XvfbServer x(1280, 1024);
    ASSERT_TRUE(x.running());
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "--width", "200", "/max_time=1000", "-platform", "xcb"}, dir, 120s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("tuftrun: warning: \"--width\" needs its value right after \"=\" (--width=VALUE); it is "
                           "ignored\n"
                           "tuftrun: warning: \"200\" is no option; it is ignored (see --help)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("platform"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("xcb"), std::string::npos) << run.err;
    EXPECT_NE(testsupport::readFile(logPath()).find("[DurationInMs=1000] - [Resolution=1280x1024]"),
              std::string::npos);
}

} // namespace
