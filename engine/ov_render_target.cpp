/*
 * Makes an off-screen RGBA8 colour target that drawing can go into and that can later be sampled
 * as a texture. createColorTarget builds the texture and its framebuffer, and also a multisampled
 * renderbuffer framebuffer when samples_ comes out above 0. activate binds the framebuffer drawn
 * into and sets the viewport to the target's size. deactivate resolves any samples into the
 * texture and then restores the framebuffer and viewport it saved. activate and deactivate act
 * only while the renderer's context is owner_; releaseGpu deletes only while owner_ is current.
 */
#include "engine/ov_render_target.h"

#include "engine/ov_gl_check.h"
#include "engine/ov_renderer.h"
#include "engine/ov_texture.h"
#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>

#include <algorithm>

namespace Orvane_nsp {

namespace {
// This returns the renderer's context, or null when there is no renderer or it has no GL
// functions.
QOpenGLContext* currentRendererContext()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    return renderer && renderer->gl() ? renderer->context() : nullptr;
}
} // namespace

ovRenderTarget::ovRenderTarget() = default;

ovRenderTarget::~ovRenderTarget() { releaseGpu(); }

OV_RETURN_CODE ovRenderTarget::createColorTarget(const char* name, int width, int height, OV_PIXEL_FORMAT format,
                                                 OV_INTERNAL_PIXEL_FORMAT internalFormat, int depthBuffer,
                                                 int samples)
{
    releaseGpu();
    QOpenGLContext* context = currentRendererContext();
    // Only RGBA with RGBA8 storage is accepted, at sizes 1 to ovTextureMgr::maxSize and with
    // framebuffer objects; any other request fails before anything is made.
    if (!context || width < 1 || height < 1 || width > ovTextureMgr::maxSize || height > ovTextureMgr::maxSize ||
        format != OV_PIXEL_FORMAT::RGBA || internalFormat != OV_INTERNAL_PIXEL_FORMAT::RGBA8 ||
        !context->hasExtension("GL_ARB_framebuffer_object"))
        return OV_FAILURE;
    name_ = name ? name : "";
    owner_ = context;
    QOpenGLFunctions* gl = context->functions();
    QOpenGLExtraFunctions* extra = context->extraFunctions();
    width_ = width;
    height_ = height;

    // The framebuffer bound now is the window's (or the one it draws into
    // when it multisamples through a framebuffer object): its sample count
    // is the run's.
    GLint maxSamples = 0, windowSamples = 0;
    gl->glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    gl->glGetIntegerv(GL_SAMPLES, &windowSamples);
    // Zero samples means the count of the framebuffer bound now. The result is clamped to the
    // driver's limit, so 8 asked with GL_MAX_SAMPLES 4 gives 4.
    const int wanted = samples > 0 ? samples : int(windowSamples);
    samples_ = std::clamp(wanted, 0, int(maxSamples));
    // One sample is no multisampling, so the target then draws straight into the texture.
    if (samples_ == 1)
        samples_ = 0;

    GLint previous = 0;
    // The binding is saved so it is back as found when creation ends, whether it succeeds or not.
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    // The picture: a texture that the pass samples from.
    color_ = std::make_unique<ovTexture>(name_, 0, 0);
    color_->setAddressingMode(OV_TAM::Clamp, OV_TEX_COORD::S);
    color_->setAddressingMode(OV_TAM::Clamp, OV_TEX_COORD::T);
    color_->setFilteringMode(OV_TFM::Bilinear);
    color_->bind(OV_RENDER_PASS_TYPE::Main);
    // This allocates storage only; no pixels are uploaded.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture unit's binding goes back to 0 through the renderer's state tracker, keeping its
    // record in step with the GL binding.
    ovRenderer::m_pInstance->glState().bindTexture(0);

    gl->glGenFramebuffers(1, &textureFramebuffer_);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, textureFramebuffer_);
    // Level 0 of the texture becomes the colour attachment, so this framebuffer is the one
    // resolved into and read back.
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_->glName(), 0);
    GLenum status = GL_FRAMEBUFFER_COMPLETE;
    const bool withDepth = depthBuffer != 0;
    // Both renderbuffer names are made whether or not they get storage, so releaseGpu always
    // deletes them as a pair.
    gl->glGenRenderbuffers(2, renderbuffers_);
    if (samples_ > 0) {
        // Drawn multisampled, resolved into the texture.
        gl->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        // Colour and depth share one sample count, as a complete multisampled framebuffer needs.
        extra->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        extra->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
        // This checks the texture framebuffer while it is still bound; the check after the branch
        // then tests the sample framebuffer, and only if this one passed.
        status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
        gl->glGenFramebuffers(1, &sampleFramebuffer_);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, sampleFramebuffer_);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
        if (withDepth)
            gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          renderbuffers_[1]);
    } else if (withDepth) {
        // Single-sampled with depth, the depth-stencil renderbuffer joins the texture framebuffer
        // directly.
        gl->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      renderbuffers_[1]);
    }
    gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    OV_CHECK_GL(gl);
    // An incomplete framebuffer releases everything made so far, so a failed create leaves the
    // target empty.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure,
                                            "createColorTarget \"%s\": framebuffer incomplete (0x%04x)",
                                            name_.c_str(), unsigned(status));
        releaseGpu();
        return OV_FAILURE;
    }
    ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "createColorTarget \"%s\": %dx%d, %d samples",
                                        name_.c_str(), width, height, samples_);
    return OV_SUCCESS;
}

void ovRenderTarget::activate()
{
    QOpenGLContext* context = currentRendererContext();
    // Nothing happens before creation, when already active, or when the renderer's context is not
    // the one that made the target.
    if (!textureFramebuffer_ || active_ || context != owner_)
        return;
    QOpenGLFunctions* gl = owner_->functions();
    // The window may itself draw into a framebuffer object (multisampling);
    // whatever was bound is what deactivate goes back to.
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer_);
    // Read, not taken from the tracker: whoever drew before may have set
    // it without the engine.
    gl->glGetIntegerv(GL_VIEWPORT, previousViewport_);
    // Drawing goes into the multisampled framebuffer when there is one; the texture is filled from
    // it only at deactivate.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, sampleFramebuffer_ ? sampleFramebuffer_ : textureFramebuffer_);
    ovGlState& state = ovRenderer::m_pInstance->glState();
    // The tracker's viewport record is dropped first, so the setting below is not skipped against
    // a stale value.
    state.forgetViewport();
    state.setViewport(0, 0, width_, height_);
    active_ = true;
}

void ovRenderTarget::deactivate()
{
    QOpenGLContext* context = currentRendererContext();
    if (!active_ || context != owner_)
        return;
    QOpenGLFunctions* gl = owner_->functions();
    if (sampleFramebuffer_) {
        // The resolve is a same-size blit from the sample framebuffer into the texture
        // framebuffer.
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, sampleFramebuffer_);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, textureFramebuffer_);
        context->extraFunctions()->glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_,
                                                     GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // This restores the binding read at activate, which may be the window's own framebuffer object
    // rather than 0.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer_));
    ovRenderer::m_pInstance->glState().setViewport(previousViewport_[0], previousViewport_[1], previousViewport_[2],
                                                   previousViewport_[3]);
    OV_CHECK_GL(gl);
    active_ = false;
}

// Only index 0 exists, and it is null before creation and after releaseGpu.
ovTexture* ovRenderTarget::getTarget(int index) { return index == 0 ? color_.get() : nullptr; }

void ovRenderTarget::releaseGpu()
{
    // GL deletes need the owning context current and the renderer alive. An active target is
    // deactivated first, so the saved framebuffer and viewport come back.
    if (owner_ && ovContextIsCurrent(owner_) && ovRenderer::m_pInstance && ovRenderer::m_pInstance->gl()) {
        QOpenGLFunctions* gl = owner_->functions();
        if (active_)
            deactivate();
        if (sampleFramebuffer_)
            gl->glDeleteFramebuffers(1, &sampleFramebuffer_);
        if (textureFramebuffer_)
            gl->glDeleteFramebuffers(1, &textureFramebuffer_);
        if (renderbuffers_[0] || renderbuffers_[1])
            gl->glDeleteRenderbuffers(2, renderbuffers_);
    }
    // Without its context current the names went (or go) with the context.
    if (color_)
        color_->releaseGpu();
    // The texture frees its GPU side and is then dropped, whether or not the context was current.
    color_.reset();
    sampleFramebuffer_ = textureFramebuffer_ = 0;
    renderbuffers_[0] = renderbuffers_[1] = 0;
    owner_ = nullptr;
    active_ = false;
    // Sizes and samples at 0 make getWidth, getHeight and getSamples report an empty target.
    width_ = height_ = samples_ = 0;
}

} // namespace Orvane_nsp
