#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that run store work away from the thread serving every
// connection, with a bounded queue: when it is full, the caller is told at
// once and answers "busy" rather than letting the queue grow.
class WorkerPool {
public:
    WorkerPool(size_t threads, size_t queueLimit);
    // As stop().
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool is stopping.
    bool submit(std::function<void()> job);
    // Drops the jobs not yet begun (the server is past its stop deadline:
    // their clients are gone), waits for the running ones, joins the threads.
    // Idempotent.
    void stop();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::deque<std::function<void()>> jobs_;
    size_t queueLimit_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
