#pragma once
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The server's worker pool: a fixed number of threads and a bounded queue of
// accepted connections. When the queue is full the accepting thread waits, so
// further clients wait in the kernel's listen backlog instead of growing the
// server's memory. On shutdown the queued connections are still served.
class BoundedTaskQueue : public httplib::TaskQueue {
public:
    BoundedTaskQueue(size_t threads, size_t queueLimit);
    ~BoundedTaskQueue() override;
    BoundedTaskQueue(const BoundedTaskQueue&) = delete;
    BoundedTaskQueue& operator=(const BoundedTaskQueue&) = delete;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

private:
    void work();

    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable roomFree_;
    std::deque<std::function<void()>> jobs_;
    size_t queueLimit_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
