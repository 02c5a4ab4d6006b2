/*
 * Implements GraphCanvas on the engine: each call goes to the renderer singleton, and reference
 * arguments become the pointers the renderer takes. drawText reuses the single font object given
 * at construction. It overwrites that font's text, position, colour and style on every call, then
 * draws it between the renderer's text begin and end for the main pass.
 */
#include "thermal/graph_canvas.h"

#include "engine/ov_font.h"
#include "engine/ov_renderer.h"

using namespace Orvane_nsp;

namespace {
// The singleton is read on every call, so it must exist before any drawing call.
ovRenderer* renderer() { return ovRenderer::m_pInstance; }
} // namespace

void EngineGraphCanvas::beginOverlay2D(int width, int height, float nearPlane, float farPlane)
{
    renderer()->beginOverlay2D(width, height, nearPlane, farPlane);
}

void EngineGraphCanvas::endOverlay2D() { renderer()->endOverlay2D(); }

void EngineGraphCanvas::setLineWidth(float width) { renderer()->setLineWidth(width); }

void EngineGraphCanvas::drawLineStrip(int count, const ovVector4* points, const ovVector4& color)
{
    // One colour is passed for the whole strip.
    renderer()->drawLineStrip(count, points, &color);
}

void EngineGraphCanvas::drawLine(const ovVector4& p1, const ovVector4& color1, const ovVector4& p2,
                                 const ovVector4& color2, float width, int stippleFactor, int stipplePattern)
{
    renderer()->drawLine(&p1, &color1, &p2, &color2, width, stippleFactor, stipplePattern);
}

void EngineGraphCanvas::setLineStipple(bool on) { renderer()->setState(OV_RENDERER_STATE::LineStipple, on); }

void EngineGraphCanvas::drawText(const char* text, int x, int y, float red, float green, float blue)
{
    // Text sets up its own pixel projection and blending; the overlay's
    // projection is loaded again afterwards by endOverlay2D, and the labels
    // come after every line of the graph.
    font_.setPlainText(text);
    font_.x = x;
    font_.y = y;
    font_.red = red;
    font_.green = green;
    font_.blue = blue;
    // Resetting the style keeps one set elsewhere on the shared font out of the label.
    font_.style = 0;
    renderer()->beginText(OV_RENDER_PASS_TYPE::Main);
    renderer()->drawText(&font_);
    renderer()->endText(OV_RENDER_PASS_TYPE::Main);
}
