/*
 * Drives a fixed-function OpenGL 2.0 context for the engine, with every tracked state change going
 * through state_ (an ovGlState) so that redundant calls are skipped, and ovGlStateBackup objects
 * putting back what a pass changed when they are destroyed. initRenderer must run while the wanted
 * context is current, and every drawing method returns without a call while gl_ is null, before
 * initRenderer or after detachContext. Meshes go through bindVertexData and bindIndexData, then
 * drawMeshData, drawMeshDataRange or drawMeshDataSteps, then the unbind calls, and indexBase_
 * carries the index pointer from bind to draw. Overlays, 2D overlays and text open and close in
 * begin/end pairs whose backups restore the state, and text is laid out into cached per-place
 * vertex layouts that are copied into textVertices_, the array beginText points the vertex arrays
 * at.
 */
#include "engine/ov_renderer.h"

#include "engine/ov_font.h"
#include "engine/ov_gl_check.h"
#include "engine/ov_mesh_data.h"
#include "engine/ov_texture.h"
#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <cstring>
#include <cstddef>

namespace Orvane_nsp {

ovRenderer* ovRenderer::m_pInstance = nullptr;

// True only for a non-null context that is current on the calling thread, so a null argument gives
// false even when no context is current at all.
bool ovContextIsCurrent(const QOpenGLContext* context)
{
    return context && QOpenGLContext::currentContext() == context;
}

ovRenderer::ovRenderer() = default;

ovRenderer::~ovRenderer()
{
    // A pair left open has nothing to put back into a context that may be gone.
    state_.attach(nullptr);
}

// Binds the renderer to whatever context is current on the calling thread. The hardware
// capabilities are read and logged before the 2.0 check, so a failing run still records its
// version.
OV_RETURN_CODE ovRenderer::initRenderer()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return OV_FAILURE;
    context_ = context;
    // Null when the context cannot provide OpenGL 2.0 functions, which makes the check below fail.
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
    // Records the samples the current framebuffer really has, which can differ from the number
    // asked for.
    gl_->glGetIntegerv(GL_SAMPLES, &samples);
    msaaSamples_ = samples;
    ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "initRenderer: %d samples in effect", samples);

    // The default state every material and overlay pass starts from.
    state_.attach(gl_);
    state_.setEnabled(ovGlState::Cap::DepthTest, true);
    // LEQUAL lets a later pass over the same geometry pass the depth test at equal depth.
    gl_->glDepthFunc(GL_LEQUAL);
    state_.setDepthMask(true);
    gl_->glCullFace(GL_BACK);
    gl_->glFrontFace(GL_CCW);
    // Only takes effect while AlphaTest is enabled through setState; fragments with zero alpha are
    // then dropped.
    gl_->glAlphaFunc(GL_GREATER, 0.0f);
    // The constant blend colour only matters to blend functions that use it; its alpha carries
    // overlayOpacity.
    gl_->glBlendColor(0.0f, 0.0f, 0.0f, overlayOpacity);
    // Adds the specular term after texture modulation, so textures do not darken highlights.
    gl_->glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Rescales normals after the modelview transform, so scaled model matrices keep lighting
    // right.
    gl_->glEnable(GL_NORMALIZE);
    OV_CHECK_GL(gl_);
    return OV_SUCCESS;
}

// Makes no OpenGL call, so it can run when the context is gone or not current; drawing does
// nothing until initRenderer runs again.
void ovRenderer::detachContext()
{
    state_.attach(nullptr);
    gl_ = nullptr;
    context_ = nullptr;
}

// Only stored: beginFrame hands it to OpenGL, so a change made after beginFrame reaches the clear
// on the next frame.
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
    // The tracker's record carries over from the last frame: between two
    // frames only the engine works in this context (the buffer swap changes
    // no state, and the window's scaled presentation, the pictures and the
    // check frames put back what they change or go through the tracker), so
    // the states the frame sets again cost no call. A new context starts
    // from nothing (initRenderer).
    // Clearing obeys the write masks: open them first.
    state_.setDepthMask(true);
    // The colour mask is set directly and not through the tracker.
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_->glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
}

void ovRenderer::clearBuffers()
{
    if (!gl_)
        return;
    // The clear obeys the write masks, so beginFrame must have run first in the frame; stencil is
    // cleared as well.
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    OV_CHECK_GL(gl_);
}

// Texture2D acts on the tracker's active unit, so setActiveTextureUnit must come first when
// another unit is meant.
void ovRenderer::setState(OV_RENDERER_STATE state, bool on)
{
    if (!gl_)
        return;
    using Cap = ovGlState::Cap;
    switch (state) {
    case OV_RENDERER_STATE::CullFace: state_.setEnabled(Cap::CullFace, on); break;
    case OV_RENDERER_STATE::AlphaTest: state_.setEnabled(Cap::AlphaTest, on); break;
    case OV_RENDERER_STATE::DepthWrite: state_.setDepthMask(on); break;
    case OV_RENDERER_STATE::DepthTest: state_.setEnabled(Cap::DepthTest, on); break;
    case OV_RENDERER_STATE::Texture2D: state_.setTexturing(activeTextureUnit(), on); break;
    case OV_RENDERER_STATE::Lighting: state_.setEnabled(Cap::Lighting, on); break;
    case OV_RENDERER_STATE::Blending: state_.setEnabled(Cap::Blend, on); break;
    case OV_RENDERER_STATE::Multisample: state_.setEnabled(Cap::Multisample, on); break;
    case OV_RENDERER_STATE::LineStipple: state_.setEnabled(Cap::LineStipple, on); break;
    }
}

int ovRenderer::activeTextureUnit()
{
    // Read from the tracker's record, without a query to OpenGL.
    return state_.activeTexture();
}

void ovRenderer::enableState(OV_RENDERER_STATE state) { setState(state, true); }
void ovRenderer::disableState(OV_RENDERER_STATE state) { setState(state, false); }

void ovRenderer::setActiveTextureUnit(int unit)
{
    if (gl_)
        state_.setActiveTexture(unit);
}

// With identity matrices the quad spans clip space, so extentX 2 gives x from -1 to 1 and fills
// the viewport, while extentX 1 covers the middle half. z only matters for clipping, since depth
// test and writes are off. The backup puts every state set here back when the method returns.
void ovRenderer::drawScreenQuad(int width, int height, int extentX, int extentY, float z)
{
    if (!gl_ || width < 1 || height < 1)
        return;
    ovGlStateBackup backup(state_);
    using Cap = ovGlState::Cap;
    state_.setViewport(0, 0, width, height);
    state_.setEnabled(Cap::DepthTest, false);
    state_.setDepthMask(false);
    state_.setEnabled(Cap::Blend, false);
    state_.setEnabled(Cap::CullFace, false);
    state_.setEnabled(Cap::Lighting, false);
    state_.setEnabled(Cap::AlphaTest, false);
    state_.loadMatrix(GL_PROJECTION, ovMatrix4::identity());
    state_.loadMatrix(GL_MODELVIEW, ovMatrix4::identity());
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
    OV_CHECK_GL(gl_);
}

void ovRenderer::bindVertexData(ovMeshData* data)
{
    if (!gl_ || !data || data->vertices().empty())
        return;
    const char* base = nullptr;
    // With a GPU buffer prepared, the pointers below are byte offsets into the bound array buffer;
    // otherwise buffer 0 is bound, so the same offsets are added to the client array's address.
    if (data->usesGpuBuffers() && data->prepareVertexBuffer()) {
        base = nullptr; // offsets into the bound buffer
    } else {
        state_.bindArrayBuffer(0);
        base = reinterpret_cast<const char*>(data->vertices().data());
    }
    using Cap = ovGlState::Cap;
    // All attributes are interleaved in one ovVertex, and offsetof picks each field.
    const GLsizei stride = sizeof(ovVertex);
    const OV_VERTEX_ATTRIB attribs = data->renderAttribs();
    state_.setEnabled(Cap::VertexArray, true);
    gl_->glVertexPointer(3, GL_FLOAT, stride, base + offsetof(ovVertex, position));
    const bool normals = ovHasAttrib(attribs, OV_VERTEX_ATTRIB::Normal);
    state_.setEnabled(Cap::NormalArray, normals);
    if (normals)
        gl_->glNormalPointer(GL_FLOAT, stride, base + offsetof(ovVertex, normal));
    // The texture-coordinate array belongs to the client-active unit, so unit 0 is chosen before
    // it is enabled.
    state_.setClientActiveTexture(0);
    const bool texCoords = ovHasAttrib(attribs, OV_VERTEX_ATTRIB::TexCoord0);
    state_.setEnabled(Cap::TexCoordArray, texCoords);
    if (texCoords)
        gl_->glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(ovVertex, texCoord));
    const bool colors = ovHasAttrib(attribs, OV_VERTEX_ATTRIB::Color);
    state_.setEnabled(Cap::ColorArray, colors);
    if (colors) {
        gl_->glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(ovVertex, color));
        // Drawing from a colour array leaves the current colour undefined.
        state_.colorWillChange();
    } else {
        // The byte-to-float conversion OpenGL does for glColor4ub.
        const uint8_t* color = data->vertices().front().color;
        state_.setColor(float(color[0]) / 255.0f, float(color[1]) / 255.0f, float(color[2]) / 255.0f,
                        float(color[3]) / 255.0f);
    }
    OV_CHECK_GL(gl_);
}

void ovRenderer::bindIndexData(ovMeshData* data)
{
    // Reset first, so an early return leaves a null base, which is offset 0 into a bound element
    // buffer.
    indexBase_ = nullptr;
    if (!gl_ || !data)
        return;
    if (data->usesGpuBuffers() && data->prepareIndexBuffer())
        return;
    state_.bindElementBuffer(0);
    // Points into the mesh's index vector, which must not be resized between this call and the
    // draws.
    indexBase_ = data->indices().data();
}

void ovRenderer::drawMeshData(ovMeshData* data)
{
    // Draws the whole index list.
    if (data)
        drawMeshDataRange(data, 0, int(data->indices().size()));
}

void ovRenderer::drawMeshDataRange(ovMeshData* data, int firstIndex, int indexCount)
{
    // The range is checked against the mesh's index count, but the draw reads indexBase_, so
    // bindIndexData for the same mesh must come first.
    if (!gl_ || !data || indexCount <= 0 || firstIndex < 0 || size_t(firstIndex + indexCount) > data->indices().size())
        return;
    const char* base = static_cast<const char*>(indexBase_);
    // Indices are 32-bit, so firstIndex 6 starts 24 bytes past the base.
    gl_->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, base + size_t(firstIndex) * sizeof(uint32_t));
    OV_CHECK_GL(gl_);
}

void ovRenderer::drawMeshDataSteps(ovMeshData* data, int uniform0, int uniform1, const ovDrawStep* steps,
                                   int count, AfterDraw afterDraw, void* context)
{
    // Draws the whole index list once per step that has a texture. A step without one draws
    // nothing, and its uniform values are overwritten by the next step; a negative location means
    // that uniform is skipped.
    if (!gl_ || !data || !steps || data->indices().empty())
        return;
    const GLsizei indexCount = GLsizei(data->indices().size());
    const void* indices = indexBase_;
    const ovTexture* bound = nullptr;
    // The shell pass's case, with nothing to check per step but the texture.
    if (uniform0 >= 0 && uniform1 >= 0 && !afterDraw) {
        for (const ovDrawStep* step = steps; step < steps + count; ++step) {
            gl_->glUniform1f(uniform0, step->value0);
            gl_->glUniform1f(uniform1, step->value1);
            if (!step->texture)
                continue;
            if (step->texture != bound) {
                step->texture->bind(OV_RENDER_PASS_TYPE::Main);
                bound = step->texture;
            }
            gl_->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices);
        }
        OV_CHECK_GL(gl_);
        return;
    }
    // afterDraw gets the context and the step's index, and only after steps that drew.
    for (int i = 0; i < count; ++i) {
        const ovDrawStep& step = steps[i];
        if (uniform0 >= 0)
            gl_->glUniform1f(uniform0, step.value0);
        if (uniform1 >= 0)
            gl_->glUniform1f(uniform1, step.value1);
        if (!step.texture)
            continue;
        // Several steps in a row share a texture: bound when it changes.
        if (step.texture != bound) {
            step.texture->bind(OV_RENDER_PASS_TYPE::Main);
            bound = step.texture;
        }
        gl_->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices);
        if (afterDraw)
            afterDraw(context, i);
    }
    OV_CHECK_GL(gl_);
}

// Clears both the buffer binding and the base, so the next mesh must start from bindIndexData.
void ovRenderer::unbindIndexData(ovMeshData*)
{
    if (gl_)
        state_.bindElementBuffer(0);
    indexBase_ = nullptr;
}

void ovRenderer::unbindVertexData(ovMeshData*)
{
    if (!gl_)
        return;
    // The client arrays stay as they are: every draw from arrays comes after
    // bindVertexData or beginText, which enable and point the ones they use
    // and disable the others, and drawing between glBegin and glEnd reads no
    // array. Turning them off here, only for the next mesh to turn them on
    // again, was most of a frame's state changes.
    state_.bindArrayBuffer(0);
}

// Only stored; beginOverlay and beginText build their projections from it, with sizes below 1
// taken as 1.
void ovRenderer::setTargetSize(int width, int height)
{
    targetWidth_ = width;
    targetHeight_ = height;
}

void ovRenderer::setViewport(int x, int y, int width, int height)
{
    viewport_[0] = x;
    viewport_[1] = y;
    // Negative sizes become 0, which OpenGL accepts.
    viewport_[2] = std::max(0, width);
    viewport_[3] = std::max(0, height);
    if (gl_)
        state_.setViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

void ovRenderer::setProjectionMatrix(const ovMatrix4& projection)
{
    // Kept even without a context.
    projection_ = projection;
    if (!gl_)
        return;
    state_.loadMatrix(GL_PROJECTION, projection_);
    state_.setMatrixMode(GL_MODELVIEW);
}

void ovRenderer::setViewMatrix(const ovMatrix4& view)
{
    view_ = view;
    if (gl_)
        state_.loadMatrix(GL_MODELVIEW, view_);
}

void ovRenderer::loadModelMatrix(const ovMatrix4& model)
{
    // The view comes from setViewMatrix, so that must run first; the model transform is applied
    // before the view.
    if (gl_)
        state_.loadMatrix(GL_MODELVIEW, view_ * model);
}

void ovRenderer::beginOverlay(const ovMatrix4& model)
{
    // Only the outermost pair backs up: everything drawn inside it, nested
    // pairs included, comes back once at its end.
    if (overlayDepth_++ == 0 && gl_)
        overlayBackup_.emplace(state_);
    if (!gl_)
        return;
    // Rebuilt only when the target size has changed; 800 x 600 gives x from -400 to 400 and y from
    // -300 to 300, with the origin at the screen centre and y up.
    if (overlayProjectionSize_[0] != targetWidth_ || overlayProjectionSize_[1] != targetHeight_) {
        overlayProjectionSize_[0] = targetWidth_;
        overlayProjectionSize_[1] = targetHeight_;
        const float halfWidth = float(std::max(1, targetWidth_)) * 0.5f;
        const float halfHeight = float(std::max(1, targetHeight_)) * 0.5f;
        overlayProjection_ = ovMatrix4::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1.0f, 1.0f);
    }
    state_.loadMatrix(GL_PROJECTION, overlayProjection_);
    state_.loadMatrix(GL_MODELVIEW, model);
    state_.setEnabled(ovGlState::Cap::DepthTest, false);
}

void ovRenderer::endOverlay()
{
    // Without a begin the counter would wrap below zero.
    if (overlayDepth_ == 0) // an end without its begin
        return;
    if (--overlayDepth_ == 0)
        overlayBackup_.reset();
}

void ovRenderer::beginOverlay2D(int width, int height, float nearPlane, float farPlane)
{
    // Not nested: a second begin while one is open is ignored, and one end closes it.
    if (!gl_ || overlay2DBackup_)
        return;
    overlay2DBackup_.emplace(state_);
    // lineWidth_ is not part of the tracker's backup, so it is saved by hand.
    overlay2DLineWidth_ = lineWidth_;
    using Cap = ovGlState::Cap;
    const float halfWidth = float(std::max(1, width)) * 0.5f;
    const float halfHeight = float(std::max(1, height)) * 0.5f;
    // Program 0 and both texture units off leave untextured, fixed-function colour drawing.
    state_.useProgram(0);
    state_.setTexturing(1, false);
    state_.setTexturing(0, false);
    state_.setEnabled(Cap::DepthTest, false);
    state_.setDepthMask(false);
    state_.setEnabled(Cap::Lighting, false);
    state_.setEnabled(Cap::AlphaTest, false);
    state_.setEnabled(Cap::CullFace, false);
    state_.setEnabled(Cap::Blend, false);
    state_.setEnabled(Cap::LineStipple, false);
    state_.setShadeModel(GL_SMOOTH); // a line's colour runs from end to end
    state_.setLineWidth(lineWidth_);
    state_.loadMatrix(GL_PROJECTION,
                      ovMatrix4::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, nearPlane, farPlane));
    state_.loadMatrix(GL_MODELVIEW, ovMatrix4::identity());
}

void ovRenderer::endOverlay2D()
{
    if (!overlay2DBackup_)
        return;
    overlay2DBackup_.reset();
    // The OpenGL width comes back with the backup; this restores the member that drawLine returns
    // to.
    lineWidth_ = overlay2DLineWidth_; // the scene's width again
}

void ovRenderer::setLineWidth(float width)
{
    // The width drawLine returns to after using its own.
    lineWidth_ = width;
    if (gl_)
        state_.setLineWidth(width);
}

void ovRenderer::drawLineStrip(int count, const ovVector4* points, const ovVector4* color)
{
    if (!gl_ || !points || !color || count <= 0)
        return;
    // The strip has one colour; points carry w, so homogeneous coordinates pass through.
    state_.setColor(color->x, color->y, color->z, color->w);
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
    state_.setLineWidth(width);
    // The factor is clamped to OpenGL's 1 to 256 and the pattern cut to 16 bits, e.g. 0x1F0F0
    // becomes 0xF0F0; the stipple stays set but only shows while LineStipple is enabled.
    state_.setLineStipple(std::clamp(stippleFactor, 1, 256), unsigned(stipplePattern) & 0xFFFFu);
    // glColor4f below bypasses the tracker, so its recorded colour is marked stale.
    state_.colorWillChange(); // set between glBegin and glEnd below
    gl_->glBegin(GL_LINES);
    gl_->glColor4f(color1->x, color1->y, color1->z, color1->w);
    gl_->glVertex4f(p1->x, p1->y, p1->z, p1->w);
    gl_->glColor4f(color2->x, color2->y, color2->z, color2->w);
    gl_->glVertex4f(p2->x, p2->y, p2->z, p2->w);
    gl_->glEnd();
    state_.setLineWidth(lineWidth_);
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
    // Asks for the atlas texture once here, ahead of the first drawText.
    atlas->texture();
    font->setAtlas(std::move(atlas));
}

void ovRenderer::releaseFont(ovFont* font)
{
    if (!font)
        return;
    // Cleared for the same reason as in createFont: the texture name may be reused.
    textLayouts_ = {};
    glyphCellsAtlas_ = nullptr;
    // GPU resources are freed before the font drops the atlas.
    if (ovGlyphAtlas* atlas = font->atlas())
        atlas->releaseGpu();
    font->setAtlas(nullptr);
}

void ovRenderer::beginText(OV_RENDER_PASS_TYPE)
{
    // Only one text pair is open at a time; a second begin is ignored.
    if (!gl_ || textOpen_)
        return;
    textOpen_ = true;
    // Inside an overlay, the overlay's backup puts the text's state back
    // with its own; a second one would only restore it twice.
    if (overlayDepth_ == 0)
        textBackup_.emplace(state_);
    using Cap = ovGlState::Cap;
    const float width = float(std::max(1, targetWidth_));
    const float height = float(std::max(1, targetHeight_));
    state_.useProgram(0);
    // Top-left origin with y down, so a font's x and y are pixels from the target's top-left
    // corner.
    state_.loadMatrix(GL_PROJECTION, ovMatrix4::ortho(0.0f, width, height, 0.0f, -1.0f, 1.0f));
    state_.loadMatrix(GL_MODELVIEW, ovMatrix4::identity());
    state_.setEnabled(Cap::DepthTest, false);
    state_.setDepthMask(false);
    state_.setEnabled(Cap::Lighting, false);
    state_.setEnabled(Cap::AlphaTest, false);
    state_.setEnabled(Cap::CullFace, false);
    // Alpha blending draws the glyphs' soft edges over the scene.
    state_.setEnabled(Cap::Blend, true);
    state_.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state_.setTexturing(1, false);
    state_.setTexturing(0, true);
    state_.bindArrayBuffer(0);
    state_.setEnabled(Cap::NormalArray, false);
    state_.setEnabled(Cap::ColorArray, false);
    state_.setEnabled(Cap::VertexArray, true);
    state_.setClientActiveTexture(0);
    state_.setEnabled(Cap::TexCoordArray, true);
    // Interleaved x, y, s, t at 16 bytes per vertex; a later bindVertexData would point the arrays
    // elsewhere, so no mesh may be bound between beginText and drawText.
    gl_->glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), textVertices_);
    gl_->glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), textVertices_ + 2);
}

const ovRenderer::TextLayout& ovRenderer::layoutText(const ovFont& font, const ovGlyphAtlas& atlas,
                                                     unsigned atlasTexture)
{
    // A running counter: the slot with the lowest lastUse is the one replaced.
    ++textUse_;
    const char* text = font.getText();
    // The same line's last text (same place and atlas): its glyphs up to the
    // first character that changed are still right. A place has one slot at
    // most. The lines come in the same order every frame, so the slot after
    // the one used last is tried first; the others are searched only when
    // it holds another line.
    auto atPlace = [&](const TextLayout& layout) {
        return layout.x == font.x && layout.y == font.y && layout.atlas == &atlas &&
               layout.atlasTexture == atlasTexture;
    };
    TextLayout* samePlace = nullptr;
    TextLayout* oldest = &textLayouts_[0];
    if (atPlace(textLayouts_[nextTextLayout_])) {
        samePlace = &textLayouts_[nextTextLayout_];
    } else {
        for (TextLayout& layout : textLayouts_) {
            if (atPlace(layout))
                samePlace = &layout;
            if (layout.lastUse < oldest->lastUse)
                oldest = &layout;
        }
    }
    // Same place and same text: the cached quads are returned unchanged.
    if (samePlace && samePlace->text == text) {
        samePlace->lastUse = textUse_;
        nextTextLayout_ = (size_t(samePlace - textLayouts_.data()) + 1) % textLayouts_.size();
        return *samePlace;
    }

    // The per-byte glyph table is rebuilt only when the atlas or its texture changes.
    if (glyphCellsAtlas_ != &atlas || glyphCellsTexture_ != atlasTexture) {
        glyphCellsAtlas_ = &atlas;
        glyphCellsTexture_ = atlasTexture;
        const float sScale = 1.0f / float(atlas.atlasWidth());
        const float tScale = 1.0f / float(atlas.atlasHeight());
        for (int byte = ovGlyphAtlas::firstChar; byte < 256; ++byte) {
            const int cell = byte - ovGlyphAtlas::firstChar;
            GlyphCell& glyph = glyphCells_[size_t(byte)];
            // Cell n sits at column n % columns and row n / columns; with cell width 8 and atlas
            // width 128, column 3 gives s0 = 24/128 = 0.1875 and s1 = 0.25.
            glyph.s0 = float((cell % ovGlyphAtlas::columns) * atlas.cellWidth()) * sScale;
            glyph.t0 = float((cell / ovGlyphAtlas::columns) * atlas.cellHeight()) * tScale;
            glyph.s1 = glyph.s0 + float(atlas.cellWidth()) * sScale;
            glyph.t1 = glyph.t0 + float(atlas.cellHeight()) * tScale;
            glyph.advance = float(atlas.advance(uint8_t(byte)));
        }
    }

    TextLayout& layout = samePlace ? *samePlace : *oldest;
    nextTextLayout_ = (size_t(&layout - textLayouts_.data()) + 1) % textLayouts_.size();
    const float cellWidth = float(atlas.cellWidth());
    const float cellHeight = float(atlas.cellHeight());
    float penX = float(font.x);
    float penY = float(font.y);
    // The glyphs before the first change are kept: only the pen is moved
    // past them.
    size_t keptQuads = 0;
    const char* c = text;
    if (samePlace) {
        const size_t laidOut = layout.vertices.size() / 16;
        // Walks the common prefix of old and new text, never past the quads already laid out; the
        // old string's terminator ends the walk.
        for (const char* old = layout.text.c_str(); *c && *c == *old && keptQuads < laidOut; ++c, ++old) {
            const auto byte = static_cast<uint8_t>(*c);
            if (byte == '\n') {
                penX = float(font.x);
                penY += cellHeight;
            } else if (byte >= ovGlyphAtlas::firstChar) {
                penX += glyphCells_[byte].advance;
                ++keptQuads;
            }
        }
    }
    layout.text = text;
    layout.x = font.x;
    layout.y = font.y;
    layout.atlas = &atlas;
    layout.atlasTexture = atlasTexture;
    layout.lastUse = textUse_;
    // Room for every glyph, cut back to those laid out: no growth per glyph.
    layout.vertices.resize(std::min(layout.text.size(), size_t(maxTextQuads)) * 16);
    float* v = layout.vertices.data() + keptQuads * 16;
    float* const end = layout.vertices.data() + layout.vertices.size();
    for (; *c && v < end; ++c) {
        const auto byte = static_cast<uint8_t>(*c);
        // For "AB\nC" at (10, 20) with an 8 x 12 cell and advance 7: A spans x 10 to 18, B x 17 to
        // 25, and C starts again at x 10 with y 32 to 44.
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
    // Trims the room that newlines and skipped bytes did not use.
    layout.vertices.resize(size_t(v - layout.vertices.data()));
    return layout;
}

void ovRenderer::drawText(ovFont* font)
{
    ovGlyphAtlas* atlas = font ? font->atlas() : nullptr;
    if (!gl_ || !atlas)
        return;
    const unsigned texture = atlas->texture();
    // A zero texture name means there is nothing to draw with.
    if (!texture)
        return;
    // The reference stays valid until the next layoutText, createFont or releaseFont.
    const TextLayout& layout = layoutText(*font, *atlas, texture);
    const int quads = int(layout.vertices.size() / 16);
    if (quads == 0)
        return;
    // The vertex arrays point at textVertices_ (set once in beginText).
    std::copy(layout.vertices.begin(), layout.vertices.end(), textVertices_);
    state_.bindTexture(0, texture);
    if (font->style == 1) { // a shadow one pixel down and right
        ovMatrix4 shadow;
        // In beginText's top-left projection, one unit is one pixel, so this moves the shadow one
        // pixel right and one down.
        shadow.at(0, 3) = 1.0f;
        shadow.at(1, 3) = 1.0f;
        state_.setColor(0.0f, 0.0f, 0.0f, 0.8f);
        state_.loadMatrix(GL_MODELVIEW, shadow);
        gl_->glDrawArrays(GL_QUADS, 0, quads * 4);
        // Back to identity before the main pass, which beginText had set.
        state_.loadMatrix(GL_MODELVIEW, ovMatrix4::identity());
    }
    state_.setColor(font->red, font->green, font->blue, 1.0f);
    gl_->glDrawArrays(GL_QUADS, 0, quads * 4);
    OV_CHECK_GL(gl_);
}

void ovRenderer::endText(OV_RENDER_PASS_TYPE)
{
    textOpen_ = false;
    // Destroying the backup, if one was taken, puts back the state from beginText.
    textBackup_.reset();
}

} // namespace Orvane_nsp
