// Screenshots and the post-processing pass in the real program under a
// private Xvfb: F9 sent with xdotool, effect files in the run's directory, and
// frames read back through the engine's grab hook (the back buffer just before
// it is shown).
#include "engine/ov_test_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/pixels.h"
#include "tests/support/test_hooks.h"
#include "tests/support/text_files.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace testsupport;

using testsupport::sendKeyToProcess;
using testsupport::waitForFile;

namespace {

constexpr int W = 320;
constexpr int H = 240;

ChildResult runProgram(const XvfbServer& xvfb, const std::vector<std::string>& arguments, const std::string& dir,
                       const std::string& grabs, std::function<void(int)> whileRunning = {})
{
    std::map<std::string, std::string> environment;
    if (!grabs.empty())
        environment["OV_TEST_GRAB"] = grabs;
    return testsupport::runTuftrun(xvfb.display(), arguments, dir, environment, std::chrono::milliseconds(120000),
                                   std::move(whileRunning));
}

const auto escapeAfter = testsupport::escapeOnceWritten;

constexpr char passThroughVertex[] = "#version 110\n"
                                    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";

std::string effect(const std::string& pixelShader, const std::string& shape = "torus",
                   const std::string& vertexShader = passThroughVertex, const std::string& textures = "")
{
    return "<post_processing shape=\"" + shape + "\">" + textures + "<vertex_shader><![CDATA[" + vertexShader +
           "]]></vertex_shader><pixel_shader><![CDATA[" + pixelShader + "]]></pixel_shader></post_processing>";
}

class EffectAndScreenshotRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.running());
        dir = makeTempDir("tuftrun-postfx");
        ASSERT_FALSE(dir.empty());
    }
    QImage load(const std::string& name) const
    {
        return QImage(QString::fromStdString(dir + "/" + name)).convertToFormat(QImage::Format_RGB32);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    XvfbServer xvfb{640, 480};
    std::string dir;
};

} // namespace

// The effect replaces the whole scene picture, so an effect that paints pure
// red leaves red everywhere the scene was; the overlay is drawn afterwards,
// straight into the window, so its texts keep their colours on top.
// Effect textures are the user's files too: this effect's is a fifo (no
// writer ever comes), which is skipped like a missing file while the run
// draws its frames through the effect all the same. A plain open would
// block the rendering thread before the first frame; then no frame is
// grabbed, the Escape goes out at its deadline and the run ends without one.
TEST_F(EffectAndScreenshotRun, RedEffectCoversTheSceneLeavesTheOverlayAndSkipsAFifoTexture)
{
    REQUIRE_TEST_HOOKS();
    ASSERT_EQ(mkfifo(path("noise.png").c_str(), 0600), 0);
    writeFile(path("post-processing-fx.xml"),
              effect("#version 110\nuniform sampler2D sceneBuffer;\nuniform sampler2D noiseMap;\n"
                     "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0)"
                     " + 0.0 * texture2D(noiseMap, gl_TexCoord[0].st); }\n",
                     "torus", passThroughVertex, "<texture filename=\"noise.png\" uniform_sampler_name=\"noiseMap\"/>"));
    const ChildResult run =
        runProgram(xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/run_mode=2", "/add_post_processing"},
                   dir, "3:" + path("red3.png"), escapeAfter(xvfb.display(), path("red3.png")));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const QImage frame = load("red3.png");
    ASSERT_EQ(frame.width(), W) << "no frame was drawn";
    ASSERT_EQ(frame.height(), H);
    // The fur's place and the background's right-hand edge: pure red.
    EXPECT_EQ(countPixels(frame, 140, 122, 220, 200, isRed), 80 * 78);
    EXPECT_EQ(countPixels(frame, 250, 110, 320, 240, isRed), 70 * 130);
    // Line 1 in yellow, line 2 in white, over the red.
    EXPECT_GT(countPixels(frame, 10, 10, 200, 24, isYellow), 40);
    EXPECT_GT(countPixels(frame, 10, 30, 200, 44, isWhite), 40);
    const std::string trace = readFile(path("orvane_trace.log"));
    EXPECT_EQ(trace.find("Shader Error"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\"noise.png\" was not read"), std::string::npos) << trace;
}

// A stage that does not compile: the trace log names that stage alone (the
// other one compiled, and is not blamed for the failed link), no message box,
// and the run goes on without the pass (the scene as usual, not red).
TEST_F(EffectAndScreenshotRun, BrokenEffectStageIsLoggedAloneAndThePassDropped)
{
    REQUIRE_TEST_HOOKS();
    const std::string vertex = passThroughVertex;
    const std::string pixel = "#version 110\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    const std::string brokenVertex = "#version 110\nvoid main() { gl_Position = ftransform() }\n"; // no ';'
    const std::string brokenPixel = "#version 110\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0) }\n";
    const struct {
        const char* name;
        std::string vertexShader, pixelShader;
        const char* reported;
        const char* notReported;
    } cases[] = {
        {"vertex", brokenVertex, pixel, "Vertex Shader Error: ", "Pixel Shader Error"},
        {"pixel", vertex, brokenPixel, "Pixel Shader Error: ", "Vertex Shader Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("post-processing-fx.xml"), effect(c.pixelShader, "torus", c.vertexShader));
        const std::string grab = path(std::string(c.name) + "2.png");
        const ChildResult run = runProgram(
            xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/run_mode=2", "/add_post_processing"}, dir,
            "2:" + grab, escapeAfter(xvfb.display(), grab));
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err.find("Shader Error"), std::string::npos) << run.err;
        const std::string trace = readFile(path("orvane_trace.log"));
        EXPECT_NE(trace.find(c.reported), std::string::npos) << trace;
        EXPECT_EQ(trace.find(c.notReported), std::string::npos) << trace;
        const QImage frame = load(std::string(c.name) + "2.png");
        ASSERT_EQ(frame.width(), W);
        EXPECT_LT(countPixels(frame, 0, 110, W, H, isRed), 100);
        EXPECT_GT(countPixels(frame, 10, 10, 200, 24, isYellow), 40);
    }
}

// Benchmarking never uses the pass: the effect file is not even opened (a
// fifo there would block a plain read) and no target is made.
TEST_F(EffectAndScreenshotRun, BenchmarkingWithTheSwitchOnReadsNoEffectFile)
{
    ASSERT_EQ(mkfifo(path("post-processing-fx.xml").c_str(), 0600), 0);
    const ChildResult run = runProgram(
        xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/max_frames=2", "/add_post_processing"}, dir, "");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("SCORE"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(path("orvane_trace.log")).find("PostProcessingEffect"), std::string::npos);
}

// F9 during a Stability Test writes the next free number, leaves the files
// already there as they were, and the picture is the frame as shown: in the
// Xtreme Burning pose nothing moves, so below the changing text lines it
// matches a frame read back by the engine.
TEST_F(EffectAndScreenshotRun, F9WritesTheNextFreeNumberAsTheFrameShown)
{
    REQUIRE_TEST_HOOKS();
    writeFile(path("tuftrun_000000.jpg"), "an earlier picture");
    writeFile(path("tuftrun_000001.jpg"), "another one");
    const std::string shot = path("tuftrun_000002.jpg");
    bool written = false;
    const ChildResult run = runProgram(
        xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/run_mode=2", "/xtreme_burning"}, dir,
        "2:" + path("grab2.png"), [&](int pid) {
            waitForFile(path("grab2.png"), std::chrono::milliseconds(60000));
            sendKeyToProcess(xvfb.display(), pid, "F9");
            written = waitForFile(shot, std::chrono::milliseconds(30000));
            sendKeyToProcess(xvfb.display(), pid, "Escape");
        });
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(path("tuftrun_000000.jpg")), "an earlier picture");
    EXPECT_EQ(readFile(path("tuftrun_000001.jpg")), "another one");
    // One picture for one press, and no temporary file left.
    for (const std::string& name : filesIn(dir))
        EXPECT_TRUE(name == "tuftrun_000000.jpg" || name == "tuftrun_000001.jpg" || name == "tuftrun_000002.jpg" ||
                    name.find(".jpg") == std::string::npos)
            << name;

    QImage picture(QString::fromStdString(shot), "JPEG");
    ASSERT_EQ(picture.width(), W);
    ASSERT_EQ(picture.height(), H);
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QImage grab = load("grab2.png");
    ASSERT_EQ(grab.width(), W);
    EXPECT_LT(meanDifference(picture, grab, 0, 110, W, H), 4.0);
    // The overlay is in the picture: line 1's yellow.
    EXPECT_GT(countPixels(picture, 10, 10, 200, 24, isYellow), 20);
}

// F9 takes a picture in a Stability Test only. The key goes as in
// F9WritesTheNextFreeNumberAsTheFrameShown, the same run but for its mode,
// where it writes one: so a Benchmarking run without a picture did get the
// key. Two frames later, a picture asked for would have been taken; the
// Escape after it ends the run early, which shows the run was still going
// when the key came.
TEST_F(EffectAndScreenshotRun, F9InBenchmarkingWritesNothing)
{
    REQUIRE_TEST_HOOKS();
    const std::string before = path("grab2.png"), after = path("grab4.png");
    bool keyed = false;
    const ChildResult run = runProgram(
        xvfb, {"/nogui", "/unattended", "/width=320", "/height=240", "/run_mode=1", "/max_time=600000",
               "/xtreme_burning"},
        dir, "2:" + before + ",4:" + after, [&](int pid) {
            if (!waitForFile(before, std::chrono::milliseconds(60000)))
                return;
            sendKeyToProcess(xvfb.display(), pid, "F9");
            keyed = waitForFile(after, std::chrono::milliseconds(60000));
            sendKeyToProcess(xvfb.display(), pid, "Escape");
        });
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(keyed) << run.err;
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("Tuftrun: the run was ended before its limit (Escape).\n"), std::string::npos) << run.err;
    for (const std::string& name : filesIn(dir))
        EXPECT_EQ(name.find("tuftrun_"), std::string::npos) << name;
}
