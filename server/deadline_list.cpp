#include "server/deadline_list.h"

DeadlineList::DeadlineList(boost::asio::io_context& io, Clock::duration limit, size_t endedPerTurn)
    : timer_(io), limit_(limit), endedPerTurn_(endedPerTurn > 0 ? endedPerTurn : 1)
{
}

void DeadlineList::start(Waiter& waiter)
{
    stop(waiter);
    waiter.due_ = Clock::now() + limit_;
    waiters_.push_back(waiter);
    // Every wait lasts as long, so a new one never ends before those
    // already listed: the timer only needs setting for the first.
    arm(waiters_.front().due_);
}

void DeadlineList::stop(Waiter& waiter)
{
    if (waiter.is_linked())
        waiter.unlink();
}

void DeadlineList::cancelTimer()
{
    armed_ = false;
    timer_.cancel();
}

void DeadlineList::arm(Clock::time_point when)
{
    // A timer set for an earlier wait, since ended, stays set: it finds
    // nothing passed, and sets itself for the first wait then.
    if (armed_ && timer_.expiry() <= when)
        return;
    armed_ = true;
    timer_.expires_at(when);
    timer_.async_wait([this](boost::system::error_code error) {
        // Cancelled: set again for an earlier time, or the list is going.
        if (!error)
            endPassed();
    });
}

void DeadlineList::endPassed()
{
    armed_ = false;
    const Clock::time_point now = Clock::now();
    for (size_t ended = 0; ended < endedPerTurn_ && !waiters_.empty() && waiters_.front().due_ <= now; ++ended) {
        Waiter& waiter = waiters_.front();
        waiters_.pop_front();
        waiter.deadlinePassed();
    }
    // Waits passed beyond this turn's few: the timer, set for a time gone
    // by, is ready only when the loop next looks at its sockets and timers,
    // so new connections and requests found then are served before them.
    if (!waiters_.empty())
        arm(waiters_.front().due_);
}
