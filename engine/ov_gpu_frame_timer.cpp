/*
 * Times each frame on the GPU with a ring of GL_TIME_ELAPSED query objects. create() fetches the
 * query entry points and generates the ring. beginFrame() opens a query on the slot after those
 * still in flight, and endFrame() closes it, then reads back finished results in ring order from
 * oldest_. suspend() closes a running query early and marks its slot so the result is read but not
 * kept, and take() hands finished times to the caller. All of these need the context current, and
 * running_ must pair one begin with one end or suspend.
 */
#include "engine/ov_gpu_frame_timer.h"

#include "engine/ov_test_hooks.h"
#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>

namespace Orvane_nsp {

namespace {
constexpr unsigned glTimeElapsed = 0x88BF;
constexpr unsigned glQueryResult = 0x8866;
constexpr unsigned glQueryResultAvailable = 0x8867;
} // namespace

void ovGpuFrameTimer::create(QOpenGLContext* context)
{
    // A non-zero first query name means the ring exists, so a second call makes no second ring.
    if (!context || available())
        return;
    // A test can take the extension away to see the figures left out.
    if (!context->hasExtension("GL_ARB_timer_query") || ovTestHooks::fault("timer-query", "missing")) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "no GL_ARB_timer_query: no GPU frame times");
        return;
    }
    genQueries_ = reinterpret_cast<GenQueries>(context->getProcAddress("glGenQueries"));
    deleteQueries_ = reinterpret_cast<DeleteQueries>(context->getProcAddress("glDeleteQueries"));
    beginQuery_ = reinterpret_cast<BeginQuery>(context->getProcAddress("glBeginQuery"));
    endQuery_ = reinterpret_cast<EndQuery>(context->getProcAddress("glEndQuery"));
    getQueryObjectiv_ = reinterpret_cast<GetQueryObjectiv>(context->getProcAddress("glGetQueryObjectiv"));
    getQueryObjectui64v_ = reinterpret_cast<GetQueryObjectui64v>(context->getProcAddress("glGetQueryObjectui64v"));
    // If any entry point is missing, no queries are generated, queries_ stays zero and available()
    // stays false.
    if (!genQueries_ || !deleteQueries_ || !beginQuery_ || !endQuery_ || !getQueryObjectiv_ || !getQueryObjectui64v_)
        return;
    genQueries_(int(ringSize), queries_.data());
    oldest_ = inFlight_ = resultCount_ = 0;
    running_ = false;
    dropped_.fill(false);
}

void ovGpuFrameTimer::release()
{
    if (!available())
        return;
    // A query still open is ended first, so none is active when the ring is deleted.
    if (running_)
        endQuery_(glTimeElapsed);
    deleteQueries_(int(ringSize), queries_.data());
    // Zeroing the names makes available() false, so every later call does nothing until create();
    // results already read stay takeable.
    queries_.fill(0);
    running_ = false;
    inFlight_ = 0;
    dropped_.fill(false);
}

void ovGpuFrameTimer::endFrame()
{
    if (!available())
        return;
    if (running_) {
        endQuery_(glTimeElapsed);
        running_ = false;
        ++inFlight_;
    }
    // Results are read strictly in ring order and the loop stops at the first one not ready, so
    // times come out oldest first. With oldest_ 3 and inFlight_ 2, slot 3 is checked, then slot 0.
    while (inFlight_ > 0) {
        const unsigned query = queries_[oldest_];
        int ready = 0;
        getQueryObjectiv_(query, glQueryResultAvailable, &ready);
        if (!ready)
            break;
        uint64_t ns = 0;
        getQueryObjectui64v_(query, glQueryResult, &ns);
        // Kept while there is room: the taker reads every frame.
        if (!dropped_[oldest_] && resultCount_ < results_.size())
            results_[resultCount_++] = ns;
        dropped_[oldest_] = false;
        oldest_ = (oldest_ + 1) % ringSize;
        --inFlight_;
    }
}

void ovGpuFrameTimer::beginFrame()
{
    // When all four queries await results, no query is reused before its result is read: the frame
    // goes untimed.
    if (!available() || running_ || inFlight_ == ringSize)
        return;
    // Picks the next free slot: oldest_ 2 with inFlight_ 3 gives (2 + 3) % 4 = 1.
    beginQuery_(glTimeElapsed, queries_[(oldest_ + inFlight_) % ringSize]);
    running_ = true;
}

void ovGpuFrameTimer::suspend()
{
    if (!available() || !running_)
        return;
    endQuery_(glTimeElapsed);
    // endFrame() later reads this slot's result and clears the mark without keeping the time.
    dropped_[(oldest_ + inFlight_) % ringSize] = true;
    running_ = false;
    ++inFlight_;
}

size_t ovGpuFrameTimer::take(uint64_t* out, size_t capacity)
{
    // Moves min(resultCount_, capacity), then shifts the rest to the front: with 5 results and
    // capacity 3, 3 go out and 2 remain at indices 0 and 1.
    const size_t moved = resultCount_ < capacity ? resultCount_ : capacity;
    for (size_t i = 0; i < moved; ++i)
        out[i] = results_[i];
    for (size_t i = moved; i < resultCount_; ++i)
        results_[i - moved] = results_[i];
    resultCount_ -= moved;
    return moved;
}

} // namespace Orvane_nsp
