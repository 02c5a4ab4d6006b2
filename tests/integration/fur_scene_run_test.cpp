// The real program under a private Xvfb: frames read back through the
// engine's grab hook (the back buffer just before it is shown), and the scene
// build's failures through the engine's fault hooks.
#include "bench/assets/embedded_assets.h"
#include "engine/ov_test_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/pixels.h"
#include "tests/support/test_hooks.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

using namespace testsupport;

namespace {

constexpr int W = 320;
constexpr int H = 240;

struct Rgb {
    double r, g, b;
};

ChildResult runProgram(const XvfbServer& xvfb, const std::vector<std::string>& arguments, const std::string& dir,
                       const std::map<std::string, std::string>& extraEnvironment,
                       std::function<void(int)> whileRunning = {})
{
    return testsupport::runTuftrun(xvfb.display(), arguments, dir, extraEnvironment, std::chrono::milliseconds(120000),
                                   std::move(whileRunning));
}

const auto escapeAfter = testsupport::escapeOnceWritten;

// The background as the scene draws it: the embedded picture stretched over
// the window with bilinear sampling, times the vertex colour 0.7.
class BackgroundReference {
public:
    BackgroundReference()
    {
        picture_.loadFromData(assets::backgroundPicture.data, assets::backgroundPicture.size);
        picture_ = picture_.convertToFormat(QImage::Format_RGB32);
    }
    bool valid() const { return !picture_.isNull(); }
    Rgb at(int x, int y) const
    {
        const double u = (x + 0.5) / W * picture_.width() - 0.5;
        const double v = (y + 0.5) / H * picture_.height() - 0.5;
        const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
        const double fu = u - u0, fv = v - v0;
        Rgb sum{0, 0, 0};
        for (int dv = 0; dv < 2; ++dv)
            for (int du = 0; du < 2; ++du) {
                const QRgb p = picture_.pixel(std::clamp(u0 + du, 0, picture_.width() - 1),
                                              std::clamp(v0 + dv, 0, picture_.height() - 1));
                const double weight = (du ? fu : 1 - fu) * (dv ? fv : 1 - fv);
                sum.r += qRed(p) * weight;
                sum.g += qGreen(p) * weight;
                sum.b += qBlue(p) * weight;
            }
        const double tint = 179.0 / 255.0;
        return {sum.r * tint, sum.g * tint, sum.b * tint};
    }

private:
    QImage picture_;
};

Rgb pixel(const QImage& frame, int x, int y)
{
    const QRgb p = frame.pixel(x, y);
    return {double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
}

double difference(const Rgb& a, const Rgb& b)
{
    return (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b)) / 3.0;
}

// Mean difference between the frame and the bare background over a box.
double differenceFromBackground(const QImage& frame, const BackgroundReference& ref, int x0, int y0, int x1, int y1)
{
    double sum = 0.0;
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++count)
            sum += difference(pixel(frame, x, y), ref.at(x, y));
    return sum / count;
}

// The share of a box's pixels that differ clearly from the bare background.
double coveredShare(const QImage& frame, const BackgroundReference& ref, int x0, int y0, int x1, int y1)
{
    int covered = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            covered += difference(pixel(frame, x, y), ref.at(x, y)) > 20.0 ? 1 : 0;
    return double(covered) / double((x1 - x0) * (y1 - y0));
}

// The progress bar's pixels: dark red at 75 % over the strip, whatever is below.
bool isBar(QRgb p) { return qGreen(p) <= 26 && qRed(p) >= 48; }

// The logo's lettering: bright yellow-white, added onto whatever is below.
bool isLogoLettering(QRgb p) { return qRed(p) > 220 && qGreen(p) > 180; }

// The lines of the program's error output that are not Qt's own logging
// ("QStandardPaths: ...", "qt.gui.imageio.jpeg: ...") nor the note a run on a
// machine so loaded that frames took over 2 s gives about its timing: the
// warnings and errors an unattended run shows.
std::vector<std::string> programMessageLines(const std::string& err)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        const std::string line = err.substr(start, end - start);
        if (!line.empty() && line.rfind("qt.", 0) != 0 && line.rfind("QStandardPaths:", 0) != 0 &&
            line.rfind("Tuftrun: the run counted ", 0) != 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

class FurSceneRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.running());
        dir = makeTempDir("tuftrun-fur");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(reference.valid());
    }
    QImage load(const std::string& name)
    {
        QImage image(QString::fromStdString(dir + "/" + name));
        return image.convertToFormat(QImage::Format_RGB32);
    }

    XvfbServer xvfb{640, 480};
    std::string dir;
    BackgroundReference reference;
};

} // namespace

TEST_F(FurSceneRun, BenchmarkFrameShowsFurOverlayAndGrowingProgressBar)
{
    REQUIRE_TEST_HOOKS();
    // Five frames: the bar grows a fifth of the width a frame, so in frame 4
    // the strip's right end is still bare.
    const ChildResult run = runProgram(xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/max_frames=5"},
                                       dir, {{"OV_TEST_GRAB", "2:" + dir + "/f2.png,4:" + dir + "/f4.png"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(readFile(dir + "/Tuftrun-Scores.txt").find("[Resolution=320x240]"), std::string::npos);
    const QImage frame = load("f4.png");
    ASSERT_EQ(frame.width(), W);
    ASSERT_EQ(frame.height(), H);

    // Fur covers most of the middle of the window (right of the logo, below
    // the bar), and the background shows around it.
    EXPECT_GT(coveredShare(frame, reference, 140, 122, 220, 200), 0.3);
    EXPECT_LT(coveredShare(frame, reference, 0, 0, W, H), 0.85);

    // Line 1 in yellow at the top left, line 2 in white under it.
    EXPECT_GT(countPixels(frame, 10, 10, 200, 24, isYellow), 40);
    EXPECT_EQ(countPixels(frame, 0, 0, W, 8, isYellow), 0);
    EXPECT_GT(countPixels(frame, 10, 30, 200, 44, isWhite), 40);
    EXPECT_EQ(countPixels(frame, 10, 30, 200, 44, isYellow), 0);

    // The strip across the whole width, 110 pixels from the top: vertex colour
    // (0.3, 0.2, 0) at 75 % over the background.
    const Rgb bg = reference.at(315, 110);
    const Rgb strip{0.75 * 77 + 0.25 * bg.r, 0.75 * 51 + 0.25 * bg.g, 0.25 * bg.b};
    EXPECT_LT(difference(pixel(frame, 315, 110), strip), 5.0);
    EXPECT_LT(difference(pixel(frame, 315, 90), reference.at(315, 90)), 6.0); // above the strip

    // The bar starts at the left edge, in both frames (its growth is measured
    // exactly in-process, where the frame times are known).
    for (const QImage& image : {load("f2.png"), frame}) {
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(countPixels(image, 0, 110, 6, 111, isBar), 1);
        EXPECT_EQ(countPixels(image, 0, 124, 6, 125, isBar), 0); // below the bar
    }
}

TEST_F(FurSceneRun, StabilityTestHasNoProgressBarAndShowsTheScreenshotKey)
{
    REQUIRE_TEST_HOOKS();
    const std::string grab = dir + "/s3.png";
    const ChildResult run =
        runProgram(xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/run_mode=2"}, dir,
                   {{"OV_TEST_GRAB", "3:" + grab}}, escapeAfter(xvfb.display(), grab));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const QImage frame = load("s3.png");
    ASSERT_EQ(frame.width(), W);

    // No strip: the right edge at the bar's height is bare background.
    EXPECT_LT(difference(pixel(frame, 315, 110), reference.at(315, 110)), 6.0);
    EXPECT_EQ(countPixels(frame, 0, 100, 6, 120, isBar), 0);
    // "Screenshot: F9" in grey (0.7) at (10, 90).
    const auto grey = [](QRgb p) {
        return std::abs(qRed(p) - 179) < 8 && std::abs(qGreen(p) - 179) < 8 && std::abs(qBlue(p) - 179) < 8;
    };
    EXPECT_GT(countPixels(frame, 10, 90, 110, 104, grey), 25);
    EXPECT_GT(coveredShare(frame, reference, 140, 122, 220, 200), 0.3);
}

TEST_F(FurSceneRun, XtremeBurningBenchmarkAndStabilityTestPose)
{
    REQUIRE_TEST_HOOKS();
    const ChildResult bench =
        runProgram(xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/max_frames=2", "/xtreme_burning"},
                   dir, {{"OV_TEST_GRAB", "2:" + dir + "/x2.png"}});
    ASSERT_FALSE(bench.timedOut);
    EXPECT_EQ(bench.exitStatus, 0) << bench.err;
    const QImage spinning = load("x2.png");
    ASSERT_EQ(spinning.width(), W);
    EXPECT_GT(coveredShare(spinning, reference, 140, 122, 220, 200), 0.3);

    // Stability Test with Xtreme Burning: the ring faces the camera, widened by
    // the aspect ratio, so the window's centre looks through its hole.
    const std::string grab = dir + "/xs2.png";
    const ChildResult stability =
        runProgram(xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/run_mode=2", "/xtreme_burning"},
                   dir, {{"OV_TEST_GRAB", "2:" + grab}}, escapeAfter(xvfb.display(), grab));
    ASSERT_FALSE(stability.timedOut);
    EXPECT_EQ(stability.exitStatus, 0) << stability.err;
    const QImage facing = load("xs2.png");
    ASSERT_EQ(facing.width(), W);
    EXPECT_LT(differenceFromBackground(facing, reference, 155, 125, 165, 135), 6.0); // the hole
    // The ring left and right of the hole, about 100 pixels from the centre.
    EXPECT_GT(coveredShare(facing, reference, 55, 125, 70, 135), 0.5);
    EXPECT_GT(coveredShare(facing, reference, 250, 125, 265, 135), 0.5);
}

TEST_F(FurSceneRun, BuildFailuresEndTheRunWithTheirMessage)
{
    REQUIRE_TEST_HOOKS();
    struct Case {
        const char* fault;
        const char* message;
    };
    const Case cases[] = {
        {"vertex-shader:EffectShader", "Vertex Shader Error: "},
        {"pixel-shader:EffectShader", "Pixel Shader Error: "},
        {"texture:fur_color_texture", "Could not load fur color texture. Fur Benchmark startup failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const ChildResult run = runProgram(xvfb, {"/nogui", "/unattended", "/width=320", "/height=240"}, dir,
                                           {{"OV_TEST_FAULTS", c.fault}});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (std::string(c.fault).find("shader") != std::string::npos) {
            // The driver's own message comes with it, and goes to the trace log.
            EXPECT_NE(run.err.find("injected test fault"), std::string::npos) << run.err;
            EXPECT_NE(readFile(dir + "/orvane_trace.log").find(c.message), std::string::npos);
        }
        EXPECT_EQ(run.out.find("SCORE"), std::string::npos); // no score for a run that never started
    }
}

TEST_F(FurSceneRun, BelowOpenGL2TheRunEndsWithTheThreeLineMessage)
{
    const ChildResult run = runProgram(xvfb, {"/nogui", "/unattended", "/width=320", "/height=240"}, dir,
                                       {{"MESA_GL_VERSION_OVERRIDE", "1.5"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("This Benchmark requires an OpenGL 2.0 compliant graphics controller. Startup failed.\n"
                           "NVIDIA Geforce 6 and higher (with the latest Forceware drivers)\n"
                           "or ATI Radeon X1000 and higher (with the latest Catalyst drivers) are good choice!\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("SCORE"), std::string::npos); // no score for a run that never started
}

// A picture the engine cannot make is left out without a word: the run
// goes on and ends normally, and only that picture is missing from the frame
// (the background is then drawn in its plain vertex colour, 0.7 grey).
TEST_F(FurSceneRun, MissingLogoOrBackgroundPictureIsLeftOutSilently)
{
    REQUIRE_TEST_HOOKS();
    struct Case {
        const char* fault;
        const char* grab;
        bool logoShown;
        bool backgroundShown;
    };
    const Case cases[] = {
        {"texture:tuftrunlogotex", "nologo.png", false, true},
        {"texture:fur_bkg_texture", "nobackground.png", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const ChildResult run =
            runProgram(xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/max_frames=2"}, dir,
                       {{"OV_TEST_FAULTS", c.fault}, {"OV_TEST_GRAB", "2:" + dir + "/" + c.grab}});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(programMessageLines(run.err), std::vector<std::string>{}) << run.err;
        EXPECT_EQ(run.out.rfind("Tuftrun v1.6.0\n", 0), 0u) << run.out; // the score report, nothing before it
        EXPECT_NE(run.out.find("SCORE"), std::string::npos) << run.out;

        const QImage frame = load(c.grab);
        ASSERT_EQ(frame.width(), W);
        // The logo's name, in the bottom-left corner under the fur's reach.
        const int lettering = countPixels(frame, 20, 170, 120, 206, isLogoLettering);
        if (c.logoShown)
            EXPECT_GT(lettering, 100);
        else
            EXPECT_EQ(lettering, 0);
        // The top and bottom edges, out of the fur's reach.
        for (const auto& [x, y] : {std::pair{300, 2}, std::pair{250, 4}, std::pair{315, 235}, std::pair{5, 235}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            if (c.backgroundShown)
                EXPECT_LT(difference(pixel(frame, x, y), reference.at(x, y)), 6.0);
            else
                EXPECT_LT(difference(pixel(frame, x, y), Rgb{179, 179, 179}), 2.0);
        }
    }
}
