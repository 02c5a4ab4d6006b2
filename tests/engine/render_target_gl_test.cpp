// Off-screen colour targets, the full-window quad, pictures from files and the
// screenshot read-back, on llvmpipe under a private Xvfb.
#include "engine/orvane.h"
#include "engine/ov_render_target.h"
#include "tests/engine/gl_test_context.h"

#include <QFile>
#include <QImage>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Orvane_nsp;

#define REQUIRE_GL(context)                                                                                  \
    ASSERT_TRUE((context).ready()) << "no OpenGL context on a private Xvfb"

namespace {

constexpr char copyVertex[] = "#version 110\nvoid main() { gl_TexCoord[0] = gl_MultiTexCoord0;"
                              " gl_Position = ftransform(); }\n";
constexpr char copyPixel[] = "#version 110\nuniform sampler2D sceneBuffer;\n"
                             "void main() { gl_FragColor = texture2D(sceneBuffer, gl_TexCoord[0].st); }\n";

ovGpuShader* copyShader()
{
    ovGpuShader* shader = ovGPUShaderMgr::getInstance()->createGPUShader("Copy");
    EXPECT_EQ(shader->loadVertexShaderFromMemory(copyVertex, int(sizeof copyVertex)), OV_SUCCESS);
    EXPECT_EQ(shader->loadPixelShaderFromMemory(copyPixel, int(sizeof copyPixel)), OV_SUCCESS)
        << shader->getPixelShaderLog();
    return shader;
}

// A flat quad in device coordinates at depth z (-1 near, 1 far).
void quad(QOpenGLFunctions_2_0* gl, float x0, float y0, float x1, float y1, float z, float r, float g, float b)
{
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glColor3f(r, g, b);
    gl->glBegin(GL_QUADS);
    gl->glVertex3f(x0, y0, z);
    gl->glVertex3f(x1, y0, z);
    gl->glVertex3f(x1, y1, z);
    gl->glVertex3f(x0, y1, z);
    gl->glEnd();
}

bool near(const std::array<uint8_t, 4>& p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
}

} // namespace

// The scene drawn into the target is depth tested there; deactivate puts back
// the framebuffer and viewport drawn into before; the screen quad then shows
// the target's picture the right way up across the whole viewport. Both with
// and without multisampling.
TEST(EngineRenderTarget, DepthTestedPictureComesBackThroughTheScreenQuad)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    for (int samples : {0, 4}) {
        SCOPED_TRACE(samples);
        ovRenderTarget target;
        ASSERT_EQ(target.createColorTarget("Target", 64, 64, OV_PIXEL_FORMAT::RGBA, OV_INTERNAL_PIXEL_FORMAT::RGBA8,
                                           1, samples),
                  OV_SUCCESS);
        EXPECT_EQ(target.getSamples(), samples);
        ASSERT_NE(target.getTarget(0), nullptr);
        EXPECT_EQ(target.getTarget(1), nullptr);

        GLint windowFramebuffer = 0;
        gl.gl()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &windowFramebuffer);
        gl.gl()->glViewport(0, 0, 32, 32); // a viewport of the caller's, to be put back
        gl.renderer()->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        target.activate();
        GLint viewport[4] = {};
        gl.gl()->glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 64);
        gl.renderer()->clearBuffers();
        gl.gl()->glEnable(GL_DEPTH_TEST);
        // Green near the camera in the top-left quarter, then blue farther
        // away over everything: only depth testing keeps the green.
        quad(gl.gl(), -1.0f, 0.0f, 0.0f, 1.0f, -0.5f, 0.0f, 1.0f, 0.0f);
        quad(gl.gl(), -1.0f, -1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f);
        target.deactivate();
        GLint framebuffer = -1;
        gl.gl()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        EXPECT_EQ(framebuffer, windowFramebuffer);
        gl.gl()->glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 32);

        gl.renderer()->clearBuffers();
        gl.renderer()->setActiveTextureUnit(0);
        target.getTarget(0)->bind(OV_RENDER_PASS_TYPE::Main);
        ovGpuShader* shader = copyShader();
        shader->bind();
        shader->setUniform1i("sceneBuffer", 0);
        gl.renderer()->drawScreenQuad(64, 64, 2, 2, 0.0f);
        shader->unbind();
        EXPECT_TRUE(near(gl.pixel(10, 10), 0, 255, 0)); // top left
        EXPECT_TRUE(near(gl.pixel(53, 10), 0, 0, 255)); // top right
        EXPECT_TRUE(near(gl.pixel(10, 53), 0, 0, 255)); // bottom left
        EXPECT_TRUE(near(gl.pixel(63, 63), 0, 0, 255)); // the quad reaches the corner
        // The quad leaves the caller's transforms and depth test as they were.
        EXPECT_TRUE(gl.gl()->glIsEnabled(GL_DEPTH_TEST));
        ovGPUShaderMgr::getInstance()->destroyGPUShader(shader);
    }
}

TEST(EngineRenderTarget, RefusedSizesAndFormatsKeepNothing)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    const struct {
        int width, height;
        OV_PIXEL_FORMAT format;
    } cases[] = {{0, 64, OV_PIXEL_FORMAT::RGBA},
                 {64, -1, OV_PIXEL_FORMAT::RGBA},
                 {ovTextureMgr::maxSize + 1, 64, OV_PIXEL_FORMAT::RGBA},
                 {64, 64, OV_PIXEL_FORMAT::RGB}};
    for (const auto& c : cases) {
        ovRenderTarget target;
        EXPECT_EQ(target.createColorTarget("Bad", c.width, c.height, c.format, OV_INTERNAL_PIXEL_FORMAT::RGBA8, 1, 0),
                  OV_FAILURE);
        EXPECT_EQ(target.getTarget(0), nullptr);
        target.activate(); // nothing to activate: the caller's framebuffer stays
        EXPECT_FALSE(target.isActive());
    }
}

// Effect textures come from picture files in the usual formats.
TEST(EngineTexture, PictureFilesInTheCommonFormats)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    QTemporaryDir dir;
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 40));
    ovTextureMgr* textures = ovTextureMgr::getInstance();
    for (const char* format : {"png", "jpg", "bmp"}) {
        SCOPED_TRACE(format);
        const std::string path = dir.filePath(QString("picture.") + format).toStdString();
        ASSERT_TRUE(picture.save(QString::fromStdString(path), format));
        ovTexture* texture = textures->createTexture2D(path.c_str());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getWidth(), 6);
        EXPECT_EQ(texture->getHeight(), 4);
    }
    const std::string text = dir.filePath("notes.png").toStdString();
    FILE* file = std::fopen(text.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture at all\n", file);
    std::fclose(file);
    EXPECT_EQ(textures->createTexture2D(text.c_str()), nullptr);
    EXPECT_EQ(textures->createTexture2D(dir.path().toStdString().c_str()), nullptr); // a directory
}

// The screenshot is the frame as presented in a real window (read just
// before the swap), top row first, at the window's size, as a JPEG picture.
TEST(EngineCamera, ScreenshotIsThePresentedFrameAsJpeg)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    constexpr int W = 80, H = 60;
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(ovSurfaceFormat(32, 24, 8, 0, false));
    window.resize(W, H);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QOpenGLContext context;
    context.setFormat(window.format());
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&window));
    ASSERT_EQ(gl.renderer()->initRenderer(), OV_SUCCESS);
    gl.renderer()->setTargetSize(W, H);
    QOpenGLFunctions_2_0* f = gl.gl();
    f->glViewport(0, 0, W, H);
    f->glDisable(GL_DEPTH_TEST);
    quad(f, -1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f); // red
    quad(f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f);  // green top-left quarter
    QTemporaryDir dir;
    const std::string path = dir.filePath("shot.jpg").toStdString();
    ovCamera camera("Camera", 60.0f, 1.0f, 1.0f, 100.0f);
    // Nothing presented since the buffer was made: nothing to write.
    ASSERT_NE(camera.allocMemoryForScreenShot(), nullptr);
    EXPECT_EQ(camera.makeScreenShot(path.c_str()), OV_FAILURE);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    ASSERT_NE(camera.allocMemoryForScreenShot(), nullptr);
    Orvane::getInstance()->frameCapture().readIfArmed(); // what presentation does before the swap
    context.swapBuffers(&window);
    // What the next frame starts drawing does not reach the picture.
    quad(f, -1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(camera.makeScreenShot(path.c_str()), OV_SUCCESS);
    QImage shot(QString::fromStdString(path), "JPEG");
    ASSERT_EQ(shot.width(), W);
    ASSERT_EQ(shot.height(), H);
    const auto isColor = [&](int x, int y, int r, int g, int b) {
        const QRgb p = shot.pixel(x, y);
        return std::abs(qRed(p) - r) < 24 && std::abs(qGreen(p) - g) < 24 && std::abs(qBlue(p) - b) < 24;
    };
    EXPECT_TRUE(isColor(10, 10, 0, 255, 0));
    EXPECT_TRUE(isColor(70, 10, 255, 0, 0));
    EXPECT_TRUE(isColor(10, 50, 255, 0, 0));
    EXPECT_TRUE(isColor(70, 50, 255, 0, 0));

    // One presented frame, one picture; an unwritable path fails.
    EXPECT_EQ(camera.makeScreenShot(path.c_str()), OV_FAILURE);
    ASSERT_NE(camera.allocMemoryForScreenShot(), nullptr);
    Orvane::getInstance()->frameCapture().readIfArmed();
    EXPECT_EQ(camera.makeScreenShot((dir.path().toStdString() + "/missing/dir/shot.jpg").c_str()), OV_FAILURE);
    context.doneCurrent();
}
