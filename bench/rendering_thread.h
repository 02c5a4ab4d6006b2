#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A thread whose end can be awaited with a time limit. A thread still running
// when its owner goes is detached, never joined: whoever waited in vain must
// then not release anything the thread may still use.
class RenderingThread {
public:
    explicit RenderingThread(std::function<void()> procedure);
    ~RenderingThread();
    RenderingThread(const RenderingThread&) = delete;
    RenderingThread& operator=(const RenderingThread&) = delete;

    // True when the thread ended within the limit.
    bool waitFor(std::chrono::milliseconds limit);

private:
    // Shared with the thread so that a detached thread never touches a
    // destroyed owner.
    struct EndSignal {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    std::shared_ptr<EndSignal> signal_;
    std::thread thread_;
};
