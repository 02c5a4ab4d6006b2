// The scene built and drawn in-process on a private Xvfb: the cases a run of
// the program cannot reach (a window of height 0, frames asked for before the
// build and after the release).
#include "ui/messages.h"
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "records/system_summary.h"
#include "bench/fur_benchmark.h"
#include "records/run_stats.h"
#include "bench/shell_pass.h"
#include "engine/orvane.h"
#include "engine/ov_test_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/gui_on_xvfb.h"

#include <QGuiApplication>
#include <QTest>
#include <QImage>
#include <QOpenGLFunctions_2_0>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Orvane_nsp;

namespace {

// This suite's own records, as the program's are to its scene.
RunSettings runSettings;
RunStats runStats;
SystemSummary systemSummary;

struct SceneHarness {
    testsupport::GuiOnXvfb gui{640, 480};
    std::unique_ptr<ovWindowSurface> surface;

    bool start(int surfaceWidth, int surfaceHeight)
    {
        if (!gui.running())
            return false;
        setMessagesUnattended(true);
        Orvane::getInstance()->startup(nullptr);
        Orvane::getInstance()->killDummyRenderWindow();
        surface = std::make_unique<ovWindowSurface>(ovSurfaceFormat(32, 24, 8, 0, false));
        surface->resize(surfaceWidth, surfaceHeight);
        surface->show();
        // Bounded: a window that never shows fails the start.
        const bool exposed = QTest::qWaitForWindowExposed(surface.get(), 5000);
        runSettings.run_mode = 1;
        runSettings.time_based = 1;
        runSettings.max_time = 1000;
        runSettings.msaa = 0;
        runSettings.gl3_context = false;
        return exposed;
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
    EXPECT_FLOAT_EQ(bench.objects().progressBar->getVertexPosition(1).x -
                        bench.objects().progressBar->getVertexPosition(0).x,
                    1.0f);

    for (float step : {2.0f, 2.0f, 2.2f})
        bench.renderFrame(step);
    // 6.2 s of 10 s: the right-hand corners (relative to the bar's centre)
    // moved 198.4 pixels, the left-hand ones stayed.
    EXPECT_FLOAT_EQ(bench.objects().progressBar->getVertexPosition(0).x, -0.5f);
    EXPECT_FLOAT_EQ(bench.objects().progressBar->getVertexPosition(2).x, -0.5f);
    EXPECT_NEAR(bench.objects().progressBar->getVertexPosition(1).x, 0.5f + 198.4f, 1e-2f);
    EXPECT_NEAR(bench.objects().progressBar->getVertexPosition(3).x, 0.5f + 198.4f, 1e-2f);
    EXPECT_FLOAT_EQ(bench.objects().progressBar->getTripod()->getPosition().x, 1.0f - 160.0f);

    // In the frame (read back through the grab hook): bar up to about
    // x = 199.9 from the left, the strip after it.
    if (ovTestHooks::available) {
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
    }
    bench.releaseScene();
    bench.releaseRenderContext();
    Orvane::getInstance()->shutdown(bench.takeRenderWindow());
}

namespace {

// Reads back, at every shell's draw, what the GL state holds: the two per-shell
// uniforms of the bound program and the texture on the active unit.
struct ShellReadBack : ShellPassProbe {
    struct Shell {
        int32_t index;
        float layer, furLength;
        GLint activeUnit, boundTexture;
    };
    std::vector<Shell> shells;
    GLint layerLocation = -1, lengthLocation = -1;

    void shellDrawn(int32_t index) override
    {
        QOpenGLFunctions_2_0* gl = ovRenderer::m_pInstance->gl();
        GLint program = 0;
        gl->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        layerLocation = gl->glGetUniformLocation(GLuint(program), "Layer");
        lengthLocation = gl->glGetUniformLocation(GLuint(program), "FurLength");
        Shell shell{index, -1.0f, -1.0f, 0, 0};
        if (program && layerLocation >= 0 && lengthLocation >= 0) {
            gl->glGetUniformfv(GLuint(program), layerLocation, &shell.layer);
            gl->glGetUniformfv(GLuint(program), lengthLocation, &shell.furLength);
        }
        gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &shell.activeUnit);
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &shell.boundTexture);
        shells.push_back(shell);
    }
};

} // namespace

// The shell loop as the frame runs it: every shell drawn once, with its own
// layer fraction and fur length in the shader and its layer texture on unit 1;
// afterwards no program is bound and unit 0 is active again.
TEST(FurSceneGl, ShellPassDrawsEveryShellWithItsLayerAndTexture)
{
    SceneHarness harness;
    ASSERT_TRUE(harness.start(64, 48));
    FurBenchmark bench(runSettings, runStats, systemSummary);
    ASSERT_EQ(bench.buildScene(harness.surface.get(), 64, 48), 0);
    const FurConstants& constants = bench.constants();
    ASSERT_EQ(constants.shellCount, 100);
    ASSERT_EQ(constants.maxFurLength, 15.0f);
    const std::vector<ovTexture*>& layers = bench.objects().furTextures;
    ASSERT_EQ(layers.size(), 10u);
    for (ovTexture* layer : layers) {
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->glName(), 0u); // uploaded while the scene was built
    }

    ShellReadBack readBack;
    ShellPass pass(&readBack);
    pass.draw(bench.objects(), constants, 0.0f);

    ASSERT_GE(readBack.layerLocation, 0);
    ASSERT_GE(readBack.lengthLocation, 0);
    ASSERT_EQ(readBack.shells.size(), 100u);
    for (int32_t i = 0; i < 100; ++i) {
        const ShellReadBack::Shell& shell = readBack.shells[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(shell.index, i);
        const float layer = float(i + 1) / 100.0f;
        EXPECT_EQ(shell.layer, layer);
        EXPECT_EQ(shell.furLength, layer * 15.0f);
        EXPECT_EQ(shell.activeUnit, GL_TEXTURE1);
        // Ten shells per texture, except that 70 and 90 still use 6 and 8.
        const int32_t texture = i == 70 ? 6 : i == 90 ? 8 : i / 10;
        EXPECT_EQ(GLuint(shell.boundTexture), layers[size_t(texture)]->glName());
    }
    EXPECT_EQ(readBack.shells.front().layer, 0.01f); // no shell at length 0
    EXPECT_EQ(readBack.shells.back().furLength, 15.0f);

    QOpenGLFunctions_2_0* gl = ovRenderer::m_pInstance->gl();
    GLint program = -1, unit = 0;
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(unit, GL_TEXTURE0);

    bench.releaseScene();
    bench.releaseRenderContext();
    Orvane::getInstance()->shutdown(bench.takeRenderWindow());
}
