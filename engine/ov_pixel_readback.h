#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class QOpenGLContext;

namespace Orvane_nsp {

// Reads a framebuffer's pixels back without stalling the pipeline: start()
// only queues the copy into a pixel buffer object; collect(), called once a
// frame, maps a buffer once its copy has finished (a fence says so where
// GL_ARB_sync exists, otherwise two collects later, a frame or two on) and
// hands its pixels over. Needs OpenGL 2.1 or GL_ARB_pixel_buffer_object.
// Runs on the thread whose context is current; the buffers go with
// release() or the destructor there.
class ovPixelReadback {
public:
    static constexpr size_t slotCount = 3;
    // RGBA, 8 bits a channel, rows bottom-up as OpenGL gives them.
    using Receiver = std::function<void(uint64_t tag, const uint8_t* pixels, int width, int height)>;

    ovPixelReadback() = default;
    ~ovPixelReadback();
    ovPixelReadback(const ovPixelReadback&) = delete;
    ovPixelReadback& operator=(const ovPixelReadback&) = delete;

    // With `context` current: the buffers for pictures of this size. False
    // when the context cannot read into buffer objects.
    bool create(QOpenGLContext* context, int width, int height);
    bool available() const { return buffers_[0] != 0; }
    // Queues the copy of `framebuffer`'s colour picture; `tag` comes back
    // with its pixels. False when every buffer still waits to be read.
    bool start(unsigned framebuffer, uint64_t tag);
    // Hands finished copies to `receiver`, oldest first, at most `limit`;
    // the number handed.
    size_t collect(const Receiver& receiver, size_t limit = slotCount);
    // The end of the run: waits for every queued copy to finish, so that the
    // next collect hands them all over. The only call that waits.
    void finishAll();
    // Copies queued and not yet handed over.
    size_t pending() const { return inFlight_; }
    void release();

private:
    bool finished(size_t slot);

    using FenceSync = void* (*)(unsigned, unsigned);
    using ClientWaitSync = unsigned (*)(void*, unsigned, uint64_t);
    using DeleteSync = void (*)(void*);

    QOpenGLContext* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::array<unsigned, slotCount> buffers_{};
    struct Slot {
        uint64_t tag = 0;
        void* fence = nullptr;
        unsigned collectsSeen = 0;
    };
    std::array<Slot, slotCount> slots_{};
    size_t oldest_ = 0;
    size_t inFlight_ = 0;
    FenceSync fenceSync_ = nullptr;
    ClientWaitSync clientWaitSync_ = nullptr;
    DeleteSync deleteSync_ = nullptr;
};

} // namespace Orvane_nsp
