// Pixels read back through pixel buffer objects, and GPU frame timing left
// out around work that is no frame; llvmpipe under a private Xvfb.
#include "engine/ov_gpu_frame_timer.h"
#include "engine/ov_pixel_readback.h"
#include "engine/ov_render_target.h"
#include "tests/engine/gl_test_context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace Orvane_nsp;

namespace {

bool before(std::chrono::steady_clock::time_point deadline) { return std::chrono::steady_clock::now() < deadline; }

// The target cleared to `r, g, b` with its top half in `r2, g2, b2`.
void paint(QOpenGLFunctions_2_0* gl, ovRenderTarget& target, int r, int g, int b, int r2, int g2, int b2)
{
    target.activate();
    gl->glClearColor(float(r) / 255, float(g) / 255, float(b) / 255, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(0, target.getHeight() / 2, target.getWidth(), target.getHeight() / 2);
    gl->glClearColor(float(r2) / 255, float(g2) / 255, float(b2) / 255, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glDisable(GL_SCISSOR_TEST);
    target.deactivate();
}

} // namespace

// Each queued copy comes back once, in order, with its tag and the picture
// as it was when queued (rows bottom-up); a fourth copy is refused while
// three wait.
TEST(PixelReadback, CopiesComeBackInOrderWithTheirPictures)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.ready()) << "no OpenGL context on a private Xvfb";
    ovRenderTarget target;
    ASSERT_EQ(target.createColorTarget("Read", 16, 8, OV_PIXEL_FORMAT::RGBA, OV_INTERNAL_PIXEL_FORMAT::RGBA8, 1, 0),
              OV_SUCCESS);
    ovPixelReadback readback;
    ASSERT_TRUE(readback.create(gl.renderer()->context(), 16, 8));

    const int colours[3][6] = {{255, 0, 0, 0, 0, 255}, {0, 255, 0, 10, 20, 30}, {1, 2, 3, 4, 5, 6}};
    for (uint64_t tag = 0; tag < 3; ++tag) {
        const int* c = colours[tag];
        paint(gl.gl(), target, c[0], c[1], c[2], c[3], c[4], c[5]);
        ASSERT_TRUE(readback.start(target.pictureFramebuffer(), 100 + tag));
    }
    EXPECT_FALSE(readback.start(target.pictureFramebuffer(), 999));
    EXPECT_EQ(readback.pending(), 3u);

    std::vector<uint64_t> tags;
    std::vector<std::vector<uint8_t>> pictures;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tags.size() < 3 && before(deadline)) {
        gl.gl()->glFlush();
        readback.collect([&](uint64_t tag, const uint8_t* pixels, int width, int height) {
            EXPECT_EQ(width, 16);
            EXPECT_EQ(height, 8);
            tags.push_back(tag);
            pictures.emplace_back(pixels, pixels + 16 * 8 * 4);
        });
    }
    ASSERT_EQ(tags, (std::vector<uint64_t>{100, 101, 102}));
    for (size_t i = 0; i < 3; ++i) {
        const int* c = colours[i];
        const uint8_t* bottom = pictures[i].data();                 // row 0: the bottom
        const uint8_t* top = pictures[i].data() + (7 * 16 + 15) * 4; // the last pixel: top right
        EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2]}), (std::vector<int>{c[0], c[1], c[2]})) << i;
        EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{c[3], c[4], c[5]})) << i;
    }
    EXPECT_EQ(readback.pending(), 0u);
    EXPECT_TRUE(readback.start(target.pictureFramebuffer(), 7)); // room again
    readback.release();
    target.releaseGpu();
}

// The query running when a check frame begins is ended and dropped: the
// frames timed around it give one time each, and the suspended span is no
// frame time of its own.
TEST(GpuFrameTimer, SuspendedSpanGivesNoFrameTime)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.ready()) << "no OpenGL context on a private Xvfb";
    ovGpuFrameTimer timer;
    timer.create(gl.renderer()->context());
    if (!timer.available())
        GTEST_SKIP() << "no GL_ARB_timer_query here";
    auto work = [&] {
        gl.gl()->glClear(GL_COLOR_BUFFER_BIT);
    };
    timer.beginFrame();
    work();
    timer.endFrame(); // frame 1
    timer.beginFrame();
    work();
    timer.suspend(); // a check frame follows: not a frame
    work();
    timer.beginFrame();
    work();
    timer.endFrame(); // frame 2
    gl.gl()->glFinish();

    std::vector<uint64_t> times;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (times.size() < 2 && before(deadline)) {
        timer.endFrame(); // reads back what has finished
        uint64_t taken[8];
        const size_t n = timer.take(taken, 8);
        times.insert(times.end(), taken, taken + n);
    }
    timer.endFrame();
    uint64_t extra[8];
    EXPECT_EQ(timer.take(extra, 8), 0u) << "the suspended span came back as a frame";
    EXPECT_EQ(times.size(), 2u);
    timer.release();
}
