#pragma once

class QOpenGLContext;

namespace Orvane_nsp {

// Paces frames that are never shown (no swap to wait on): a frame counts once
// its commands are submitted and the frame before it has finished on the GPU,
// so the GPU always has the next frame queued but is never more than two
// frames ahead of the program. Uses fence sync objects (OpenGL 3.2 or
// GL_ARB_sync); a context without them waits for each frame with glFinish,
// which the trace log says once.
class ovFramePacer {
public:
    ovFramePacer() = default;
    ovFramePacer(const ovFramePacer&) = delete;
    ovFramePacer& operator=(const ovFramePacer&) = delete;

    // Called with `context` current, after the frame's last command.
    void frameSubmitted(QOpenGLContext* context);
    // Drops the fence still pending; `context` must be current.
    void release(QOpenGLContext* context);

    // True once the context was found without sync objects.
    bool finishes() const { return mode_ == Mode::Finish; }

private:
    enum class Mode { Unknown, Fences, Finish };
    Mode mode_ = Mode::Unknown;
    void* pending_ = nullptr; // the previous frame's fence (GLsync)
};

// True when `context` (current) has fence sync objects.
bool ovHasFenceSync(QOpenGLContext* context);

} // namespace Orvane_nsp
