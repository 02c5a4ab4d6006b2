// The real binary under a private Xvfb: a run that starts, renders, ends and
// reports; the refusals; the keyboard.
#include "engine/ov_test_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/text_files.h"
#include "tests/integration/x11_screen_grab.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <set>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testsupport::ChildResult;
using testsupport::valueAfter;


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

// One short run read for everything a finished Benchmarking run reports: the
// score box with this machine's description (the renderer and driver as
// glxinfo reads them from the same X server, the processor as lscpu names
// it), the asked-for multisampling in the box and the log line, and no
// temperature log on a machine without a sensor.
TEST_F(BinaryRun, ShortWindowedRunEndsByItselfWithItsScoreBoxAndLogLine)
{
    testsupport::XvfbServer x(640, 480);
    ASSERT_TRUE(x.running());
    const std::string sysfs = dir + "/sys"; // no DRM device, no sensor
    std::filesystem::create_directories(sysfs);
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/width=320", "/height=240", "/max_time=1500", "/msaa=4"}, dir,
        {{"TUFTRUN_SYSFS_ROOT", sysfs}}, 60s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::string& box = run.out;
    std::smatch score;
    ASSERT_TRUE(std::regex_search(box, score, std::regex(R"(\[ SCORE: (\d+) ovMarks \])"))) << box;
    EXPECT_GT(std::stoi(score[1]), 0);
    EXPECT_NE(box.find("Tuftrun v1.6.0\nWindowed Score.\n"), std::string::npos) << box;
    EXPECT_NE(box.find("- Time: 1500 ms\n- Res: 320x240 / MSAA: 4X"), std::string::npos) << box;

    const std::string log = testsupport::readFile(logPath());
    EXPECT_NE(log.find("[Score=" + score[1].str() + "] - [DurationInMs=1500] - [Resolution=320x240] - [MSAA=4X] - "
                       "[Mode=Windowed] - Tuftrun 1.6.0 - [Date="),
              std::string::npos)
        << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/gpu-temperature.xml"));

    ChildResult glxinfo = testsupport::runOnDisplay("/usr/bin/glxinfo", {"-B"}, x.display());
    ASSERT_EQ(glxinfo.exitStatus, 0) << glxinfo.timedOut << " " << glxinfo.err << glxinfo.out;
    const std::string renderer = valueAfter(glxinfo.out, "OpenGL renderer string: ");
    const std::string version = valueAfter(glxinfo.out, "OpenGL version string: ");
    ASSERT_FALSE(renderer.empty()) << glxinfo.out;
    EXPECT_NE(box.find("\n- Renderer: " + renderer + "\n"), std::string::npos) << box;
    EXPECT_NE(box.find("\n- Active GPUs: 1\n"), std::string::npos) << box;
    EXPECT_NE(box.find("\n- Drivers: " + version + " ()\n"), std::string::npos) << box;
    testsupport::ChildOptions lscpuOptions;
    lscpuOptions.environment["LC_ALL"] = "C";
    lscpuOptions.timeLimit = 10s;
    const std::string cpu = valueAfter(testsupport::runChild("/usr/bin/lscpu", lscpuOptions).out, "Model name:");
    const std::string cpuName = cpu.substr(std::min(cpu.size(), cpu.find_first_not_of(' ')));
    if (!cpuName.empty()) { // processors that name no model leave the line out
        EXPECT_NE(box.find("\n- CPU: " + cpuName + "\n"), std::string::npos) << box;
    }
    EXPECT_GT(std::atoi(valueAfter(box, "- CPU Speed: ").c_str()), 0) << box;
    std::string os = valueAfter(testsupport::readFile("/etc/os-release"), "PRETTY_NAME=");
    if (os.size() >= 2 && os.front() == '"')
        os = os.substr(1, os.size() - 2);
    EXPECT_NE(box.find(" MHz\n- OS: " + os), std::string::npos) << box;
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
            x.display(), {"/nogui", "/unattended", "/width=160", "/height=120", "/max_frames=2"}, dir, c.environment,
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
        x.display(), {"/nogui", "/unattended", "/width=160", "/height=120", "/max_frames=3"}, dir, 120s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::smatch score;
    ASSERT_TRUE(std::regex_search(run.out, score, std::regex(R"(\[ SCORE: (\d+) ms \]\n- Frames: 3\n)"))) << run.out;
    EXPECT_GT(std::stoi(score[1]), 0);
    EXPECT_NE(testsupport::readFile(logPath()).find("[Score=" + score[1].str() + "] - [Frames=3] - "),
              std::string::npos);
}

} // namespace

namespace {

// Ctrl+C, a kill from another program or the terminal going away ends the
// run the orderly way: the run is reported and logged like one ended with
// Escape.
TEST_F(BinaryRun, TerminationSignalsEndTheRunInOrder)
{
    testsupport::XvfbServer x(800, 600);
    ASSERT_TRUE(x.running());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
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
        const std::string note =
            std::string("Tuftrun: the run was ended before its limit (SIG") + sigabbrev_np(signal) + ").\n";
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
    // The width left at its default, 1280, shows "--width 200" ignored; a
    // low window keeps the run's frames cheap.
    ChildResult run = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "--width", "200", "/height=120", "/max_time=1000", "-platform", "xcb"},
        dir, 120s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("tuftrun: warning: \"--width\" needs its value right after \"=\" (--width=VALUE); it is "
                           "ignored\n"
                           "tuftrun: warning: \"200\" is no option; it is ignored (see --help)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("platform"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("xcb"), std::string::npos) << run.err;
    EXPECT_NE(testsupport::readFile(logPath()).find("[DurationInMs=1000] - [Resolution=1280x120]"),
              std::string::npos);
}

} // namespace

namespace {

// One thread of a running process as the kernel has it.
struct ThreadPlacement {
    int tid = 0;
    int nice = 0;
    std::set<int> processors;
};

std::vector<ThreadPlacement> threadPlacements(int pid)
{
    std::vector<ThreadPlacement> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks)) {
        const int tid = std::atoi(entry.path().filename().c_str());
        // Field 19 is the nice value; the name in field 2 may hold blanks, so
        // the fields are counted from its closing parenthesis.
        const std::string stat = testsupport::readFile(entry.path().string() + "/stat");
        const size_t nameEnd = stat.rfind(')');
        if (tid <= 0 || nameEnd == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(nameEnd + 2));
        std::string field;
        ThreadPlacement thread;
        thread.tid = tid;
        for (int number = 3; number <= 19 && fields >> field; ++number)
            if (number == 19)
                thread.nice = std::atoi(field.c_str());
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(tid, sizeof set, &set) != 0)
            continue;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                thread.processors.insert(cpu);
        threads.push_back(thread);
    }
    return threads;
}

// The priorities and processor masks asked for are the ones the kernel
// applies: below normal for the process (nice 10), its main thread one step
// lower (12), the rendering thread two (14), the process on processors 0
// and 1 and the rendering thread on processor 1 alone. Read once the first
// frame is drawn, when the rendering thread has placed itself.
TEST_F(BinaryRun, PrioritiesAndProcessorMasksAskedForAreInEffect)
{
    if (!Orvane_nsp::ovTestHooks::available)
        GTEST_SKIP() << "built without the engine's test hooks, which tell when a frame was drawn";
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    testsupport::XvfbServer x(640, 480);
    ASSERT_TRUE(x.running());
    const std::string frame = dir + "/frame1.png";
    std::vector<ThreadPlacement> threads;
    int programPid = 0;
    ChildResult run = testsupport::runTuftrun(
        x.display(),
        {"/nogui", "/unattended", "/width=160", "/height=120", "/max_time=600000", "/app_process_priority=16384",
         "/app_thread_priority=-1", "/rendering_thread_priority=-2", "/app_cpu_affinity=3",
         "/rendering_cpu_affinity=2"},
        dir, {{"OV_TEST_GRAB", "1:" + frame}}, 60s, [&](int pid) {
            programPid = pid;
            if (testsupport::waitForFile(frame, 50s))
                threads = threadPlacements(pid);
            kill(pid, SIGTERM);
        });
    ASSERT_FALSE(run.timedOut);
    ASSERT_FALSE(threads.empty()) << "no frame drawn\n" << run.err;
    int renderingLike = 0;
    for (const ThreadPlacement& t : threads) {
        if (t.tid == programPid) {
            EXPECT_EQ(t.nice, 12) << "the main thread";
            EXPECT_EQ(t.processors, (std::set<int>{0, 1})) << "the main thread";
        }
        renderingLike += t.nice == 14 && t.processors == std::set<int>{1} ? 1 : 0;
    }
    EXPECT_GE(renderingLike, 1) << "no thread at nice 14 on processor 1 alone: the rendering thread";
}

} // namespace
