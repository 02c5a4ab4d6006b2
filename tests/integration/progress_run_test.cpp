// The real binary with stderr on a terminal (a pseudo-terminal that script(1)
// opens) under a private Xvfb: the progress line rewritten in place, ended
// before the score, the note on a stopped run and the Stability Test's
// summary; and nothing of it with /quiet or with stderr on a pipe.
#include "tests/support/child_process.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testsupport::ChildResult;

constexpr const char* scriptProgram = "/usr/bin/script";

struct ProgressRun : testing::Test {
    std::string dir = testsupport::makeTempDir("tuftrun-progress");
    void SetUp() override
    {
        if (!std::filesystem::exists(scriptProgram))
            GTEST_SKIP() << scriptProgram << " (bsdutils) is missing";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The program on a pseudo-terminal, its stdout and stderr both there, as
    // an interactive shell runs it; `stopAfter` ends it with SIGTERM after
    // that many seconds (0: the run ends by itself). script(1) hands back
    // everything the terminal showed, with its CR LF line ends.
    // The program's pid lands in `pidFile` (the shell script(1) starts
    // writes its own and execs the program), and what the terminal shows so
    // far in `shownFile` (flushed as it comes), so that a test can act on what
    // the run has shown instead of guessing how long a loaded machine needs.
    ChildResult onTerminal(const std::string& display, const std::string& arguments, int stopAfter = 0,
                           const std::map<std::string, std::string>& environment = {},
                           std::function<void(int)> whileRunning = {})
    {
        std::string command = TUFTRUN_BINARY;
        for (const std::string& argument : testsupport::withEveryProcessor({arguments}))
            command += " " + argument;
        if (stopAfter > 0)
            command = "timeout --foreground -s TERM " + std::to_string(stopAfter) + " " + command;
        command = "echo $$ > '" + pidFile + "' && exec " + command;
        testsupport::ChildOptions options;
        options.arguments = {"-qfec", command, shownFile};
        options.environment = environment;
        options.environment["DISPLAY"] = display;
        options.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
        options.whileRunning = std::move(whileRunning);
        options.unsetEnvironment = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "OV_TEST_FAULTS", "OV_TEST_GRAB"};
        options.workingDirectory = dir;
        options.timeLimit = 90s;
        return testsupport::runChild(scriptProgram, options);
    }

    std::string pidFile = dir + "/program.pid";
    std::string shownFile = dir + "/terminal.txt";

    // Waits until the terminal has shown progress lines that satisfy
    // `enough`, at most `limit`.
    bool waitUntilShown(const std::function<bool(const std::vector<std::string>&)>& enough,
                        std::chrono::milliseconds limit);
    // SIGTERM to the program itself, as a user's `kill` would send it.
    void terminateProgram()
    {
        const std::string pid = testsupport::readFile(pidFile);
        if (!pid.empty() && std::stoi(pid) > 0)
            ::kill(std::stoi(pid), SIGTERM);
    }

    // An AMD card with a hwmon temperature in a sysfs tree of the test's own
    // (TUFTRUN_SYSFS_ROOT), the reading replaced whole so that the program
    // never reads half a number.
    std::string sysfs = dir + "/sys";
    testsupport::FakeSysfs card{sysfs};
    void setTemperature(const std::string& millidegrees)
    {
        card.card(0, "0x1002", "0x73bf", true);
        card.temperature(0, 0, millidegrees + "\n");
    }
};

// The progress lines in what the terminal showed.
std::vector<std::string> progressLines(const std::string& shown)
{
    std::vector<std::string> lines;
    const std::regex line("\rTuftrun: ([^\r\n\033]*)\033\\[K");
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back((*it)[1]);
    return lines;
}

bool ProgressRun::waitUntilShown(const std::function<bool(const std::vector<std::string>&)>& enough,
                                 std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!enough(progressLines(testsupport::readFile(shownFile)))) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// True once a progress line shows `text`.
std::function<bool(const std::vector<std::string>&)> aLineShows(const std::string& text)
{
    return [text](const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
}

TEST_F(ProgressRun, BenchmarkLineIsRewrittenThenEndedBeforeTheScore)
{
    testsupport::XvfbServer x(1024, 768);
    ASSERT_TRUE(x.running());
    const ChildResult run = onTerminal(x.display(), "/nogui /unattended /width=160 /height=120 /max_time=4000");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.out;

    const std::vector<std::string> lines = progressLines(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out; // about one a second over four seconds and more
    for (const std::string& text : lines)
        EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d:\d\d / 0:04 \| (\d+|--) FPS)"))) << text;
    // The last line has the run's end figures (a slow last frame may carry
    // the count a little past the limit).
    EXPECT_TRUE(std::regex_search(lines.back(), std::regex(R"(^0:0[4-6] / 0:04 )"))) << lines.back();
    // All of it on one line, ended before the score text starts. On a
    // loaded machine a frame may last over two seconds; the note saying so
    // then comes between the two.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\033\\[K\r\n(Tuftrun: the run counted [0-9]+ ms but took "
                                                      "[0-9]+ ms of real time[^\r\n]*\r\n)?Tuftrun v1\\.6\\.0\r\n"
                                                      "Windowed Score\\.\r\n")))
        << run.out;
    EXPECT_EQ(run.out.find("\033[K\r\n"), run.out.rfind("\033[K\r\n")) << "one line end for the progress line";
}

TEST_F(ProgressRun, StoppedBenchmarkEndsTheLineBeforeItsNote)
{
    testsupport::XvfbServer x(1024, 768);
    ASSERT_TRUE(x.running());
    // Stopped once two lines have shown, however long the start took.
    bool shown = false;
    const ChildResult run =
        onTerminal(x.display(), "/nogui /unattended /width=160 /height=120 /max_time=600000", 0, {}, [&](int) {
            shown = waitUntilShown([](const auto& lines) { return lines.size() >= 2; }, 60s);
            terminateProgram();
        });
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(shown) << run.out;
    EXPECT_GE(progressLines(run.out).size(), 2u) << run.out;
    EXPECT_NE(run.out.find("\033[K\r\nTuftrun: the run was ended before its limit (SIGTERM).\r\n"), std::string::npos)
        << run.out;
}

TEST_F(ProgressRun, StabilityTestLineThenItsSummaryWithTheHighestTemperature)
{
    testsupport::XvfbServer x(1024, 768);
    ASSERT_TRUE(x.running());
    setTemperature("61500");
    // The card warms up, then cools down again before the run ends: the
    // summary has the peak, not the last reading. Each change waits until the
    // line shows the reading before it, and the run ends once the last one
    // has shown, so a slow start cannot skip a reading.
    bool allShown = false;
    const ChildResult run = onTerminal(x.display(), "/nogui /unattended /run_mode=2 /width=160 /height=120", 0,
                                       {{"TUFTRUN_SYSFS_ROOT", sysfs}}, [&](int) {
                                           if (waitUntilShown(aLineShows("GPU 62 \u00b0C"), 60s)) {
                                               setTemperature("74000");
                                               if (waitUntilShown(aLineShows("GPU 74 \u00b0C"), 20s)) {
                                                   setTemperature("58000");
                                                   allShown = waitUntilShown(aLineShows("GPU 58 \u00b0C"), 20s);
                                               }
                                           }
                                           terminateProgram();
                                       });
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(allShown) << run.out;
    const std::vector<std::string> lines = progressLines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    for (const std::string& text : lines) // no limit; the newest reading
        EXPECT_TRUE(std::regex_match(text, std::regex("\\d:\\d\\d \\| (\\d+|--) FPS \\| GPU (62|74|58) \u00b0C")))
            << text;
    EXPECT_NE(lines.front().find("GPU 62 \u00b0C"), std::string::npos) << "the first reading, from the build";
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.out, summary,
                                  std::regex("\033\\[K\r\nTuftrun v1.6.0\r\nStability Test ended.\r\n"
                                             "- Duration: \\d:\\d\\d \\((\\d+) ms\\)\r\n- Frames: (\\d+)\r\n"
                                             "- FPS Avg: \\d+\\.\\d\r\n"
                                             "- FPS 1% Low: \\d+\\.\\d\r\n- FPS 0\\.1% Low: \\d+\\.\\d\r\n"
                                             "- GPU Temperature Max: 74.0 \u00b0C\r\n")))
        << run.out;
    EXPECT_GT(std::stoul(summary[1]), 1000u);
    EXPECT_GT(std::stoul(summary[2]), 0u);
}

TEST_F(ProgressRun, QuietOrStderrOnAPipeGetsNoLine)
{
    testsupport::XvfbServer x(1024, 768);
    ASSERT_TRUE(x.running());
    const ChildResult quiet =
        onTerminal(x.display(), "/nogui /unattended /quiet /width=160 /height=120 /max_time=3000");
    ASSERT_FALSE(quiet.timedOut);
    EXPECT_EQ(quiet.exitStatus, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("\033[K"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("Windowed Score."), std::string::npos) << quiet.out;

    // stderr and stdout on pipes: no carriage returns, no escapes; the
    // summary still reaches stdout.
    const ChildResult piped = testsupport::runTuftrun(
        x.display(), {"/nogui", "/unattended", "/run_mode=2", "/width=160", "/height=120"}, dir, 60s, [&x](int pid) {
            // Once the run is under way (its window says so, however long
            // the build took on a loaded machine), and a moment into it.
            testsupport::waitForWindowTitled(x.display(), pid, "--::. Orvane Tuftrun .::-- . Running[.][.][.]", 0, 0,
                                             [] { return true; }, 600);
            std::this_thread::sleep_for(1s);
            ::kill(pid, SIGTERM);
        });
    ASSERT_FALSE(piped.timedOut);
    EXPECT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.find("\033["), std::string::npos) << piped.err;
    EXPECT_NE(piped.out.find("Tuftrun v1.6.0\nStability Test ended.\n"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find("GPU Temperature"), std::string::npos) << "no sensor, no temperature line";
}

} // namespace
