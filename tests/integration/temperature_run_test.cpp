// The real program under a private Xvfb with a fake AMD card in a sysfs tree
// of its own (TUFTRUN_SYSFS_ROOT): the temperature log of a Benchmarking run,
// the graph of a Stability Test, and the log's closing line on every way
// out: Escape, SIGTERM, and the stop wait running out.
#include "engine/ov_test_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/xvfb_server.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace testsupport;
using namespace std::chrono_literals;

#define REQUIRE_TEST_HOOKS()                                                                                 \
    if (!Orvane_nsp::ovTestHooks::available)                                                                 \
    GTEST_SKIP() << "built without the engine's test hooks"

namespace {

const std::string footer = "</gpuTemperature>\r\n";

struct Sample {
    QString celsius, fahrenheit, seconds;
};

// What a real XML reader makes of the log.
struct ParsedLog {
    QString cardName;
    std::vector<Sample> samples;
    QString error;
};

ParsedLog parseLog(const std::string& bytes)
{
    ParsedLog parsed;
    QXmlStreamReader reader(QByteArray::fromStdString(bytes));
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"gpuTemperature")
            parsed.cardName = reader.attributes().value("graphics_card").toString();
        if (reader.isStartElement() && reader.name() == u"temperature") {
            const auto a = reader.attributes();
            parsed.samples.push_back({a.value("celcius").toString(), a.value("fahrenheit").toString(),
                                      a.value("seconds").toString()});
        }
    }
    if (reader.hasError())
        parsed.error = reader.errorString();
    return parsed;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class TemperatureRun : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(xvfb.running()); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // card0: an AMD card, the firmware's display, with a hwmon temperature.
    void fakeAmdCard(const std::string& millidegrees)
    {
        card.card(0, "0x1002", "0x73bf", true);
        setTemperature(millidegrees);
    }
    void setTemperature(const std::string& millidegrees) { card.temperature(0, 0, millidegrees + "\n"); }

    ChildResult run(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment,
                    std::function<void(int)> whileRunning = {})
    {
        environment["TUFTRUN_SYSFS_ROOT"] = sysfs;
        return runTuftrun(xvfb.display(), arguments, dir, environment, 120s, std::move(whileRunning));
    }

    // Runs `command` on the test's display, bounded in time.
    void onDisplay(const std::string& command) const
    {
        const std::string line = "DISPLAY=" + xvfb.display() + " timeout 30 sh -c '" + command + "' >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(line.c_str());
    }
    // Polls the temperature log until it holds `samples` samples; false when
    // the limit runs out first.
    bool waitForLogSamples(size_t samples, std::chrono::milliseconds limit) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (parseLog(logText()).samples.size() < samples) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    std::string logText() const { return readFile(logPath); }

    XvfbServer xvfb{1280, 1024};
    std::string dir = makeTempDir("tuftrun-temperature");
    std::string sysfs = dir + "/sys";
    testsupport::FakeSysfs card{sysfs};
    std::string logPath = dir + "/gpu-temperature.xml";
};

} // namespace

TEST_F(TemperatureRun, BenchmarkingLogsTheCardFromTheStartAndWithoutASensorWritesNothing)
{
    std::filesystem::create_directories(sysfs); // no DRM device: the machine here
    ChildResult bare = run({"/nogui", "/unattended", "/width=160", "/height=120", "/max_time=2000"}, {});
    ASSERT_FALSE(bare.timedOut);
    EXPECT_EQ(bare.exitStatus, 0) << bare.err;
    EXPECT_FALSE(std::filesystem::exists(logPath));

    fakeAmdCard("61500");
    ChildResult withCard = run({"/nogui", "/unattended", "/width=160", "/height=120", "/max_time=3000"}, {});
    ASSERT_FALSE(withCard.timedOut);
    EXPECT_EQ(withCard.exitStatus, 0) << withCard.err;
    const std::string text = logText();
    const ParsedLog log = parseLog(text);
    EXPECT_TRUE(log.error.isEmpty()) << log.error.toStdString() << "\n" << text;
    EXPECT_FALSE(log.cardName.isEmpty());
    ASSERT_GE(log.samples.size(), 2u) << "the start and at least one end step";
    EXPECT_EQ(log.samples[0].celsius, "61.50");
    EXPECT_EQ(log.samples[0].fahrenheit, "142.70");
    EXPECT_EQ(log.samples[0].seconds, "0.00");
    // The end steps come after the last frame drawn, whose run time stays
    // short of the limit by the step that reached it.
    EXPECT_GT(log.samples.back().seconds.toDouble(), 1.0);
    EXPECT_TRUE(endsWith(text, footer));
}

// Escape ends a Stability Test run with /log_temperature: the frame showed
// the orange curve over the chart at the bottom, and the log is complete.
TEST_F(TemperatureRun, StabilityTestDrawsTheCurveAndEscapeClosesTheLog)
{
    REQUIRE_TEST_HOOKS();
    fakeAmdCard("40000");
    // The temperature climbs while the run goes on, so that samples about a
    // second apart lie far apart on the chart: the curve rises steeply from
    // its first point, one step right of the vertical axis.
    std::atomic<bool> done{false};
    std::thread climb([&] {
        for (int step = 0; !done.load(); ++step) {
            setTemperature(std::to_string(40000 + (step % 20) * 3500));
            std::this_thread::sleep_for(200ms);
        }
    });
    // Frames are grabbed all along; once three samples are in the log, the
    // next frame grabbed has at least two (the graph is drawn before the
    // frame's sample), and Escape follows it. So the test waits for samples,
    // not for a frame count that depends on the machine's speed.
    std::string grabs;
    std::vector<std::string> grabPaths;
    for (int frame : {3, 5, 7, 9, 11, 13, 15, 18, 21, 25, 30, 40, 50, 60, 80, 100}) {
        grabPaths.push_back(dir + "/frame" + std::to_string(frame) + ".png");
        grabs += (grabs.empty() ? "" : ",") + std::to_string(frame) + ":" + grabPaths.back();
    }
    const auto grabsTaken = [&] {
        return std::count_if(grabPaths.begin(), grabPaths.end(),
                             [](const std::string& path) { return std::filesystem::exists(path); });
    };
    std::string grab;
    constexpr int W = 1280, H = 240;
    ChildResult result = run(
        {"/nogui", "/unattended", "/width=1280", "/height=240", "/run_mode=2", "/log_temperature"},
        {{"OV_TEST_GRAB", grabs}}, [&](int pid) {
            waitForLogSamples(3, 90s);
            const auto before = grabsTaken();
            for (int i = 0; i < 900 && grabsTaken() == before; ++i)
                std::this_thread::sleep_for(100ms);
            // A grab appears whole: the engine writes it under another name
            // and renames it.
            for (const std::string& path : grabPaths)
                if (std::filesystem::exists(path))
                    grab = path;
            onDisplay("for w in $(xdotool search --pid " + std::to_string(pid) +
                      "); do xdotool key --window $w Escape; done");
        });
    done.store(true);
    climb.join();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;

    const std::string text = logText();
    const ParsedLog log = parseLog(text);
    EXPECT_TRUE(log.error.isEmpty()) << log.error.toStdString() << "\n" << text;
    ASSERT_GE(log.samples.size(), 2u) << text;
    // More than a second of run time, printed with two decimals: 1.003 is
    // "1.00".
    EXPECT_GE(log.samples[0].seconds.toDouble(), 1.0) << "the first sample comes after the first second";
    EXPECT_TRUE(endsWith(text, footer));

    ASSERT_FALSE(grab.empty()) << "no frame grabbed after the third sample";
    QImage frame(QString::fromStdString(grab));
    ASSERT_EQ(frame.width(), W);
    ASSERT_EQ(frame.height(), H);
    // The chart: x 170 to 1270, y 40 (120 degrees) to 220 (30 degrees). The
    // curve's points lie 1.1 pixels apart from x 171; the axes are green.
    const auto count = [&](int x0, int y0, int x1, int y1, auto&& test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const QRgb p = frame.pixel(x, y);
                n += test(qRed(p), qGreen(p), qBlue(p)) ? 1 : 0;
            }
        return n;
    };
    const auto orange = [](int r, int g, int b) { return r > 235 && std::abs(g - 178) < 12 && b < 75; };
    const auto green = [](int r, int g, int b) { return r < 40 && g > 215 && b < 40; };
    EXPECT_GE(count(171, 30, 190, 222, orange), 10) << "the orange curve beside the vertical axis";
    EXPECT_GE(count(200, 218, 1260, 222, green), 1000) << "the horizontal axis along the bottom";
    EXPECT_EQ(count(171, 0, 190, 25, orange), 0) << "nothing above 120 + 7 degrees";
    EXPECT_EQ(count(300, 0, W, H, orange), 0) << "the curve's orange is nowhere else in the frame";
}

// SIGTERM ends a run like Escape; the log still gets its closing line.
TEST_F(TemperatureRun, TerminationSignalClosesTheLog)
{
    fakeAmdCard("52250");
    ChildResult result =
        run({"/nogui", "/unattended", "/width=160", "/height=120", "/max_time=600000"}, {}, [&](int pid) {
            // The run is under way once its start sample is in the log.
            EXPECT_TRUE(waitForLogSamples(1, 60s)) << "no start sample";
            kill(pid, SIGTERM);
        });
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1) << result.err; // a benchmark that did not reach its limit
    const std::string text = logText();
    const ParsedLog log = parseLog(text);
    EXPECT_TRUE(log.error.isEmpty()) << log.error.toStdString() << "\n" << text;
    ASSERT_GE(log.samples.size(), 1u);
    EXPECT_EQ(log.samples[0].celsius, "52.25");
    EXPECT_TRUE(endsWith(text, footer)) << text;
}

// A frame that takes far longer than the stop wait (the engine's stall hook
// stands for a card too slow for its window): the program leaves without
// destructors, and the log still ends with its closing line.
TEST_F(TemperatureRun, StopWaitRunningOutStillClosesTheLog)
{
    REQUIRE_TEST_HOOKS();
    fakeAmdCard("70000");
    std::chrono::steady_clock::time_point signalled;
    ChildResult result = run({"/nogui", "/unattended", "/width=160", "/height=120", "/max_time=600000"},
                             {{"OV_TEST_FAULTS", "present:stall"}}, [&](int pid) {
                                 // into the second, stalled frame, however long the first took
                                 const auto deadline = std::chrono::steady_clock::now() + 60s;
                                 while (readFile(dir + "/orvane_trace.log").find("test hook: frame 2 held") ==
                                            std::string::npos &&
                                        std::chrono::steady_clock::now() < deadline)
                                     std::this_thread::sleep_for(50ms);
                                 signalled = std::chrono::steady_clock::now();
                                 kill(pid, SIGTERM);
                             });
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(readFile(dir + "/orvane_trace.log").find("test hook: frame 2 held"), std::string::npos)
        << "the stall never began";
    // The frame is held for 30 s; the program waits one second for it.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 20s) << "the program waited for the frame";
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(readFile(dir + "/orvane_trace.log").find("did not stop within 1000 ms"), std::string::npos);
    EXPECT_NE(readFile(dir + "/Tuftrun-Scores.txt").find("[Score=0]"), std::string::npos) << "reported all the same";
    const std::string text = logText();
    const ParsedLog log = parseLog(text);
    EXPECT_TRUE(log.error.isEmpty()) << log.error.toStdString() << "\n" << text;
    ASSERT_EQ(log.samples.size(), 1u) << "the start; the end step never came";
    EXPECT_EQ(log.samples[0].celsius, "70.00");
    EXPECT_TRUE(endsWith(text, footer)) << text;
}
