// The scene built and drawn in-process on a private Xvfb: the cases a run of
// the program cannot reach (a window of height 0, frames asked for before the
// build and after the release).
#include "app/messages.h"
#include "app/run_settings.h"
#include "app/system_summary.h"
#include "bench/fur_benchmark.h"
#include "bench/run_stats.h"
#include "engine/orvane.h"
#include "engine/ov_test_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Orvane_nsp;

namespace {

struct SceneHarness {
    testsupport::XvfbServer xvfb{640, 480};
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<ovWindowSurface> surface;

    bool start(int surfaceWidth, int surfaceHeight)
    {
        if (!xvfb.running())
            return false;
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        static int argc = 1;
        static char name[] = "scene_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        setMessagesUnattended(true);
        Orvane::getInstance()->startup(nullptr);
        Orvane::getInstance()->killDummyRenderWindow();
        surface = std::make_unique<ovWindowSurface>(ovSurfaceFormat(32, 24, 8, 0, false));
        surface->resize(surfaceWidth, surfaceHeight);
        surface->show();
        for (int i = 0; i < 200 && !surface->isExposedForRendering(); ++i) {
            QCoreApplication::processEvents();
            usleep(10'000);
        }
        runSettings.run_mode = 1;
        runSettings.time_based = 1;
        runSettings.max_time = 1000;
        runSettings.msaa = 0;
        runSettings.gl3_context = false;
        return true;
    }
};

} // namespace

TEST(FurSceneGl, ZeroHeightWindowAndFramesOutsideTheBuiltState)
{
    SceneHarness harness;
    ASSERT_TRUE(harness.start(320, 1));
    Orvane* engine = Orvane::getInstance();
    FurBenchmark bench(runSettings, runStats, systemSummary);

    bench.renderFrame(0.016f); // before the build: nothing drawn, nothing presented
    EXPECT_EQ(engine->getPresentedFrameCount(), 0u);

    ASSERT_EQ(bench.buildScene(harness.surface.get(), 320, 0), 0);
    EXPECT_TRUE(bench.sceneBuilt());
    ASSERT_NE(bench.objects().camera, nullptr);
    // The aspect ratio is the width: a finite projection, no division by zero.
    const ovMatrix4& projection = bench.objects().camera->getProjectionMatrix();
    for (float value : projection.m)
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(projection.at(1, 1) / projection.at(0, 0), 320.0f, 0.01f);

    bench.renderFrame(0.016f);
    bench.renderFrame(0.016f);
    EXPECT_EQ(engine->getPresentedFrameCount(), 2u);
    EXPECT_FALSE(bench.firstFrame());
    EXPECT_FLOAT_EQ(bench.elapsedSeconds(), 0.032f);

    bench.releaseScene();
    EXPECT_FALSE(bench.sceneBuilt());
    bench.renderFrame(0.016f); // after the release: nothing
    EXPECT_EQ(engine->getPresentedFrameCount(), 2u);
    bench.releaseRenderContext();
    engine->shutdown(bench.takeRenderWindow());
}

TEST(FurSceneGl, ProgressBarGrowsByTheWidthOverTheTimeLimit)
{
    SceneHarness harness;
    ASSERT_TRUE(harness.start(320, 240));
    runSettings.max_time = 10000; // 32 pixels per second at 320 pixels
    const std::string dir = testsupport::makeTempDir("tuftrun-bar");
    ovTestHooks::setGrabs("3:" + dir + "/bar.png");
    FurBenchmark bench(runSettings, runStats, systemSummary);
    ASSERT_EQ(bench.buildScene(harness.surface.get(), 320, 240), 0);
    ASSERT_NE(bench.objects().progressBar, nullptr);
    // Overlay coordinates: the bar starts one pixel wide at the left edge.
    EXPECT_FLOAT_EQ(bench.objects().progressBar->getVertexPosition(1).x - bench.objects().progressBar->getVertexPosition(0).x, 1.0f);

    for (float step : {2.0f, 2.0f, 2.2f})
        bench.renderFrame(step);
    // 6.2 s of 10 s: the right-hand corners (relative to the bar's centre)
    // moved 198.4 pixels, the left-hand ones stayed.
    EXPECT_FLOAT_EQ(bench.objects().progressBar->getVertexPosition(0).x, -0.5f);
    EXPECT_FLOAT_EQ(bench.objects().progressBar->getVertexPosition(2).x, -0.5f);
    EXPECT_NEAR(bench.objects().progressBar->getVertexPosition(1).x, 0.5f + 198.4f, 1e-2f);
    EXPECT_NEAR(bench.objects().progressBar->getVertexPosition(3).x, 0.5f + 198.4f, 1e-2f);
    EXPECT_FLOAT_EQ(bench.objects().progressBar->getTripod()->getPosition().x, 1.0f - 160.0f);

    // In the frame: bar up to about x = 199.9 from the left, the strip after it.
    QImage frame(QString::fromStdString(dir + "/bar.png"));
    ASSERT_FALSE(frame.isNull());
    auto isBar = [&](int x, int y) {
        const QRgb p = frame.pixel(x, y);
        return qGreen(p) <= 26 && qRed(p) >= 48;
    };
    auto isStrip = [&](int x, int y) {
        const QRgb p = frame.pixel(x, y);
        return qGreen(p) >= 37 && qRed(p) >= 57;
    };
    for (int x : {2, 150, 190, 197})
        EXPECT_TRUE(isBar(x, 116)) << x;
    for (int x : {203, 250, 318})
        EXPECT_TRUE(isStrip(x, 116)) << x;
    EXPECT_FALSE(isBar(150, 125)); // the bar is 14 pixels tall around y = 110
    bench.releaseScene();
    bench.releaseRenderContext();
    Orvane::getInstance()->shutdown(bench.takeRenderWindow());
}
