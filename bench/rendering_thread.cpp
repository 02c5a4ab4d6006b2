/*
 * Runs the procedure on its own thread, which afterwards sets the shared done flag under the mutex
 * and wakes any waiter; waitFor and the destructor both go by that flag.
 */
#include "bench/rendering_thread.h"

RenderingThread::RenderingThread(std::function<void()> procedure) : signal_(std::make_shared<EndSignal>())
{
    thread_ = std::thread([signal = signal_, procedure = std::move(procedure)] {
        procedure();
        std::lock_guard lock(signal->mutex);
        signal->done = true;
        signal->ended.notify_all();
    });
}

RenderingThread::~RenderingThread()
{
    if (!thread_.joinable())
        return;
    // A zero limit only reads the flag, and then join waits just for the lambda's last steps.
    if (waitFor(std::chrono::milliseconds(0)))
        thread_.join();
    else
        thread_.detach();
}

bool RenderingThread::waitFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(signal_->mutex);
    return signal_->ended.wait_for(lock, limit, [this] { return signal_->done; });
}
