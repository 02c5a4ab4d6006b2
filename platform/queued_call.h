#pragma once
// A call handed to another thread through Qt's event queue.
//
// Qt's queue is guarded by Qt's own locks, which in a thread-sanitized build
// are compiled without the checker's instrumentation: it cannot see that
// posting a call happens before the call runs, and would take everything the
// call reads for a race with the thread that posted it. postCall tells it so
// (one hand-over token for every queued call); in any other build it is
// QMetaObject::invokeMethod and nothing else.
#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace platform {

namespace detail {
#if defined(__SANITIZE_THREAD__)
inline void* queueToken()
{
    static char token;
    return &token;
}
inline void handOverThroughQueue() { __tsan_release(queueToken()); }
inline void takeOverFromQueue() { __tsan_acquire(queueToken()); }
#else
inline void handOverThroughQueue() {}
inline void takeOverFromQueue() {}
#endif

// The call as Qt stores it: every copy Qt makes on the way into its queue
// ends with a hand-over, so the one it finally posts was handed over after
// it was written, and the receiving thread takes it over before reading it.
template <typename Call>
class HandedOverCall {
public:
    explicit HandedOverCall(Call call) : call_(std::move(call)) { handOverThroughQueue(); }
    HandedOverCall(HandedOverCall&& other) : call_(std::move(other.call_)) { handOverThroughQueue(); }
    HandedOverCall(const HandedOverCall& other) : call_(other.call_) { handOverThroughQueue(); }
    HandedOverCall& operator=(const HandedOverCall&) = delete;
    HandedOverCall& operator=(HandedOverCall&&) = delete;

    void operator()()
    {
        takeOverFromQueue();
        call_();
        handOverThroughQueue(); // what the call wrote, for a caller that waits on it
    }

private:
    Call call_;
};

} // namespace detail

// Runs `call` on the thread of `receiver` (queued, or blocking-queued when the
// caller must wait for it); false when Qt refused the call.
template <typename Call>
bool postCall(QObject* receiver, Call call, Qt::ConnectionType type = Qt::QueuedConnection)
{
    const bool posted = QMetaObject::invokeMethod(receiver, detail::HandedOverCall<Call>(std::move(call)), type);
    if (type == Qt::BlockingQueuedConnection)
        detail::takeOverFromQueue();
    return posted;
}

} // namespace platform
