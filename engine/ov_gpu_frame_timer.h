#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

class QOpenGLContext;

namespace Orvane_nsp {

// The GPU's own time per frame, where the driver has GL_ARB_timer_query: a
// GL_TIME_ELAPSED query from one present to the next, in a small ring of
// query objects made once. A result is read only once the driver says it is
// available, a few frames later, so the pipeline never waits for it; a frame
// that finds every query still in flight goes untimed. Without the extension
// nothing is measured and nothing is reported.
class ovGpuFrameTimer {
public:
    static constexpr size_t ringSize = 4;

    // With the context current: makes the queries when the extension is there.
    void create(QOpenGLContext* context);
    // With the context current: frees them.
    void release();
    bool available() const { return queries_[0] != 0; }

    // At present, before the swap: ends the running frame's query and reads
    // back every result that is ready.
    void endFrame();
    // After the swap: the next frame's query begins.
    void beginFrame();
    // Work that is no frame (a check frame) follows: the running query ends
    // and its time is dropped. beginFrame() starts timing again.
    void suspend();

    // Moves up to `capacity` finished frame times (nanoseconds) into `out`,
    // oldest first; the number moved.
    size_t take(uint64_t* out, size_t capacity);

private:
    using GenQueries = void (*)(int, unsigned*);
    using DeleteQueries = void (*)(int, const unsigned*);
    using BeginQuery = void (*)(unsigned, unsigned);
    using EndQuery = void (*)(unsigned);
    using GetQueryObjectiv = void (*)(unsigned, unsigned, int*);
    using GetQueryObjectui64v = void (*)(unsigned, unsigned, uint64_t*);

    GenQueries genQueries_ = nullptr;
    DeleteQueries deleteQueries_ = nullptr;
    BeginQuery beginQuery_ = nullptr;
    EndQuery endQuery_ = nullptr;
    GetQueryObjectiv getQueryObjectiv_ = nullptr;
    GetQueryObjectui64v getQueryObjectui64v_ = nullptr;

    std::array<unsigned, ringSize> queries_{};
    std::array<bool, ringSize> dropped_{}; // ended by suspend(): read, not kept
    size_t oldest_ = 0;    // the oldest query still in flight
    size_t inFlight_ = 0;  // ended, result not yet read
    bool running_ = false; // a query has begun and not ended

    // Results read back and not yet taken.
    std::array<uint64_t, 2 * ringSize> results_{};
    size_t resultCount_ = 0;
};

} // namespace Orvane_nsp
