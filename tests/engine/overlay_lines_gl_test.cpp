// The engine's 2D overlay lines (the temperature graph's drawing calls) read
// back from a 64 x 64 framebuffer: where they land, their colours, width and
// stipple, and the state they leave behind.
#include "engine/orvane.h"
#include "tests/engine/gl_test_context.h"

#include <gtest/gtest.h>

using namespace Orvane_nsp;

#define REQUIRE_GL(context) ASSERT_TRUE((context).ready()) << "no OpenGL context on a private Xvfb"

namespace {

void clearToBlack(ovRenderer* renderer)
{
    renderer->setClearColor(0, 0, 0, 1);
    renderer->beginFrame(OV_FRAME_TYPE::Window);
    renderer->clearBuffers();
}

bool lit(const std::array<uint8_t, 4>& p) { return p[0] > 0 || p[1] > 0 || p[2] > 0; }

} // namespace

TEST(EngineCurve, HoldsAFixedNumberOfPointsAndOneColour)
{
    ovCurve curve;
    EXPECT_EQ(curve.getSize(), 0);
    EXPECT_EQ(curve.getArray(), nullptr);
    curve.allocArray(3);
    ASSERT_EQ(curve.getSize(), 3);
    EXPECT_FLOAT_EQ(curve.getArray()[2].w, 1.0f);
    const ovVector4 p(1.0f, 2.0f, -1.0f);
    curve.setValue(1, &p);
    curve.setValue(3, &p);  // past the end: ignored
    curve.setValue(-1, &p); // before the start: ignored
    curve.setValue(0, nullptr);
    EXPECT_FLOAT_EQ(curve.getArray()[1].y, 2.0f);
    EXPECT_FLOAT_EQ(curve.getArray()[0].y, 0.0f);
    EXPECT_FLOAT_EQ(curve.getArray()[2].y, 0.0f);
    const ovVector4* before = curve.getArray();
    curve.setValue(2, &p);
    EXPECT_EQ(curve.getArray(), before) << "rewritten in place";
    curve.setColor(1.0f, 0.7f, 0.2f, 1.0f);
    EXPECT_FLOAT_EQ(curve.getColor().y, 0.7f);
    curve.allocArray(-4);
    EXPECT_EQ(curve.getSize(), 0);
}

TEST(EngineOverlay2D, StripsAndLinesInPixelsFromTheCentreWithColourWidthAndStipple)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    ovRenderer* renderer = gl.renderer();
    clearToBlack(renderer);
    auto* g = gl.gl();
    // The scene's state before the overlay: depth test on, blending on, a
    // line width of its own.
    g->glEnable(GL_DEPTH_TEST);
    g->glEnable(GL_BLEND);
    renderer->setLineWidth(3.0f);

    renderer->beginOverlay2D(GlTestContext::size, GlTestContext::size, 0.1f, 10.0f);
    // A strip from (-20, 10) to (20, 10) and down to (20, -10), in orange.
    const ovVector4 strip[] = {{-20.0f, 10.5f, -1.0f}, {20.5f, 10.5f, -1.0f}, {20.5f, -10.0f, -1.0f}};
    const ovVector4 orange(1.0f, 0.7f, 0.2f, 1.0f);
    renderer->setLineWidth(1.0f);
    renderer->drawLineStrip(3, strip, &orange);
    // A vertical line at x = -24.5 (column 7's centre) from green at the bottom to red at the top, 3 wide.
    const ovVector4 bottom(-24.5f, -28.0f, -1.0f), top(-24.5f, 28.0f, -1.0f);
    const ovVector4 green(0, 1, 0, 1), red(1, 0, 0, 1), grey(0.5f, 0.5f, 0.5f, 1);
    renderer->drawLine(&bottom, &green, &top, &red, 3.0f, 1, 0xFFFF);
    // Dashed at y = -20.5, solid (stippling off) at y = -24.5, both grey.
    const ovVector4 dashedFrom(-20.0f, -20.5f, -1.0f), dashedTo(20.0f, -20.5f, -1.0f);
    const ovVector4 solidFrom(-20.0f, -24.5f, -1.0f), solidTo(20.0f, -24.5f, -1.0f);
    renderer->enableState(OV_RENDERER_STATE::LineStipple);
    renderer->drawLine(&dashedFrom, &grey, &dashedTo, &grey, 1.0f, 1, 0xF0F0);
    renderer->disableState(OV_RENDERER_STATE::LineStipple);
    renderer->drawLine(&solidFrom, &grey, &solidTo, &grey, 1.0f, 1, 0xF0F0);
    // Beyond the far plane: not drawn.
    const ovVector4 farFrom(-20.0f, 25.5f, -20.0f), farTo(20.0f, 25.5f, -20.0f);
    renderer->drawLine(&farFrom, &red, &farTo, &red, 1.0f, 1, 0xFFFF);
    renderer->endOverlay2D();

    // Overlay y 10.5 is row 32 - 10.5 = 21 from the top.
    const auto onStrip = gl.pixel(32, 21);
    EXPECT_EQ(onStrip[0], 255);
    EXPECT_NEAR(onStrip[1], 178, 2);
    EXPECT_NEAR(onStrip[2], 51, 2);
    EXPECT_TRUE(lit(gl.pixel(52, 32))) << "the strip's second segment, down the right";
    EXPECT_FALSE(lit(gl.pixel(32, 32)));
    EXPECT_FALSE(lit(gl.pixel(32, 19)));

    // The vertical line: 3 columns around x = 7, green low, red high.
    for (int x : {6, 7, 8})
        EXPECT_TRUE(lit(gl.pixel(x, 32))) << x;
    EXPECT_FALSE(lit(gl.pixel(4, 32)));
    EXPECT_FALSE(lit(gl.pixel(10, 32)));
    const auto low = gl.pixel(7, 58), high = gl.pixel(7, 6);
    EXPECT_GT(low[1], 200);
    EXPECT_LT(low[0], 50);
    EXPECT_GT(high[0], 200);
    EXPECT_LT(high[1], 50);

    // Dashed: lit and dark runs of four pixels; solid: every pixel.
    int dashedLit = 0, solidLit = 0;
    for (int x = 14; x < 50; ++x) {
        dashedLit += lit(gl.pixel(x, 52)) ? 1 : 0;
        solidLit += lit(gl.pixel(x, 56)) ? 1 : 0;
    }
    EXPECT_EQ(solidLit, 36);
    EXPECT_GE(dashedLit, 16);
    EXPECT_LE(dashedLit, 20);
    EXPECT_FALSE(lit(gl.pixel(32, 6))) << "a line beyond the far plane";

    // The state is as the scene left it.
    EXPECT_TRUE(g->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(g->glIsEnabled(GL_BLEND));
    EXPECT_FALSE(g->glIsEnabled(GL_LINE_STIPPLE));
    GLfloat width = 0;
    g->glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 3.0f);
    ovMatrix4 projection;
    g->glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection.m[i], renderer->getProjectionMatrix().m[i]) << i;
}
