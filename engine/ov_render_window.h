#pragma once
#include "engine/ov_gpu_frame_timer.h"
#include "engine/ov_reset_status.h"

#include <QOpenGLContext>

#include <memory>

namespace Orvane_nsp {

class ovWindowSurface;

// An OpenGL context bound to one window surface. It belongs to the thread that
// created it until handed over with releaseFromThread().
//
// When the window system gives the window no samples although some were
// asked for (X servers with software rendering may give none), the frame is
// drawn into a multisampled framebuffer object of the window's size instead
// and resolved into the window's back buffer before it is shown, so that a
// run asking for multisampling gets it wherever OpenGL can multisample at
// all. A window with some samples keeps its own (see ovFramebufferSamples).
class ovRenderWindow {
public:
    ovRenderWindow(ovWindowSurface* surface, std::unique_ptr<QOpenGLContext> context, int width, int height,
                   int msaaSamples = 0);
    ~ovRenderWindow();
    ovRenderWindow(const ovRenderWindow&) = delete;
    ovRenderWindow& operator=(const ovRenderWindow&) = delete;

    bool makeCurrent();
    // Copies a multisampled frame into the window's back buffer (nothing to
    // do without one); afterwards the back buffer holds the finished frame.
    void resolve();
    void present();
    // Frees the multisampled target while the context is current.
    void releaseGpu();
    // Called by the thread that renders, when it is done: the context stops
    // being current there and moves to the GUI thread, which destroys it.
    void releaseFromThread();

    // GPU times of earlier frames that have come back (see ovGpuFrameTimer).
    size_t takeGpuFrameTimes(uint64_t* out, size_t capacity) { return gpuTimer_.take(out, capacity); }
    // Around work that is no frame: its GPU time is left out.
    void suspendFrameTiming() { gpuTimer_.suspend(); }
    void resumeFrameTiming() { gpuTimer_.beginFrame(); }
    // Whether the driver reset the GPU under this context (see ovResetStatus).
    ovResetStatus::Status resetStatus() const { return resetStatus_.poll(); }

    QOpenGLContext* context() const { return context_.get(); }
    ovWindowSurface* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    ovWindowSurface* surface_;
    std::unique_ptr<QOpenGLContext> context_;
    int width_;
    int height_;
    int requestedSamples_;
    unsigned sampleFramebuffer_ = 0;
    unsigned sampleRenderbuffers_[2] = {0, 0};
    bool sampleTargetTried_ = false;
    ovGpuFrameTimer gpuTimer_;
    ovResetStatus resetStatus_;
    bool resetStatusAsked_ = false;
    void makeSampleTarget();
};

} // namespace Orvane_nsp
