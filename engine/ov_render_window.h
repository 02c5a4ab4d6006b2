#pragma once
#include "engine/ov_frame_pacer.h"
#include "engine/ov_gpu_frame_timer.h"
#include "engine/ov_reset_status.h"

#include <QOpenGLContext>

#include <memory>

namespace Orvane_nsp {

class ovEglContext;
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
    // A frame never shown: drawn into a framebuffer object of width x height
    // (multisampled and resolved into it when samples are asked for), which
    // stands in for the window's back buffer; frames are paced by
    // ovFramePacer. `drawable` is the toolkit surface the context is made
    // current with; `native` is the EGL context `context` was adopted from.
    ovRenderWindow(QSurface* drawable, std::unique_ptr<ovEglContext> native, std::unique_ptr<QOpenGLContext> context,
                   int width, int height, int msaaSamples);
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
    // The framebuffer that holds the finished frame (0: the window's back
    // buffer) and the buffer to read it from.
    unsigned frameFramebuffer() const { return frameFramebuffer_; }
    unsigned frameReadBuffer() const;
    bool offscreen() const { return drawable_ != nullptr && surface_ == nullptr; }
    // Drawn into a framebuffer object of the run's size: off screen, or
    // scaled to a full-screen window of another size.
    bool usesFrameTarget() const;
    ovWindowSurface* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    ovWindowSurface* surface_ = nullptr;
    QSurface* drawable_ = nullptr; // the surface makeCurrent uses
    std::unique_ptr<ovEglContext> native_; // outlives context_, adopted from it
    std::unique_ptr<QOpenGLContext> context_;
    int width_;
    int height_;
    int requestedSamples_;
    unsigned sampleFramebuffer_ = 0;
    unsigned sampleRenderbuffers_[2] = {0, 0};
    bool sampleTargetTried_ = false;
    unsigned frameFramebuffer_ = 0; // off-screen only: the frame's own target
    unsigned frameRenderbuffers_[2] = {0, 0};
    ovGpuFrameTimer gpuTimer_;
    ovFramePacer pacer_;
    ovResetStatus resetStatus_;
    bool resetStatusAsked_ = false;
    void makeSampleTarget();
    void releaseSampleTarget();
    void showScaled();
    bool makeFrameTarget();
};

} // namespace Orvane_nsp
