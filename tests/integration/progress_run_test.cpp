// The real binary with stderr on a terminal (a pseudo-terminal that script(1)
// opens) under a private Xvfb: the progress line rewritten in place, ended
// before the score, the note on a stopped run and the Stability Test's
// summary; and nothing of it with /quiet or with stderr on a pipe.
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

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
    ChildResult onTerminal(const std::string& display, const std::string& arguments, int stopAfter = 0,
                           const std::map<std::string, std::string>& environment = {},
                           std::function<void(int)> whileRunning = {})
    {
        std::string command = std::string(TUFTRUN_BINARY) + " " + arguments;
        if (stopAfter > 0)
            command = "timeout --foreground -s TERM " + std::to_string(stopAfter) + " " + command;
        testsupport::ChildOptions options;
        options.arguments = {"-qfec", command, "/dev/null"};
        options.environment = environment;
        options.environment["DISPLAY"] = display;
        options.environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
        options.whileRunning = std::move(whileRunning);
        options.unsetEnvironment = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "OV_TEST_FAULTS", "OV_TEST_GRAB"};
        options.workingDirectory = dir;
        options.timeLimit = 90s;
        return testsupport::runChild(scriptProgram, options);
    }

    // An AMD card with a hwmon temperature in a sysfs tree of the test's own
    // (TUFTRUN_SYSFS_ROOT), the reading replaced whole so that the program
    // never reads half a number.
    std::string sysfs = dir + "/sys";
    void setTemperature(const std::string& millidegrees)
    {
        write("class/drm/card0/device/vendor", "0x1002\n");
        write("class/drm/card0/device/device", "0x73bf\n");
        write("class/drm/card0/device/boot_vga", "1\n");
        write("class/drm/card0/device/hwmon/hwmon0/temp1_input.new", millidegrees + "\n");
        std::filesystem::rename(sysfs + "/class/drm/card0/device/hwmon/hwmon0/temp1_input.new",
                                sysfs + "/class/drm/card0/device/hwmon/hwmon0/temp1_input");
    }
    void write(const std::string& below, const std::string& text)
    {
        const std::filesystem::path path = sysfs + "/" + below;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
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
    // All of it on one line, ended before the score text starts.
    EXPECT_NE(run.out.find("\033[K\r\nTuftrun v1.6.0\r\nWindowed Score.\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\033[K\r\n"), run.out.rfind("\033[K\r\n")) << "one line end for the progress line";
}

TEST_F(ProgressRun, StoppedBenchmarkEndsTheLineBeforeItsNote)
{
    testsupport::XvfbServer x(1024, 768);
    ASSERT_TRUE(x.running());
    const ChildResult run = onTerminal(x.display(), "/nogui /unattended /width=160 /height=120 /max_time=600000", 10);
    ASSERT_FALSE(run.timedOut);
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
    // summary has the peak, not the last reading.
    const ChildResult run = onTerminal(x.display(), "/nogui /unattended /run_mode=2 /width=160 /height=120", 10,
                                       {{"TUFTRUN_SYSFS_ROOT", sysfs}}, [this](int) {
                                           std::this_thread::sleep_for(4s);
                                           setTemperature("74000");
                                           std::this_thread::sleep_for(4s);
                                           setTemperature("58000");
                                       });
    ASSERT_FALSE(run.timedOut);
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
        x.display(), {"/nogui", "/unattended", "/run_mode=2", "/width=160", "/height=120"}, dir, 60s, [](int pid) {
            std::this_thread::sleep_for(8s); // well after the window is up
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
