/*
 * Worker threads (at least one) take jobs from a deque held to queueLimit_ entries (at least one).
 * enqueue blocks on roomFree_ while the deque is full, and workers block on jobReady_ while it is
 * empty. shutdown sets stopping_, wakes both sides and joins the workers, which return only once
 * the deque is empty, so queued jobs still run.
 */
#include "server/bounded_task_queue.h"

BoundedTaskQueue::BoundedTaskQueue(size_t threads, size_t queueLimit) : queueLimit_(std::max<size_t>(1, queueLimit))
{
    for (size_t i = 0; i < std::max<size_t>(1, threads); ++i)
        threads_.emplace_back([this] { work(); });
}

BoundedTaskQueue::~BoundedTaskQueue()
{
    shutdown();
}

void BoundedTaskQueue::enqueue(std::function<void()> job)
{
    {
        std::unique_lock lock(mutex_);
        // Once stopping_ is set this wait ends even when the deque is full.
        roomFree_.wait(lock, [&] { return jobs_.size() < queueLimit_ || stopping_; });
        jobs_.push_back(std::move(job));
    }
    jobReady_.notify_one();
}

void BoundedTaskQueue::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        // A repeated call after the join returns at once, so the destructor's call does nothing
        // after an explicit shutdown.
        if (stopping_ && threads_.empty())
            return;
        stopping_ = true;
    }
    jobReady_.notify_all();
    roomFree_.notify_all();
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
}

void BoundedTaskQueue::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            jobReady_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A slot has just been freed, so one blocked enqueue can proceed while the job runs
        // outside the lock.
        roomFree_.notify_one();
        job();
    }
}
