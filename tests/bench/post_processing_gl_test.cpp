// The shipped example effects, built into a Stability Test scene in-process on
// a private Xvfb: each is read whole, compiles, loads its textures and draws
// what it promises; texture files that are missing or not pictures; and the
// uniforms the pass hands every effect.
#include "bench/fur_benchmark.h"
#include "engine/orvane.h"
#include "engine/ov_test_hooks.h"
#include "ui/messages.h"
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "records/system_summary.h"
#include "tests/support/child_process.h"
#include "tests/support/pixels.h"
#include "tests/support/gui_on_xvfb.h"

#include <QGuiApplication>
#include <QTest>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Orvane_nsp;
using testsupport::countPixels;

namespace {

RunSettings runSettings;
RunStats runStats;
SystemSummary systemSummary;

struct Example {
    const char* file; // in examples/post-processing, or written from `xml`
    FurShape shape;
    int textures; // loaded
    const char* xml = nullptr;
    // What the effect does to the frame, beside `plain`: the same scene and
    // pose through a pass-through effect, which draws the scene as it is.
    void (*check)(const QImage& frame, const QImage& plain) = nullptr;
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

// Shown in the test's name as its file, not as the bytes of the struct.
void PrintTo(const Example& example, std::ostream* out) { *out << example.file; }

std::string passThroughEffect(FurShape shape)
{
    return std::string("<post_processing shape=\"") + (shape == FurShape::Cube ? "cube" : "torus") +
           "\"><vertex_shader><![CDATA[#version 110\nvoid main() { gl_TexCoord[0] = gl_MultiTexCoord0;"
           " gl_Position = ftransform(); }\n]]></vertex_shader><pixel_shader><![CDATA[#version 110\n"
           "uniform sampler2D sceneBuffer;\nvoid main() { gl_FragColor = texture2D(sceneBuffer,"
           " gl_TexCoord[0].st); }\n]]></pixel_shader></post_processing>";
}

class ExampleEffect : public ::testing::TestWithParam<Example> {};

// A Stability Test scene with the post-processing pass, built in-process on a
// private Xvfb from an effect file (and its pictures) in a directory of its
// own; frame 2 is read back through the engine's grab hook.
class EffectScene {
public:
    static constexpr int width = 320, height = 240;

    // `dir` holds post-processing-fx.xml and the pictures it names.
    explicit EffectScene(const std::string& dir) : dir_(dir)
    {
        if (!gui_.running() || chdir(dir.c_str()) != 0)
            return;
        setMessagesUnattended(true);
        engine_ = Orvane::getInstance();
        engine_->startup(nullptr);
        engine_->killDummyRenderWindow();
        ovTraceMgr::getInstance()->setTraceLevel(OV_TRACE_LEVEL::Info);
        surface_ = std::make_unique<ovWindowSurface>(ovSurfaceFormat(32, 24, 8, 0, false));
        surface_->resize(width, height);
        surface_->show();
        // Bounded: a window that never shows leaves the scene unbuilt.
        if (!QTest::qWaitForWindowExposed(surface_.get(), 5000))
            return;
        runSettings.run_mode = 2;
        runSettings.add_post_processing = true;
        runSettings.msaa = 0;
        bench_ = std::make_unique<FurBenchmark>(runSettings, runStats, systemSummary);
        built_ = bench_->buildScene(surface_.get(), width, height) == 0;
    }
    ~EffectScene()
    {
        if (!bench_)
            return;
        bench_->releaseScene();
        bench_->releaseRenderContext();
        engine_->shutdown(bench_->takeRenderWindow());
    }

    bool built() const { return built_; }
    // The scene built again in the same engine and window (one toolkit and
    // one driver start a process), from the effect file in `dir`.
    bool rebuildFrom(const std::string& dir)
    {
        bench_->releaseScene();
        dir_ = dir;
        built_ = chdir(dir.c_str()) == 0 && bench_->buildScene(surface_.get(), width, height) == 0;
        return built_;
    }
    FurBenchmark& bench() { return *bench_; }
    Orvane& engine() { return *engine_; }
    // Two frames, the run `elapsedMs` in; the second as drawn, or a null
    // picture without the engine's test hooks.
    QImage drawTwoFrames(uint32_t elapsedMs)
    {
        const std::string grab = dir_ + "/frame2.png";
        // Counted over the process: a scene built after another goes on
        // from the first one's count.
        ovTestHooks::setGrabs(std::to_string(engine_->getPresentedFrameCount() + 2) + ":" + grab);
        runStats.elapsed_ms.store(elapsedMs);
        bench_->renderFrame(0.016f);
        bench_->renderFrame(0.016f);
        ovTestHooks::setGrabs("");
        return QImage(QString::fromStdString(grab)).convertToFormat(QImage::Format_RGB32);
    }

private:
    std::string dir_;
    testsupport::GuiOnXvfb gui_{640, 480};
    Orvane* engine_ = nullptr;
    std::unique_ptr<ovWindowSurface> surface_;
    std::unique_ptr<FurBenchmark> bench_;
    bool built_ = false;
};

} // namespace

TEST_P(ExampleEffect, LoadsCompilesAndDraws)
{
    const Example example = GetParam();
    // The effect file and its pictures, as a user would lay them out.
    const std::string dir = testsupport::makeTempDir("tuftrun-example");
    const std::filesystem::path examples = std::string(TUFTRUN_SOURCE_DIR) + "/examples/post-processing";
    for (const auto& entry : std::filesystem::directory_iterator(examples))
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
    if (example.xml)
        std::ofstream(dir + "/post-processing-fx.xml") << example.xml;
    else
        std::filesystem::copy_file(examples / example.file, std::filesystem::path(dir) / "post-processing-fx.xml");

    EffectScene scene(dir);
    ASSERT_TRUE(scene.built());
    const PostProcessingPass& pass = scene.bench().postProcessing();
    EXPECT_TRUE(pass.active());
    EXPECT_EQ(pass.meshShape(), example.shape);
    int loaded = 0;
    for (int i = 0; i < pass.desc().textureCount; ++i)
        loaded += pass.desc().textures[size_t(i)].texture ? 1 : 0;
    EXPECT_EQ(loaded, example.textures);
    const QImage frame = scene.drawTwoFrames(1000);
    EXPECT_EQ(scene.engine().getPresentedFrameCount(), 2u);
    const std::string trace = testsupport::readFile(dir + "/orvane_trace.log");
    EXPECT_EQ(trace.find("Shader Error"), std::string::npos) << trace;
    EXPECT_NE(trace.find("createColorTarget \"PostProcessingEffect\""), std::string::npos) << trace;
    scene.bench().releaseScene();
    EXPECT_FALSE(pass.active());
    if (!ovTestHooks::available)
        GTEST_SKIP() << "built without the engine's test hooks, which read the frame back";
    ASSERT_EQ(frame.width(), EffectScene::width);

    // The same scene through an effect that changes nothing: a frame that
    // the effect's own would equal if its shader were never used.
    const std::string plainDir = testsupport::makeTempDir("tuftrun-example-plain");
    std::ofstream(plainDir + "/post-processing-fx.xml") << passThroughEffect(example.shape);
    ASSERT_TRUE(scene.rebuildFrom(plainDir));
    const QImage plain = scene.drawTwoFrames(1000);
    ASSERT_EQ(plain.width(), EffectScene::width);
    example.check(frame, plain);
}

// What the pass hands its shader, read back from a diagnostic effect that
// paints it: the scene's size in the red and green of the left quarter, the
// picture on its sampler's unit in the second quarter (a picture that is
// missing comes before it in the file, so it is the second texture), the
// run's elapsed seconds in the third, and the scene's middle row from unit 0
// in the last.
TEST(EffectUniforms, ReachTheShader)
{
    if (!ovTestHooks::available)
        GTEST_SKIP() << "built without the engine's test hooks, which read the frame back";
    const std::string dir = testsupport::makeTempDir("tuftrun-uniforms");
    QImage probe(4, 4, QImage::Format_RGB32);
    probe.fill(qRgb(40, 200, 90));
    ASSERT_TRUE(probe.save(QString::fromStdString(dir + "/probe.png"), "PNG"));
    std::ofstream(dir + "/post-processing-fx.xml")
        << "<post_processing><texture filename=\"missing.png\"/>"
           "<texture filename=\"probe.png\" uniform_sampler_name=\"probe\"/>"
           "<vertex_shader><![CDATA[#version 110\nvoid main() { gl_TexCoord[0] = gl_MultiTexCoord0;"
           " gl_Position = ftransform(); }\n]]></vertex_shader><pixel_shader><![CDATA[#version 110\n"
           "uniform sampler2D sceneBuffer; uniform sampler2D probe; uniform int sceneWidth;\n"
           "uniform int sceneHeight; uniform float elapsedTime;\n"
           "void main() { vec2 st = gl_TexCoord[0].st;\n"
           "  if (st.x < 0.25) gl_FragColor = vec4(float(sceneWidth) / 400.0, float(sceneHeight) / 400.0, 0.0, 1.0);\n"
           "  else if (st.x < 0.5) gl_FragColor = texture2D(probe, st);\n"
           "  else if (st.x < 0.75) gl_FragColor = vec4(elapsedTime / 10.0, 0.0, 0.0, 1.0);\n"
           "  else gl_FragColor = vec4(texture2D(sceneBuffer, vec2(st.x, 0.5)).rgb, 1.0); }\n"
           "]]></pixel_shader></post_processing>";

    EffectScene scene(dir);
    ASSERT_TRUE(scene.built());
    const QImage frame = scene.drawTwoFrames(2500); // elapsedTime 2.5: red 0.25
    ASSERT_EQ(frame.width(), EffectScene::width);
    const auto near = [](QRgb p, int r, int g, int b) {
        return std::abs(qRed(p) - r) <= 2 && std::abs(qGreen(p) - g) <= 2 && std::abs(qBlue(p) - b) <= 2;
    };
    // A row below the overlay's text and the logo.
    const int y = 225;
    EXPECT_TRUE(near(frame.pixel(40, y), 204, 153, 0)) << std::hex << frame.pixel(40, y); // 320 and 240 of 400
    EXPECT_TRUE(near(frame.pixel(120, y), 40, 200, 90)) << std::hex << frame.pixel(120, y);
    EXPECT_TRUE(near(frame.pixel(200, y), 64, 0, 0)) << std::hex << frame.pixel(200, y);
    // The scene's middle row (fur and background), neither one of the bands
    // above nor black, as from an unbound unit or the cleared target.
    int sceneColours = 0;
    for (int x = 250; x < 310; ++x) {
        const QRgb p = frame.pixel(x, y);
        sceneColours += qRed(p) + qGreen(p) + qBlue(p) > 60 && !near(p, 40, 200, 90) && !near(p, 64, 0, 0) ? 1 : 0;
    }
    EXPECT_GT(sceneColours, 30);
}

namespace {

// A box of fur and background with no overlay text over it.
constexpr int boxX0 = 140, boxY0 = 122, boxX1 = 220, boxY1 = 200;
constexpr int boxArea = (boxX1 - boxX0) * (boxY1 - boxY0);

// The mean of the three channels over a rectangle.
double meanLevel(const QImage& image, int x0, int y0, int x1, int y1)
{
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QRgb p = image.pixel(x, y);
            sum += (qRed(p) + qGreen(p) + qBlue(p)) / 3.0;
        }
    return sum / double((x1 - x0) * (y1 - y0));
}

void expectGreyscale(const QImage& frame, const QImage& plain)
{
    const auto grey = [](QRgb p) {
        return std::abs(qRed(p) - qGreen(p)) <= 2 && std::abs(qGreen(p) - qBlue(p)) <= 2;
    };
    const auto lit = [](QRgb p) { return qGray(p) > 40; };
    EXPECT_EQ(countPixels(frame, boxX0, boxY0, boxX1, boxY1, grey), boxArea);
    EXPECT_GT(countPixels(frame, boxX0, boxY0, boxX1, boxY1, lit), boxArea / 4);
    // The scene there has colours of its own.
    EXPECT_LT(countPixels(plain, boxX0, boxY0, boxX1, boxY1, grey), boxArea / 2);
}

void expectSepiaWithVignette(const QImage& frame, const QImage& plain)
{
    // Sepia: every colour is a multiple of one tone, green 0.889 and blue
    // 0.693 of red whatever the scene's colour (the vignette scales all three
    // alike), told where red is neither clipped nor too dark to measure.
    const auto measurable = [](QRgb p) { return qRed(p) >= 40 && qRed(p) <= 250; };
    const auto sepiaTone = [&](QRgb p) {
        const double red = qRed(p), slack = 2.0 + 0.02 * red;
        return !measurable(p) ||
               (std::abs(qGreen(p) - 0.889 * red) <= slack && std::abs(qBlue(p) - 0.693 * red) <= slack);
    };
    EXPECT_EQ(countPixels(frame, boxX0, boxY0, boxX1, boxY1, sepiaTone), boxArea);
    EXPECT_GT(countPixels(frame, boxX0, boxY0, boxX1, boxY1, measurable), boxArea / 4);
    EXPECT_LT(countPixels(plain, boxX0, boxY0, boxX1, boxY1, sepiaTone), boxArea / 2) << "the scene is sepia already";
    // The vignette: by the right-hand edge (below the overlay's texts) the
    // frame is far darker than the scene there, in the middle it is not.
    const double edge = meanLevel(frame, 308, 150, 320, 190), plainEdge = meanLevel(plain, 308, 150, 320, 190);
    const double middle = meanLevel(frame, boxX0, boxY0, boxX1, boxY1);
    const double plainMiddle = meanLevel(plain, boxX0, boxY0, boxX1, boxY1);
    EXPECT_LT(edge, 0.6 * plainEdge) << "the scene's " << plainEdge;
    EXPECT_GT(middle, 0.9 * plainMiddle) << "the scene's " << plainMiddle;
}

// The heat haze moves the scene by a few pixels: the edges in the picture
// change, the picture as a whole does not.
void expectHaze(const QImage& frame, const QImage& plain)
{
    int moved = 0;
    for (int y = boxY0; y < boxY1; ++y)
        for (int x = boxX0; x < boxX1; ++x)
            moved += testsupport::channelDifference(frame.pixel(x, y), plain.pixel(x, y)) > 24 ? 1 : 0;
    EXPECT_GT(moved, boxArea / 100);
    EXPECT_LT(testsupport::meanDifference(frame, plain, boxX0, boxY0, boxX1, boxY1), 8.0);
    EXPECT_NEAR(meanLevel(frame, boxX0, boxY0, boxX1, boxY1), meanLevel(plain, boxX0, boxY0, boxX1, boxY1), 2.0);
}

// The scene times the noise picture (about half bright on average): the
// scene, darker, and not black as from a missing picture.
void expectDarkenedByNoise(const QImage& frame, const QImage& plain)
{
    const double level = meanLevel(frame, boxX0, boxY0, boxX1, boxY1);
    const double plainLevel = meanLevel(plain, boxX0, boxY0, boxX1, boxY1);
    EXPECT_LT(level, 0.75 * plainLevel) << "the scene's " << plainLevel;
    EXPECT_GT(level, 0.25 * plainLevel) << "the scene's " << plainLevel;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Examples, ExampleEffect,
                         ::testing::Values(Example{"greyscale.xml", FurShape::Torus, 0, nullptr, expectGreyscale},
                                           Example{"sepia-vignette.xml", FurShape::Cube, 0, nullptr,
                                                   expectSepiaWithVignette},
                                           Example{"heat-haze.xml", FurShape::Torus, 1, nullptr, expectHaze},
                                           Example{"bad-textures.xml", FurShape::Torus, 1, badTextures,
                                                   expectDarkenedByNoise}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
