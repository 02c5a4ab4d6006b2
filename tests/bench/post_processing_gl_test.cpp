// The shipped example effects, built into a Stability Test scene in-process on
// a private Xvfb: each is read whole, compiles, loads its textures and draws;
// and texture files that are missing or not pictures.
#include "bench/fur_benchmark.h"
#include "engine/orvane.h"
#include "records/messages.h"
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "records/system_summary.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Orvane_nsp;

namespace {

RunSettings runSettings;
RunStats runStats;
SystemSummary systemSummary;

struct Example {
    const char* file; // in examples/post-processing, or written from `xml`
    FurShape shape;
    int textures; // loaded
    const char* xml = nullptr;
};

// The heat haze with a missing picture and a text file before its texture:
// neither loads, the real picture after them still does.
constexpr char badTextures[] =
    "<post_processing><texture filename=\"missing.png\"/><texture filename=\"greyscale.xml\"/>"
    "<texture filename=\"noise.png\" uniform_sampler_name=\"noiseMap\"/>"
    "<vertex_shader><![CDATA[#version 110\nvoid main() { gl_TexCoord[0] = gl_MultiTexCoord0;"
    " gl_Position = ftransform(); }\n]]></vertex_shader><pixel_shader><![CDATA[#version 110\n"
    "uniform sampler2D sceneBuffer; uniform sampler2D noiseMap;\nvoid main() { gl_FragColor ="
    " texture2D(sceneBuffer, gl_TexCoord[0].st) * texture2D(noiseMap, gl_TexCoord[0].st); }\n]]>"
    "</pixel_shader></post_processing>";

class ExampleEffect : public ::testing::TestWithParam<Example> {};

} // namespace

TEST_P(ExampleEffect, LoadsCompilesAndDraws)
{
    const Example example = GetParam();
    testsupport::XvfbServer xvfb{640, 480};
    ASSERT_TRUE(xvfb.running());
    // The effect file and its pictures, as a user would lay them out.
    const std::string dir = testsupport::makeTempDir("tuftrun-example");
    const std::filesystem::path examples = std::string(TUFTRUN_SOURCE_DIR) + "/examples/post-processing";
    for (const auto& entry : std::filesystem::directory_iterator(examples))
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
    if (example.xml)
        std::ofstream(dir + "/post-processing-fx.xml") << example.xml;
    else
        std::filesystem::copy_file(examples / example.file, std::filesystem::path(dir) / "post-processing-fx.xml");
    ASSERT_EQ(chdir(dir.c_str()), 0);

    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    static int argc = 1;
    static char name[] = "effect_test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    setMessagesUnattended(true);
    Orvane* engine = Orvane::getInstance();
    engine->startup(nullptr);
    engine->killDummyRenderWindow();
    ovTraceMgr::getInstance()->setTraceLevel(OV_TRACE_LEVEL::Info);
    ovWindowSurface surface(ovSurfaceFormat(32, 24, 8, 0, false));
    surface.resize(160, 120);
    surface.show();
    for (int i = 0; i < 200 && !surface.isExposedForRendering(); ++i) {
        QCoreApplication::processEvents();
        usleep(10'000);
    }
    runSettings.run_mode = 2;
    runSettings.add_post_processing = true;
    runSettings.msaa = 0;

    FurBenchmark bench(runSettings, runStats, systemSummary);
    ASSERT_EQ(bench.buildScene(&surface, 160, 120), 0);
    const PostProcessingPass& pass = bench.postProcessing();
    EXPECT_TRUE(pass.active());
    EXPECT_EQ(pass.meshShape(), example.shape);
    int loaded = 0;
    for (int i = 0; i < pass.desc().textureCount; ++i)
        loaded += pass.desc().textures[size_t(i)].texture ? 1 : 0;
    EXPECT_EQ(loaded, example.textures);
    bench.renderFrame(0.016f);
    bench.renderFrame(0.016f);
    EXPECT_EQ(engine->getPresentedFrameCount(), 2u);
    const std::string trace = testsupport::readFile(dir + "/orvane_trace.log");
    EXPECT_EQ(trace.find("Shader Error"), std::string::npos) << trace;
    EXPECT_NE(trace.find("createColorTarget \"PostProcessingEffect\""), std::string::npos) << trace;

    bench.releaseScene();
    EXPECT_FALSE(pass.active());
    bench.releaseRenderContext();
    engine->shutdown(bench.takeRenderWindow());
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleEffect,
                         ::testing::Values(Example{"greyscale.xml", FurShape::Torus, 0},
                                           Example{"sepia-vignette.xml", FurShape::Cube, 0},
                                           Example{"heat-haze.xml", FurShape::Torus, 1},
                                           Example{"bad-textures.xml", FurShape::Torus, 1, badTextures}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
