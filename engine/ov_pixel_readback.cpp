/*
 * Reads framebuffer pixels back through a ring of slotCount pixel buffer objects. create() sizes
 * each buffer to width × height × 4 bytes and looks up the sync entry points. start() queues a
 * glReadPixels into the slot after the queued ones, and collect() maps finished slots oldest first
 * and hands their pixels to the receiver. oldest_ and inFlight_ form the ring, with slot numbers
 * running (oldest_ + k) % slotCount. finished() judges one slot by its fence or by counting
 * collects, and every GL call needs context_ current.
 */
#include "engine/ov_pixel_readback.h"

#include "engine/ov_gl_check.h"
#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLVersionFunctionsFactory>

namespace Orvane_nsp {

namespace {
constexpr unsigned glPixelPackBuffer = 0x88EB;
constexpr unsigned glStreamRead = 0x88E1;
constexpr unsigned glReadOnly = 0x88B8;
constexpr unsigned glSyncGpuCommandsComplete = 0x9117;
constexpr unsigned glAlreadySignaled = 0x911A;
constexpr unsigned glConditionSatisfied = 0x911C;
// Without fences a copy is taken as done after this many collects: with a
// frame presented between two collects, the driver has long finished it.
constexpr unsigned collectsWithoutFence = 2;

// Null for a null context, so callers test one pointer for both the context and its 2.0 function
// table.
QOpenGLFunctions_2_0* functionsOf(QOpenGLContext* context)
{
    return context ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_0>(context) : nullptr;
}
} // namespace

ovPixelReadback::~ovPixelReadback() { release(); }

bool ovPixelReadback::create(QOpenGLContext* context, int width, int height)
{
    // An earlier create's buffers and fences go first, so a change of size is just a second create
    // call.
    release();
    if (!context || QOpenGLContext::currentContext() != context || width < 1 || height < 1)
        return false;
    const QSurfaceFormat format = context->format();
    // Reading into buffers needs pixel buffer objects, which are core from 2.1 or come through the
    // extension.
    const bool bufferReads = format.version() >= qMakePair(2, 1) || context->hasExtension("GL_ARB_pixel_buffer_object");
    QOpenGLFunctions_2_0* gl = functionsOf(context);
    if (!bufferReads || !gl)
        return false;
    // Fences are used only when all three entry points resolve; with fenceSync_ left null, start
    // queues no fence and finished falls back to counting collects.
    if (context->hasExtension("GL_ARB_sync") || format.version() >= qMakePair(3, 2)) {
        fenceSync_ = reinterpret_cast<FenceSync>(context->getProcAddress("glFenceSync"));
        clientWaitSync_ = reinterpret_cast<ClientWaitSync>(context->getProcAddress("glClientWaitSync"));
        deleteSync_ = reinterpret_cast<DeleteSync>(context->getProcAddress("glDeleteSync"));
        if (!fenceSync_ || !clientWaitSync_ || !deleteSync_)
            fenceSync_ = nullptr;
    }
    context_ = context;
    width_ = width;
    height_ = height;
    // Each buffer holds one RGBA picture at 4 bytes a pixel, so 640 × 480 gives 1,228,800 bytes;
    // no data is uploaded.
    gl->glGenBuffers(GLsizei(slotCount), buffers_.data());
    for (unsigned buffer : buffers_) {
        gl->glBindBuffer(glPixelPackBuffer, buffer);
        gl->glBufferData(glPixelPackBuffer, GLsizeiptr(width) * height * 4, nullptr, glStreamRead);
    }
    // The pack buffer must be unbound, because while one is bound any other glReadPixels writes
    // into it instead of client memory.
    gl->glBindBuffer(glPixelPackBuffer, 0);
    OV_CHECK_GL(gl);
    return true;
}

bool ovPixelReadback::start(unsigned framebuffer, uint64_t tag)
{
    QOpenGLFunctions_2_0* gl = functionsOf(context_);
    if (!available() || inFlight_ == slotCount || !gl)
        return false;
    // The next free slot follows the queued ones: with oldest_ 2 and inFlight_ 2 it is (2 + 2) % 3
    // = 1.
    const size_t slot = (oldest_ + inFlight_) % slotCount;
    GLint previousRead = 0;
    // The read framebuffer binding is saved here and put back after the read, leaving the caller's
    // setup as it was.
    gl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    context_->functions()->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl->glBindBuffer(glPixelPackBuffer, buffers_[slot]);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, the null pointer is offset 0 into it, and the call returns without
    // waiting for the copy.
    gl->glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl->glBindBuffer(glPixelPackBuffer, 0);
    context_->functions()->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    // The fence goes in after the read, so its signal covers this copy.
    slots_[slot] = Slot{tag, fenceSync_ ? fenceSync_(glSyncGpuCommandsComplete, 0) : nullptr, 0};
    ++inFlight_;
    OV_CHECK_GL(gl);
    return true;
}

bool ovPixelReadback::finished(size_t slot)
{
    Slot& s = slots_[slot];
    // Only the oldest slot is asked, so the count grows by one per collect that reaches this slot.
    ++s.collectsSeen;
    // Without a fence, and with collectsWithoutFence at 2, the copy counts as done on the third
    // call.
    if (!s.fence)
        return s.collectsSeen > collectsWithoutFence;
    // A zero timeout only asks; it never waits.
    const unsigned status = clientWaitSync_(s.fence, 0, 0);
    // Either answer means the GPU has passed the fence; a timeout or an error leaves the slot
    // queued for the next collect.
    return status == glAlreadySignaled || status == glConditionSatisfied;
}

size_t ovPixelReadback::collect(const Receiver& receiver, size_t limit)
{
    QOpenGLFunctions_2_0* gl = functionsOf(context_);
    size_t handed = 0;
    // The loop stops at the first unfinished slot, so pictures leave in the order start queued
    // them even when a later copy is done.
    while (handed < limit && inFlight_ > 0 && gl && finished(oldest_)) {
        Slot& s = slots_[oldest_];
        gl->glBindBuffer(glPixelPackBuffer, buffers_[oldest_]);
        // A failed map drops the slot all the same: its tag is never handed over, and the ring
        // moves on.
        if (const void* pixels = gl->glMapBuffer(glPixelPackBuffer, glReadOnly)) {
            // The pointer is valid only inside the receiver, because the buffer is unmapped right
            // after; the receiver must copy what it keeps.
            receiver(s.tag, static_cast<const uint8_t*>(pixels), width_, height_);
            gl->glUnmapBuffer(glPixelPackBuffer);
            ++handed;
        } else {
            ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "pixel read-back: buffer not mapped");
        }
        gl->glBindBuffer(glPixelPackBuffer, 0);
        if (s.fence)
            deleteSync_(s.fence);
        // The slot goes back to empty before oldest_ moves past it.
        s = Slot{};
        oldest_ = (oldest_ + 1) % slotCount;
        --inFlight_;
    }
    return handed;
}

void ovPixelReadback::finishAll()
{
    QOpenGLFunctions_2_0* gl = functionsOf(context_);
    if (!gl || inFlight_ == 0)
        return;
    gl->glFinish();
    // With the count at collectsWithoutFence, the next finished() on an unfenced slot goes one
    // above it and reports done.
    for (Slot& s : slots_)
        s.collectsSeen = collectsWithoutFence; // the fences have signalled too
}

void ovPixelReadback::release()
{
    // GL names can be deleted only with their context current; otherwise only the bookkeeping is
    // reset.
    if (context_ && QOpenGLContext::currentContext() == context_) {
        if (QOpenGLFunctions_2_0* gl = functionsOf(context_)) {
            for (Slot& s : slots_)
                if (s.fence)
                    deleteSync_(s.fence);
            if (available())
                gl->glDeleteBuffers(GLsizei(slotCount), buffers_.data());
        }
    }
    // Without the context current the names go with the context.
    slots_.fill(Slot{});
    // Zero names make available() false until the next create.
    buffers_.fill(0);
    oldest_ = inFlight_ = 0;
    context_ = nullptr;
}

} // namespace Orvane_nsp
