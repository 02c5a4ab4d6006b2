#include "engine/ov_frame_pacer.h"

#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>

namespace Orvane_nsp {

namespace {
// Long enough for a software renderer's largest frame; a fence that takes
// longer is a hung GPU, and the frame counts rather than the thread waiting
// for ever.
constexpr GLuint64 fenceWaitNs = 10'000'000'000ull;
} // namespace

bool ovHasFenceSync(QOpenGLContext* context)
{
    const QSurfaceFormat format = context->format();
    return format.version() >= qMakePair(3, 2) || context->hasExtension("GL_ARB_sync");
}

void ovFramePacer::frameSubmitted(QOpenGLContext* context)
{
    if (!context)
        return;
    if (mode_ == Mode::Unknown) {
        mode_ = ovHasFenceSync(context) ? Mode::Fences : Mode::Finish;
        if (mode_ == Mode::Finish)
            ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info,
                                                "frame pacing: no sync objects in this context; every frame "
                                                "waits for the GPU with glFinish");
    }
    if (mode_ == Mode::Finish) {
        context->functions()->glFinish();
        return;
    }
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    GLsync fence = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The new frame goes to the GPU now, while the previous one is awaited.
    gl->glFlush();
    if (pending_) {
        auto previous = static_cast<GLsync>(pending_);
        const GLenum result = gl->glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, fenceWaitNs);
        if (result == GL_TIMEOUT_EXPIRED || result == GL_WAIT_FAILED)
            ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "frame pacing: a frame's fence %s",
                                                result == GL_WAIT_FAILED ? "could not be waited on"
                                                                         : "did not signal within 10 s");
        gl->glDeleteSync(previous);
    }
    pending_ = fence;
}

void ovFramePacer::release(QOpenGLContext* context)
{
    if (pending_ && context)
        context->extraFunctions()->glDeleteSync(static_cast<GLsync>(pending_));
    pending_ = nullptr;
}

} // namespace Orvane_nsp
