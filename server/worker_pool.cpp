/*
 * A fixed number of threads take jobs from a shared deque guarded by mutex_. submit refuses when
 * the deque is full or the pool is stopping. stop sets stopping_, empties the deque and joins
 * every thread.
 */
#include "server/worker_pool.h"

WorkerPool::WorkerPool(size_t threads, size_t queueLimit) : queueLimit_(queueLimit)
{
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || jobs_.size() >= queueLimit_)
            return false;
        jobs_.push_back(std::move(job));
    }
    jobReady_.notify_one();
    return true;
}

void WorkerPool::stop()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The untaken jobs are moved out under the lock and destroyed when stop returns, outside
        // the lock.
        dropped.swap(jobs_);
    }
    jobReady_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void WorkerPool::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // After stop() the deque is empty, so a woken worker returns instead of waiting again.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}
