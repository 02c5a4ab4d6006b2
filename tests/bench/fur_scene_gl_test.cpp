// The scene built and drawn in-process on a private Xvfb: the cases a run of
// the program cannot reach (a window of height 0, frames asked for before the
// build and after the release).
#include "app/messages.h"
#include "app/run_settings.h"
#include "bench/fur_benchmark.h"
#include "engine/orvane.h"
#include "tests/support/xvfb_server.h"

#include <QGuiApplication>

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
    FurBenchmark bench;

    bench.renderFrame(0.016f); // before the build: nothing drawn, nothing presented
    EXPECT_EQ(engine->getPresentedFrameCount(), 0u);

    ASSERT_EQ(bench.buildScene(harness.surface.get(), 320, 0), 0);
    EXPECT_EQ(bench.sceneBuilt, 1);
    ASSERT_NE(bench.camera, nullptr);
    // The aspect ratio is the width: a finite projection, no division by zero.
    const ovMatrix4& projection = bench.camera->getProjectionMatrix();
    for (float value : projection.m)
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(projection.at(1, 1) / projection.at(0, 0), 320.0f, 0.01f);

    bench.renderFrame(0.016f);
    bench.renderFrame(0.016f);
    EXPECT_EQ(engine->getPresentedFrameCount(), 2u);
    EXPECT_EQ(bench.firstFrame, 0);
    EXPECT_FLOAT_EQ(bench.elapsedSeconds, 0.032f);

    bench.releaseScene();
    EXPECT_EQ(bench.sceneBuilt, 0);
    bench.renderFrame(0.016f); // after the release: nothing
    EXPECT_EQ(engine->getPresentedFrameCount(), 2u);
    bench.releaseRenderContext();
    engine->shutdown(bench.renderWindow);
}
