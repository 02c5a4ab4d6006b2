// The real program with no display server at all ("/offscreen"): DISPLAY and
// WAYLAND_DISPLAY unset, the context made through EGL. Its frames are read
// back through the engine's grab hook and compared with the same frame drawn
// in a window under Xvfb.
#include "engine/ov_test_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/json_file.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/results_schema.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <QImage>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace testsupport;

#define REQUIRE_TEST_HOOKS()                                                                                 \
    if (!Orvane_nsp::ovTestHooks::available)                                                                 \
    GTEST_SKIP() << "built without the engine's test hooks"

namespace {

constexpr auto runLimit = std::chrono::milliseconds(120000);

// The program with no display of any kind in its environment.
ChildResult runOffscreen(std::vector<std::string> arguments, const std::string& dir,
                         std::map<std::string, std::string> environment = {},
                         std::function<void(int)> whileRunning = {})
{
    ChildOptions options =
        tuftrunOptions(std::move(arguments), dir, std::move(environment), runLimit, std::move(whileRunning));
    options.unsetEnvironment.insert(options.unsetEnvironment.end(), {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    return runChild(TUFTRUN_BINARY, options);
}

// Mean absolute difference per channel over the whole picture, 0 to 255.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

class OffscreenRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    QImage load(const std::string& name) const
    {
        return QImage(QString::fromStdString(dir + "/" + name)).convertToFormat(QImage::Format_RGB32);
    }
    std::string dir = makeTempDir("tuftrun-offscreen");
};

} // namespace

// The first frame is drawn at the run's time 0 in both runs, so the pose,
// background, logo and overlay are the same: the off-screen frame must be the
// windowed one, with and without multisampling (resolved before it is read).
TEST_F(OffscreenRun, FirstFrameIsTheWindowedRunsFrame)
{
    REQUIRE_TEST_HOOKS();
    XvfbServer xvfb{640, 480};
    ASSERT_TRUE(xvfb.running());
    for (const char* msaa : {"/msaa=0", "/msaa=4"}) {
        SCOPED_TRACE(msaa);
        const std::vector<std::string> arguments = {"/nogui", "/unattended", "/width=96", "/height=72",
                                                    "/max_frames=1", msaa};
        const ChildResult windowed = runTuftrun(xvfb.display(), arguments, dir,
                                                {{"OV_TEST_GRAB", "1:" + dir + "/windowed.png"}}, runLimit);
        ASSERT_FALSE(windowed.timedOut);
        std::vector<std::string> offscreenArguments = arguments;
        offscreenArguments.push_back("/offscreen");
        const ChildResult offscreen =
            runOffscreen(offscreenArguments, dir, {{"OV_TEST_GRAB", "1:" + dir + "/offscreen.png"}});
        ASSERT_FALSE(offscreen.timedOut);

        const QImage reference = load("windowed.png"), frame = load("offscreen.png");
        ASSERT_EQ(reference.size(), QSize(96, 72));
        ASSERT_EQ(frame.size(), QSize(96, 72)) << offscreen.err;
        EXPECT_LT(meanDifference(frame, reference), 1.5);
        // Not a blank picture that happens to match a blank one: the frame
        // has the dark background and the bright fur and text.
        int dark = 0, bright = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const int grey = qGray(frame.pixel(x, y));
                dark += grey < 60 ? 1 : 0;
                bright += grey > 150 ? 1 : 0;
            }
        EXPECT_GT(dark, 50);
        EXPECT_GT(bright, 50);
    }
}

// A frame-limited Benchmarking run: the score log, the results record and
// the temperature log, with the card's temperature read from a fake sysfs
// tree, exactly as in a window; the vertical-sync warning has no place where
// nothing is swapped.
TEST_F(OffscreenRun, FrameLimitedRunWritesScoreResultsAndTemperatures)
{
    testsupport::FakeSysfs card{dir + "/sys"};
    card.card(0, "0x1002", "0x73bf", true);
    card.temperature(0, 0, "52250\n");
    const ChildResult run =
        runOffscreen({"/offscreen", "/width=64", "/height=48", "/max_frames=3", "/log_temperature",
                      "/results=" + dir + "/results.json"},
                     dir, {{"TUFTRUN_SYSFS_ROOT", card.root()}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.out.find("[ SCORE: "), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Vertical sync could not be turned off"), std::string::npos) << run.err;
    EXPECT_NE(readFile(dir + "/Tuftrun-Scores.txt").find("[Resolution=64x48]"), std::string::npos);

    EXPECT_EQ(resultsSchemaProblems(dir + "/results.json"), "");
    const QJsonObject results = readJsonObject(dir + "/results.json");
    const QJsonObject runPart = results["run"].toObject();
    EXPECT_EQ(runPart["width"].toInt(), 64);
    EXPECT_EQ(runPart["height"].toInt(), 48);
    EXPECT_EQ(runPart["ended"].toString(), "limit") << readFile(dir + "/results.json");
    EXPECT_EQ(runPart["limit"].toObject()["value"].toInt(), 3);
    // The limit is met in the loop turn after the third frame, whose frame
    // is drawn too while the window (here: the loop) closes.
    EXPECT_GE(results["score"].toObject()["frames"].toInt(), 3);

    const std::string log = readFile(dir + "/gpu-temperature.xml");
    EXPECT_NE(log.find("52.25"), std::string::npos) << log;
}

// A Stability Test has no limit and no window: "/screenshot_every" takes its
// pictures, and a termination signal ends it the orderly way (status 0, the
// results record written).
TEST_F(OffscreenRun, StabilityTestTakesTimedScreenshotsAndEndsOnSignal)
{
    const std::string picture = dir + "/tuftrun_000000.jpg";
    bool pictureSeen = false;
    const ChildResult run = runOffscreen(
        {"/offscreen", "/run_mode=2", "/width=64", "/height=48", "/screenshot_every=1",
         "/results=" + dir + "/results.json"},
        dir, {}, [&](int pid) {
            pictureSeen = waitForFile(picture, std::chrono::milliseconds(60000));
            ::kill(pid, SIGTERM);
        });
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(pictureSeen) << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(QImage(QString::fromStdString(picture)).size(), QSize(64, 48));
    EXPECT_EQ(readJsonObject(dir + "/results.json")["run"].toObject()["mode"].toString(), "stability");
}

// With no display at all and no "/offscreen", the message says how to run.
TEST_F(OffscreenRun, WithoutAnyDisplayTheMessageNamesOffscreen)
{
    const ChildResult run = runOffscreen({"/nogui", "/unattended"}, dir);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("Could not open a display."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/offscreen"), std::string::npos) << run.err;
}

// "/list_gpus" needs no display: one line per EGL device, here Mesa's
// software device, which has no DRM node and no PCI ids.
TEST_F(OffscreenRun, ListGpusPrintsTheEglDevices)
{
    const ChildResult run = runOffscreen({"/list_gpus"}, dir);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("0: llvmpipe"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[software], PCI -, DRM node -"), std::string::npos) << run.out;
}

// "/gpu=N" renders on EGL device N through the device platform (the trace log
// names it); a device that does not exist ends the program before anything
// starts, saying how many there are.
TEST_F(OffscreenRun, GpuChoosesTheEglDevice)
{
    const ChildResult chosen = runOffscreen({"/offscreen", "/gpu=0", "/width=64", "/height=48", "/max_frames=1"}, dir);
    ASSERT_FALSE(chosen.timedOut);
    EXPECT_NE(chosen.out.find("[ SCORE: "), std::string::npos) << chosen.err;
    EXPECT_NE(readFile(dir + "/orvane_trace.log").find("off-screen context: EGL device 0"), std::string::npos);

    const ChildResult missing = runOffscreen({"/offscreen", "/gpu=1", "/max_frames=1"}, dir);
    ASSERT_FALSE(missing.timedOut);
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("there is no GPU 1: EGL shows 1 device"), std::string::npos) << missing.err;
}
