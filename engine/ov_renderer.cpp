#include "engine/ov_renderer.h"

#include "engine/ov_font.h"
#include "engine/ov_gl_check.h"
#include "engine/ov_mesh_data.h"
#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <cstring>
#include <cstddef>

namespace Orvane_nsp {

ovRenderer* ovRenderer::m_pInstance = nullptr;

bool ovContextIsCurrent(const QOpenGLContext* context)
{
    return context && QOpenGLContext::currentContext() == context;
}

ovRenderer::ovRenderer() = default;
ovRenderer::~ovRenderer() = default;

OV_RETURN_CODE ovRenderer::initRenderer()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return OV_FAILURE;
    context_ = context;
    gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_0>(context);
    if (!caps_)
        caps_ = std::make_unique<ovHardwareCaps>();
    caps_->readFromCurrentContext();
    ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "initRenderer: %s / OpenGL %s / %s",
                                        caps_->getHardwareModelStr(), caps_->getOpenGLVersionStr(),
                                        caps_->getOpenGLVendorStr());
    if (!gl_)
        return OV_FAILURE; // below OpenGL 2.0: the caller reads the version and says so
    GLint samples = 0;
    gl_->glGetIntegerv(GL_SAMPLES, &samples);
    msaaSamples_ = samples;
    ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "initRenderer: %d samples in effect", samples);

    // The default state every material and overlay pass starts from.
    gl_->glEnable(GL_DEPTH_TEST);
    gl_->glDepthFunc(GL_LEQUAL);
    gl_->glDepthMask(GL_TRUE);
    gl_->glCullFace(GL_BACK);
    gl_->glFrontFace(GL_CCW);
    gl_->glAlphaFunc(GL_GREATER, 0.0f);
    gl_->glBlendColor(0.0f, 0.0f, 0.0f, overlayOpacity);
    gl_->glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl_->glEnable(GL_NORMALIZE);
    OV_CHECK_GL(gl_);
    return OV_SUCCESS;
}

void ovRenderer::detachContext()
{
    gl_ = nullptr;
    context_ = nullptr;
}

void ovRenderer::setClearColor(float red, float green, float blue, float alpha)
{
    clearColor_[0] = red;
    clearColor_[1] = green;
    clearColor_[2] = blue;
    clearColor_[3] = alpha;
}

void ovRenderer::beginFrame(OV_FRAME_TYPE)
{
    if (!gl_)
        return;
    // Clearing obeys the write masks: open them first.
    gl_->glDepthMask(GL_TRUE);
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_->glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
}

void ovRenderer::clearBuffers()
{
    if (!gl_)
        return;
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    OV_CHECK_GL(gl_);
}

void ovRenderer::setState(OV_RENDERER_STATE state, bool on)
{
    unsigned cap = 0;
    if (!gl_ || !ovToGl(state, &cap))
        return;
    if (state == OV_RENDERER_STATE::CullFace)
        cullFace_ = on;
    if (state == OV_RENDERER_STATE::DepthWrite)
        gl_->glDepthMask(on ? GL_TRUE : GL_FALSE);
    else if (on)
        gl_->glEnable(cap);
    else
        gl_->glDisable(cap);
}

void ovRenderer::enableState(OV_RENDERER_STATE state) { setState(state, true); }
void ovRenderer::disableState(OV_RENDERER_STATE state) { setState(state, false); }

void ovRenderer::setActiveTextureUnit(int unit)
{
    if (gl_ && unit >= 0 && unit < 8)
        gl_->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void ovRenderer::drawScreenQuad(int width, int height, int extentX, int extentY, float z)
{
    if (!gl_ || width < 1 || height < 1)
        return;
    gl_->glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT);
    gl_->glViewport(0, 0, width, height);
    gl_->glDisable(GL_DEPTH_TEST);
    gl_->glDepthMask(GL_FALSE);
    gl_->glDisable(GL_BLEND);
    gl_->glDisable(GL_CULL_FACE);
    gl_->glDisable(GL_LIGHTING);
    gl_->glDisable(GL_ALPHA_TEST);
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glPushMatrix();
    gl_->glLoadIdentity();
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glPushMatrix();
    gl_->glLoadIdentity();
    const float x = float(extentX) * 0.5f, y = float(extentY) * 0.5f;
    gl_->glBegin(GL_QUADS);
    gl_->glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 0.0f);
    gl_->glVertex3f(-x, -y, z);
    gl_->glMultiTexCoord2f(GL_TEXTURE0, 1.0f, 0.0f);
    gl_->glVertex3f(x, -y, z);
    gl_->glMultiTexCoord2f(GL_TEXTURE0, 1.0f, 1.0f);
    gl_->glVertex3f(x, y, z);
    gl_->glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 1.0f);
    gl_->glVertex3f(-x, y, z);
    gl_->glEnd();
    gl_->glPopMatrix();
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glPopMatrix();
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glPopAttrib();
    OV_CHECK_GL(gl_);
}

void ovRenderer::bindVertexData(ovMeshData* data)
{
    if (!gl_ || !data || data->vertices().empty())
        return;
    const char* base = nullptr;
    if (data->usesGpuBuffers() && data->prepareVertexBuffer()) {
        base = nullptr; // offsets into the bound buffer
    } else {
        gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
        base = reinterpret_cast<const char*>(data->vertices().data());
    }
    const GLsizei stride = sizeof(ovVertex);
    const OV_VERTEX_ATTRIB attribs = data->renderAttribs();
    gl_->glEnableClientState(GL_VERTEX_ARRAY);
    gl_->glVertexPointer(3, GL_FLOAT, stride, base + offsetof(ovVertex, position));
    if (ovHasAttrib(attribs, OV_VERTEX_ATTRIB::Normal)) {
        gl_->glEnableClientState(GL_NORMAL_ARRAY);
        gl_->glNormalPointer(GL_FLOAT, stride, base + offsetof(ovVertex, normal));
    } else {
        gl_->glDisableClientState(GL_NORMAL_ARRAY);
    }
    gl_->glClientActiveTexture(GL_TEXTURE0);
    if (ovHasAttrib(attribs, OV_VERTEX_ATTRIB::TexCoord0)) {
        gl_->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_->glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(ovVertex, texCoord));
    } else {
        gl_->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (ovHasAttrib(attribs, OV_VERTEX_ATTRIB::Color)) {
        gl_->glEnableClientState(GL_COLOR_ARRAY);
        gl_->glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(ovVertex, color));
    } else {
        gl_->glDisableClientState(GL_COLOR_ARRAY);
        const uint8_t* color = data->vertices().front().color;
        gl_->glColor4ub(color[0], color[1], color[2], color[3]);
    }
    OV_CHECK_GL(gl_);
}

void ovRenderer::bindIndexData(ovMeshData* data)
{
    indexBase_ = nullptr;
    if (!gl_ || !data)
        return;
    if (data->usesGpuBuffers() && data->prepareIndexBuffer())
        return;
    gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    indexBase_ = data->indices().data();
}

void ovRenderer::drawMeshData(ovMeshData* data)
{
    if (data)
        drawMeshDataRange(data, 0, int(data->indices().size()));
}

void ovRenderer::drawMeshDataRange(ovMeshData* data, int firstIndex, int indexCount)
{
    if (!gl_ || !data || indexCount <= 0 || firstIndex < 0 || size_t(firstIndex + indexCount) > data->indices().size())
        return;
    const char* base = static_cast<const char*>(indexBase_);
    gl_->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, base + size_t(firstIndex) * sizeof(uint32_t));
    OV_CHECK_GL(gl_);
}

void ovRenderer::unbindIndexData(ovMeshData*)
{
    if (gl_)
        gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    indexBase_ = nullptr;
}

void ovRenderer::unbindVertexData(ovMeshData*)
{
    if (!gl_)
        return;
    gl_->glDisableClientState(GL_VERTEX_ARRAY);
    gl_->glDisableClientState(GL_NORMAL_ARRAY);
    gl_->glDisableClientState(GL_COLOR_ARRAY);
    gl_->glClientActiveTexture(GL_TEXTURE0);
    gl_->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ovRenderer::setTargetSize(int width, int height)
{
    targetWidth_ = width;
    targetHeight_ = height;
}

void ovRenderer::setViewport(int x, int y, int width, int height)
{
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = std::max(0, width);
    viewport_[3] = std::max(0, height);
    if (gl_)
        gl_->glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

void ovRenderer::setProjectionMatrix(const ovMatrix4& projection)
{
    projection_ = projection;
    if (!gl_)
        return;
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glLoadMatrixf(projection_.m);
    gl_->glMatrixMode(GL_MODELVIEW);
}

void ovRenderer::setViewMatrix(const ovMatrix4& view)
{
    view_ = view;
    if (!gl_)
        return;
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glLoadMatrixf(view_.m);
}

void ovRenderer::loadModelMatrix(const ovMatrix4& model)
{
    if (!gl_)
        return;
    const ovMatrix4 modelView = view_ * model;
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glLoadMatrixf(modelView.m);
}

void ovRenderer::restoreSceneTransforms()
{
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glLoadMatrixf(projection_.m);
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glLoadMatrixf(view_.m);
}

void ovRenderer::beginOverlay()
{
    if (!gl_)
        return;
    const float halfWidth = float(std::max(1, targetWidth_)) * 0.5f;
    const float halfHeight = float(std::max(1, targetHeight_)) * 0.5f;
    const ovMatrix4 overlay = ovMatrix4::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1.0f, 1.0f);
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glLoadMatrixf(overlay.m);
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glLoadIdentity();
    gl_->glDisable(GL_DEPTH_TEST);
}

void ovRenderer::endOverlay()
{
    if (!gl_)
        return;
    gl_->glEnable(GL_DEPTH_TEST);
    restoreSceneTransforms();
}

void ovRenderer::beginOverlay2D(int width, int height, float nearPlane, float farPlane)
{
    if (!gl_ || overlay2D_)
        return;
    overlay2D_ = true;
    const float halfWidth = float(std::max(1, width)) * 0.5f;
    const float halfHeight = float(std::max(1, height)) * 0.5f;
    // Everything changed below is either in these attribute groups or saved
    // by hand (program, active texture unit), so that the frame's later
    // passes find the state as the scene left it.
    gl_->glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT |
                       GL_LIGHTING_BIT);
    gl_->glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram_);
    gl_->glGetIntegerv(GL_ACTIVE_TEXTURE, &savedActiveTexture_);
    gl_->glUseProgram(0);
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        gl_->glActiveTexture(unit);
        gl_->glDisable(GL_TEXTURE_2D);
    }
    gl_->glDisable(GL_DEPTH_TEST);
    gl_->glDepthMask(GL_FALSE);
    gl_->glDisable(GL_LIGHTING);
    gl_->glDisable(GL_ALPHA_TEST);
    gl_->glDisable(GL_CULL_FACE);
    gl_->glDisable(GL_BLEND);
    gl_->glDisable(GL_LINE_STIPPLE);
    gl_->glShadeModel(GL_SMOOTH); // a line's colour runs from end to end
    gl_->glLineWidth(lineWidth_);
    const ovMatrix4 overlay =
        ovMatrix4::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, nearPlane, farPlane);
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glLoadMatrixf(overlay.m);
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glLoadIdentity();
}

void ovRenderer::endOverlay2D()
{
    if (!gl_ || !overlay2D_)
        return;
    overlay2D_ = false;
    gl_->glPopAttrib();
    gl_->glGetFloatv(GL_LINE_WIDTH, &lineWidth_); // the scene's width again
    gl_->glActiveTexture(GLenum(savedActiveTexture_));
    gl_->glUseProgram(GLuint(savedProgram_));
    restoreSceneTransforms();
}

void ovRenderer::setLineWidth(float width)
{
    lineWidth_ = width;
    if (gl_)
        gl_->glLineWidth(width);
}

void ovRenderer::drawLineStrip(int count, const ovVector4* points, const ovVector4* color)
{
    if (!gl_ || !points || !color || count <= 0)
        return;
    gl_->glColor4f(color->x, color->y, color->z, color->w);
    gl_->glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; ++i)
        gl_->glVertex4f(points[i].x, points[i].y, points[i].z, points[i].w);
    gl_->glEnd();
}

void ovRenderer::drawLine(const ovVector4* p1, const ovVector4* color1, const ovVector4* p2,
                          const ovVector4* color2, float width, int stippleFactor, int stipplePattern)
{
    if (!gl_ || !p1 || !color1 || !p2 || !color2)
        return;
    gl_->glLineWidth(width);
    gl_->glLineStipple(std::clamp(stippleFactor, 1, 256), GLushort(stipplePattern & 0xFFFF));
    gl_->glBegin(GL_LINES);
    gl_->glColor4f(color1->x, color1->y, color1->z, color1->w);
    gl_->glVertex4f(p1->x, p1->y, p1->z, p1->w);
    gl_->glColor4f(color2->x, color2->y, color2->z, color2->w);
    gl_->glVertex4f(p2->x, p2->y, p2->z, p2->w);
    gl_->glEnd();
    gl_->glLineWidth(lineWidth_);
}

void ovRenderer::createFont(ovFont* font)
{
    if (!font)
        return;
    // A new atlas may take the place (and the texture name) of one released:
    // no layout of the old glyphs may be taken for it.
    textLayouts_ = {};
    glyphCellsAtlas_ = nullptr;
    auto atlas = std::make_unique<ovGlyphAtlas>(font->faceName, font->height);
    ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "createFont: \"%s\" %d px -> %s", font->faceName,
                                        font->height, atlas->resolvedFamily());
    atlas->texture();
    font->setAtlas(std::move(atlas));
}

void ovRenderer::releaseFont(ovFont* font)
{
    if (!font)
        return;
    textLayouts_ = {};
    glyphCellsAtlas_ = nullptr;
    if (ovGlyphAtlas* atlas = font->atlas())
        atlas->releaseGpu();
    font->setAtlas(nullptr);
}

void ovRenderer::beginText(OV_RENDER_PASS_TYPE)
{
    if (!gl_)
        return;
    const float width = float(std::max(1, targetWidth_));
    const float height = float(std::max(1, targetHeight_));
    const ovMatrix4 pixels = ovMatrix4::ortho(0.0f, width, height, 0.0f, -1.0f, 1.0f);
    gl_->glUseProgram(0);
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glLoadMatrixf(pixels.m);
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glLoadIdentity();
    gl_->glDisable(GL_DEPTH_TEST);
    gl_->glDepthMask(GL_FALSE);
    gl_->glDisable(GL_LIGHTING);
    gl_->glDisable(GL_ALPHA_TEST);
    gl_->glDisable(GL_CULL_FACE);
    gl_->glEnable(GL_BLEND);
    gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl_->glActiveTexture(GL_TEXTURE1);
    gl_->glDisable(GL_TEXTURE_2D);
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glEnable(GL_TEXTURE_2D);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl_->glDisableClientState(GL_NORMAL_ARRAY);
    gl_->glDisableClientState(GL_COLOR_ARRAY);
    gl_->glEnableClientState(GL_VERTEX_ARRAY);
    gl_->glClientActiveTexture(GL_TEXTURE0);
    gl_->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_->glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), textVertices_);
    gl_->glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), textVertices_ + 2);
}

const ovRenderer::TextLayout& ovRenderer::layoutText(const ovFont& font, const ovGlyphAtlas& atlas,
                                                     unsigned atlasTexture)
{
    ++textUse_;
    const char* text = font.getText();
    TextLayout* oldest = &textLayouts_[0];
    for (TextLayout& layout : textLayouts_) {
        if (layout.x == font.x && layout.y == font.y && layout.atlas == &atlas &&
            layout.atlasTexture == atlasTexture && layout.text == text) {
            layout.lastUse = textUse_;
            return layout;
        }
        if (layout.lastUse < oldest->lastUse)
            oldest = &layout;
    }

    if (glyphCellsAtlas_ != &atlas || glyphCellsTexture_ != atlasTexture) {
        glyphCellsAtlas_ = &atlas;
        glyphCellsTexture_ = atlasTexture;
        const float sScale = 1.0f / float(atlas.atlasWidth());
        const float tScale = 1.0f / float(atlas.atlasHeight());
        for (int byte = ovGlyphAtlas::firstChar; byte < 256; ++byte) {
            const int cell = byte - ovGlyphAtlas::firstChar;
            GlyphCell& glyph = glyphCells_[size_t(byte)];
            glyph.s0 = float((cell % ovGlyphAtlas::columns) * atlas.cellWidth()) * sScale;
            glyph.t0 = float((cell / ovGlyphAtlas::columns) * atlas.cellHeight()) * tScale;
            glyph.s1 = glyph.s0 + float(atlas.cellWidth()) * sScale;
            glyph.t1 = glyph.t0 + float(atlas.cellHeight()) * tScale;
            glyph.advance = float(atlas.advance(uint8_t(byte)));
        }
    }

    TextLayout& layout = *oldest;
    layout.text = text;
    layout.x = font.x;
    layout.y = font.y;
    layout.atlas = &atlas;
    layout.atlasTexture = atlasTexture;
    layout.lastUse = textUse_;
    // Room for every glyph, cut back to those laid out: no growth per glyph.
    layout.vertices.resize(std::min(layout.text.size(), size_t(maxTextQuads)) * 16);
    float* v = layout.vertices.data();
    float* const end = v + layout.vertices.size();
    const float cellWidth = float(atlas.cellWidth());
    const float cellHeight = float(atlas.cellHeight());
    float penX = float(font.x);
    float penY = float(font.y);
    for (const char* c = text; *c && v < end; ++c) {
        const auto byte = static_cast<uint8_t>(*c);
        if (byte == '\n') {
            penX = float(font.x);
            penY += cellHeight;
            continue;
        }
        if (byte < ovGlyphAtlas::firstChar)
            continue;
        const GlyphCell& glyph = glyphCells_[byte];
        const float x0 = penX, y0 = penY, x1 = penX + cellWidth, y1 = penY + cellHeight;
        const float quad[16] = {x0, y0, glyph.s0, glyph.t0, x1, y0, glyph.s1, glyph.t0,
                                x1, y1, glyph.s1, glyph.t1, x0, y1, glyph.s0, glyph.t1};
        std::copy(quad, quad + 16, v);
        v += 16;
        penX += glyph.advance;
    }
    layout.vertices.resize(size_t(v - layout.vertices.data()));
    return layout;
}

void ovRenderer::drawText(ovFont* font)
{
    ovGlyphAtlas* atlas = font ? font->atlas() : nullptr;
    if (!gl_ || !atlas)
        return;
    const unsigned texture = atlas->texture();
    if (!texture)
        return;
    const TextLayout& layout = layoutText(*font, *atlas, texture);
    const int quads = int(layout.vertices.size() / 16);
    if (quads == 0)
        return;
    // The vertex arrays point at textVertices_ (set once in beginText).
    std::copy(layout.vertices.begin(), layout.vertices.end(), textVertices_);
    gl_->glBindTexture(GL_TEXTURE_2D, texture);
    if (font->style == 1) {
        gl_->glColor4f(0.0f, 0.0f, 0.0f, 0.8f);
        gl_->glTranslatef(1.0f, 1.0f, 0.0f);
        gl_->glDrawArrays(GL_QUADS, 0, quads * 4);
        gl_->glLoadIdentity();
    }
    gl_->glColor4f(font->red, font->green, font->blue, 1.0f);
    gl_->glDrawArrays(GL_QUADS, 0, quads * 4);
    OV_CHECK_GL(gl_);
}

void ovRenderer::endText(OV_RENDER_PASS_TYPE)
{
    if (!gl_)
        return;
    gl_->glDisableClientState(GL_VERTEX_ARRAY);
    gl_->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    gl_->glDisable(GL_TEXTURE_2D);
    gl_->glDisable(GL_BLEND);
    gl_->glDepthMask(GL_TRUE);
    gl_->glEnable(GL_DEPTH_TEST);
    if (cullFace_)
        gl_->glEnable(GL_CULL_FACE);
    gl_->glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    restoreSceneTransforms();
}

} // namespace Orvane_nsp
