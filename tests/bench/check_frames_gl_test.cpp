// Check frames drawn in-process on a private Xvfb: the same picture whatever
// the run's spin, and the visible frames as they would be without them.
#include "bench/fur_benchmark.h"
#include "engine/orvane.h"
#include "engine/ov_test_hooks.h"
#include "ui/messages.h"
#include "tests/support/child_process.h"
#include "tests/support/gui_on_xvfb.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

using namespace Orvane_nsp;

namespace {

RunSettings runSettings;
RunStats runStats;
SystemSummary systemSummary;

// Draws frames of step 0 until `count` check results came back, at most 60 s.
std::vector<CheckFrameResult> awaitChecks(FurBenchmark& bench, size_t count)
{
    std::vector<CheckFrameResult> results;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (results.size() < count && std::chrono::steady_clock::now() < deadline) {
        bench.renderFrame(0.0f);
        CheckFrameResult result[4];
        const size_t n = bench.takeCheckFrameResults(result, 4);
        results.insert(results.end(), result, result + n);
    }
    return results;
}

} // namespace

TEST(CheckFramesGl, SamePictureWhateverTheSpinAndTheVisibleFrameUntouched)
{
    if (!ovTestHooks::available)
        GTEST_SKIP() << "the visible frames are read through the grab hook";
    testsupport::GuiOnXvfb gui{640, 480};
    ASSERT_TRUE(gui.running());
    setMessagesUnattended(true);
    Orvane::getInstance()->startup(nullptr);
    Orvane::getInstance()->killDummyRenderWindow();
    ovWindowSurface surface(ovSurfaceFormat(32, 24, 8, 0, false));
    surface.resize(64, 48);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface, 5000));
    runSettings.run_mode = 2;
    runSettings.check_interval_s = 1;
    runSettings.gl3_context = false;

    const std::string dir = testsupport::makeTempDir("tuftrun-check-gl");
    // Frames 2 and 3 are drawn at the same moment (steps of 0); a check
    // frame, drawn at its own spin, comes between them.
    ovTestHooks::setGrabs("2:" + dir + "/before.png,3:" + dir + "/after.png");
    FurBenchmark bench(runSettings, runStats, systemSummary);
    ASSERT_EQ(bench.buildScene(&surface, 64, 48), 0);
    bench.renderFrame(0.0f);
    bench.renderFrame(0.0f);
    ASSERT_TRUE(bench.startCheckFrame(0.5));
    bench.renderFrame(0.0f);
    const QImage before(QString::fromStdString(dir + "/before.png"));
    const QImage after(QString::fromStdString(dir + "/after.png"));
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(before == after) << "the check frame changed the visible frame";

    // More check frames, the torus turned further between each.
    std::vector<CheckFrameResult> results = awaitChecks(bench, 1);
    for (double t : {1.5, 2.5}) {
        bench.renderFrame(1.7f);
        ASSERT_TRUE(bench.startCheckFrame(t));
    }
    const std::vector<CheckFrameResult> later = awaitChecks(bench, 2);
    results.insert(results.end(), later.begin(), later.end());
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].reference);
    EXPECT_DOUBLE_EQ(results[0].time_s, 0.5);
    for (size_t i = 1; i < results.size(); ++i) {
        EXPECT_FALSE(results[i].reference);
        EXPECT_EQ(results[i].differing, 0u) << "check frame " << i;
    }
    EXPECT_DOUBLE_EQ(results[2].time_s, 2.5);

    bench.releaseScene();
    bench.releaseRenderContext();
    Orvane::getInstance()->shutdown(bench.takeRenderWindow());
    ovTestHooks::setGrabs("");
    std::filesystem::remove_all(dir);
}
