/*
 * Owns a render window's GL context and the framebuffers a frame is drawn into; the window is
 * built on either a window surface or a drawable with a native context. makeCurrent binds the
 * context, then creates the single-sample frame target where one is used and a multisampled
 * target, leaving the one drawn into bound. present() resolves, ends the GPU timing frame and then
 * hands the frame to the pacer, shows and swaps it, or only flushes. It then rebinds the drawing
 * framebuffer. releaseGpu frees everything only when the context is current.
 */
#include "engine/ov_render_window.h"

#include "engine/ov_egl_context.h"
#include "engine/ov_letterbox.h"
#include "engine/ov_multisampling.h"
#include "engine/ov_trace_mgr.h"
#include "engine/ov_window_surface.h"

#include <QCoreApplication>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QThread>

namespace Orvane_nsp {

ovRenderWindow::ovRenderWindow(ovWindowSurface* surface, std::unique_ptr<QOpenGLContext> context, int width, int height,
                               int msaaSamples)
    : surface_(surface), context_(std::move(context)), width_(width), height_(height), requestedSamples_(msaaSamples)
{
}

ovRenderWindow::ovRenderWindow(QSurface* drawable, std::unique_ptr<ovEglContext> native,
                               std::unique_ptr<QOpenGLContext> context, int width, int height, int msaaSamples)
    : drawable_(drawable), native_(std::move(native)), context_(std::move(context)), width_(width), height_(height),
      requestedSamples_(msaaSamples)
{
}

ovRenderWindow::~ovRenderWindow()
{
    // GL objects are freed here only when this context is current; otherwise they go with the
    // context.
    if (context_ && QOpenGLContext::currentContext() == context_.get()) {
        releaseGpu();
        context_->doneCurrent();
    }
}

bool ovRenderWindow::makeCurrent()
{
    // The target is the window surface when there is one, otherwise the drawable.
    QSurface* target = surface_ ? static_cast<QSurface*>(surface_) : drawable_;
    if (!context_ || !context_->makeCurrent(target))
        return false;
    // A failed frame target fails makeCurrent, while a missing sample target only leaves the frame
    // unsampled.
    if (usesFrameTarget() && !makeFrameTarget())
        return false;
    if (frameFramebuffer_)
        context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, frameFramebuffer_);
    // The sample target is tried once per window and, when it exists, is bound last, so drawing
    // goes into it.
    makeSampleTarget();
    if (sampleFramebuffer_)
        context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, sampleFramebuffer_);
    // The first query begins after the first present: the scene's build is
    // no frame.
    gpuTimer_.create(context_.get());
    if (!resetStatusAsked_) {
        resetStatusAsked_ = true; // once: the answer is the context's, and said once in the trace log
        resetStatus_.attach(context_.get());
    }
    return true;
}

bool ovRenderWindow::makeFrameTarget()
{
    // The frame target is made once; later makeCurrent calls only rebind it.
    if (frameFramebuffer_)
        return true;
    QOpenGLFunctions* gl = context_->functions();
    if (width_ <= 0 || height_ <= 0 || !context_->hasExtension("GL_ARB_framebuffer_object")) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure,
                                            "off-screen frame: no %dx%d framebuffer object in this context", width_,
                                            height_);
        return false;
    }
    // Colour and depth-stencil renderbuffers are made at the frame size and attached to one
    // framebuffer.
    gl->glGenRenderbuffers(2, frameRenderbuffers_);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, frameRenderbuffers_[0]);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, frameRenderbuffers_[1]);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl->glGenFramebuffers(1, &frameFramebuffer_);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, frameFramebuffer_);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameRenderbuffers_[0]);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  frameRenderbuffers_[1]);
    const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "off-screen frame: %dx%d target incomplete (0x%04x)",
                                            width_, height_, unsigned(status));
        // This goes back to the default framebuffer first; releaseGpu then frees the timer, pacer
        // and reset status too, not only this target.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        releaseGpu();
        return false;
    }
    if (offscreen())
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "off-screen frame: %dx%d framebuffer object", width_,
                                            height_);
    else
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info,
                                            "full-screen frame: %dx%d framebuffer object, scaled to the output",
                                            width_, height_);
    return true;
}

// A frame target is used off-screen, and on screen when the surface scales its frame to the
// output.
bool ovRenderWindow::usesFrameTarget() const { return offscreen() || (surface_ && surface_->scaledFrame()); }

// This is where reading the finished frame points: the frame target's attachment, or the back
// buffer when there is no frame target.
unsigned ovRenderWindow::frameReadBuffer() const { return frameFramebuffer_ ? GL_COLOR_ATTACHMENT0 : GL_BACK; }

void ovRenderWindow::makeSampleTarget()
{
    // Only one attempt is made per window, and none when no samples are asked for or the size is
    // not positive.
    if (sampleTargetTried_ || requestedSamples_ <= 0 || width_ <= 0 || height_ <= 0)
        return;
    sampleTargetTried_ = true;
    QOpenGLFunctions* gl = context_->functions();
    GLint windowSamples = 0, maxSamples = 0;
    gl->glGetIntegerv(GL_SAMPLES, &windowSamples);
    const bool framebufferObjects = context_->hasExtension("GL_ARB_framebuffer_object");
    if (framebufferObjects)
        gl->glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A count of 0 means no sample target; it is logged only when the window has fewer samples
    // than were asked for.
    const int samples = ovFramebufferSamples(requestedSamples_, windowSamples, maxSamples, framebufferObjects);
    if (samples == 0) {
        if (windowSamples < requestedSamples_)
            ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "render window: %d samples asked for, the window has %d",
                                                requestedSamples_, int(windowSamples));
        return;
    }
    QOpenGLExtraFunctions* extra = context_->extraFunctions();
    gl->glGenRenderbuffers(2, sampleRenderbuffers_);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, sampleRenderbuffers_[0]);
    extra->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width_, height_);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, sampleRenderbuffers_[1]);
    extra->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width_, height_);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl->glGenFramebuffers(1, &sampleFramebuffer_);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, sampleFramebuffer_);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sampleRenderbuffers_[0]);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  sampleRenderbuffers_[1]);
    const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // This rebinds the frame target, or the default framebuffer (0) when there is none.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, frameFramebuffer_);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ovTraceMgr::getInstance()->logTrace(
            OV_TRACE_LEVEL::Failure, "render window: no %d-sample target (status 0x%04x)", samples, unsigned(status));
        // A failed sample target is dropped and, with sampleTargetTried_ set, never tried again,
        // so drawing goes on single-sampled.
        releaseSampleTarget();
        return;
    }
    ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "render window: %d samples through a framebuffer object",
                                        samples);
}

void ovRenderWindow::resolve()
{
    if (!context_ || !sampleFramebuffer_)
        return;
    QOpenGLFunctions* gl = context_->functions();
    QOpenGLExtraFunctions* extra = context_->extraFunctions();
    // The multisampled picture is resolved into the frame target, or into the default framebuffer
    // when frameFramebuffer_ is 0, at the same size on both sides.
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, sampleFramebuffer_);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFramebuffer_);
    extra->glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binding for both reading and drawing lets the swap or read-back that follows see the
    // resolved picture.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, frameFramebuffer_);
}

void ovRenderWindow::releaseGpu()
{
    // Nothing is freed unless this context is current on the calling thread.
    if (!context_ || QOpenGLContext::currentContext() != context_.get())
        return;
    gpuTimer_.release();
    pacer_.release(context_.get());
    resetStatus_.detach();
    releaseSampleTarget();
    QOpenGLFunctions* gl = context_->functions();
    if (frameFramebuffer_)
        gl->glDeleteFramebuffers(1, &frameFramebuffer_);
    if (frameRenderbuffers_[0] || frameRenderbuffers_[1])
        gl->glDeleteRenderbuffers(2, frameRenderbuffers_);
    frameFramebuffer_ = 0;
    frameRenderbuffers_[0] = frameRenderbuffers_[1] = 0;
}

void ovRenderWindow::releaseSampleTarget()
{
    // This needs the context current; it is called from releaseGpu and makeSampleTarget, both of
    // which run with it current.
    QOpenGLFunctions* gl = context_->functions();
    if (sampleFramebuffer_)
        gl->glDeleteFramebuffers(1, &sampleFramebuffer_);
    if (sampleRenderbuffers_[0] || sampleRenderbuffers_[1])
        gl->glDeleteRenderbuffers(2, sampleRenderbuffers_);
    sampleFramebuffer_ = 0;
    sampleRenderbuffers_[0] = sampleRenderbuffers_[1] = 0;
}

void ovRenderWindow::present()
{
    if (!context_)
        return;
    // Resolving comes first, so the frame that is timed and shown is the resolved one.
    resolve();
    gpuTimer_.endFrame();
    if (offscreen()) {
        pacer_.frameSubmitted(context_.get());
    } else if (surface_->isExposedForRendering()) {
        // With a frame target, its picture is first copied into the window, letterboxed.
        if (frameFramebuffer_)
            showScaled();
        context_->swapBuffers(surface_);
    }
    else
        context_->functions()->glFlush(); // minimised or covered: still do the work, show nothing
    // Timing of the next frame starts right after the present.
    gpuTimer_.beginFrame();
    // The present may leave the default framebuffer bound, so the next frame's drawing is sent
    // back into the sample or frame target.
    if (sampleFramebuffer_ || frameFramebuffer_)
        context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER,
                                                 sampleFramebuffer_ ? sampleFramebuffer_ : frameFramebuffer_);
}

void ovRenderWindow::showScaled()
{
    QOpenGLFunctions* gl = context_->functions();
    const int outputWidth = surface_->pixelWidth(), outputHeight = surface_->pixelHeight();
    // ovLetterboxFor gives the output rectangle that the frame is scaled into.
    const ovLetterbox box = ovLetterboxFor(width_, height_, outputWidth, outputHeight);
    // The state the frame's own drawing expects back.
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat clearColor[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    gl->glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    const GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);

    // The whole output is cleared to black, which makes the bars around the letterboxed picture
    // black.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glViewport(0, 0, outputWidth, outputHeight);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFramebuffer_);
    // Filtering is LINEAR because this blit scales the frame to the size of the box.
    context_->extraFunctions()->glBlitFramebuffer(0, 0, width_, height_, box.x, box.y, box.x + box.width,
                                                  box.y + box.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);

    // The read binding is dropped too, and the viewport, clear colour and scissor go back to the
    // values read above.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl->glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (scissor)
        gl->glEnable(GL_SCISSOR_TEST);
}

void ovRenderWindow::releaseFromThread()
{
    // This works only on the thread that owns the context.
    if (!context_ || context_->thread() != QThread::currentThread())
        return;
    if (QOpenGLContext::currentContext() == context_.get()) {
        releaseGpu();
        context_->doneCurrent();
    }
    // The context object goes back to the application thread, so it can be made current or deleted
    // there.
    if (auto* app = QCoreApplication::instance())
        context_->moveToThread(app->thread());
}

} // namespace Orvane_nsp
