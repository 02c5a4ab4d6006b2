#include "engine/ov_render_window.h"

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

ovRenderWindow::~ovRenderWindow()
{
    if (context_ && QOpenGLContext::currentContext() == context_.get()) {
        releaseGpu();
        context_->doneCurrent();
    }
}

bool ovRenderWindow::makeCurrent()
{
    if (!context_ || !context_->makeCurrent(surface_))
        return false;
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

void ovRenderWindow::makeSampleTarget()
{
    if (sampleTargetTried_ || requestedSamples_ <= 0 || width_ <= 0 || height_ <= 0)
        return;
    sampleTargetTried_ = true;
    QOpenGLFunctions* gl = context_->functions();
    GLint windowSamples = 0, maxSamples = 0;
    gl->glGetIntegerv(GL_SAMPLES, &windowSamples);
    const bool framebufferObjects = context_->hasExtension("GL_ARB_framebuffer_object");
    if (framebufferObjects)
        gl->glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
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
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ovTraceMgr::getInstance()->logTrace(
            OV_TRACE_LEVEL::Failure, "render window: no %d-sample target (status 0x%04x)", samples, unsigned(status));
        releaseGpu();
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
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, sampleFramebuffer_);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    extra->glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ovRenderWindow::releaseGpu()
{
    if (!context_ || QOpenGLContext::currentContext() != context_.get())
        return;
    gpuTimer_.release();
    resetStatus_.detach();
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
    resolve();
    gpuTimer_.endFrame();
    if (surface_->isExposedForRendering())
        context_->swapBuffers(surface_);
    else
        context_->functions()->glFlush(); // minimised or covered: still do the work, show nothing
    gpuTimer_.beginFrame();
    if (sampleFramebuffer_)
        context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, sampleFramebuffer_);
}

void ovRenderWindow::releaseFromThread()
{
    if (!context_ || context_->thread() != QThread::currentThread())
        return;
    if (QOpenGLContext::currentContext() == context_.get()) {
        releaseGpu();
        context_->doneCurrent();
    }
    if (auto* app = QCoreApplication::instance())
        context_->moveToThread(app->thread());
}

} // namespace Orvane_nsp
