#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/intrusive/list.hpp>

#include <chrono>
#include <cstddef>

// Waits that all last the same time (a request head's ten seconds, an idle
// connection's ten seconds), kept in the order they began, which is the
// order they end: starting or ending a wait is a link or an unlink, and one
// timer serves the whole list.
//
// Passed waits are ended a few at a time: after each few the loop looks at
// its sockets and timers again before it ends the next few. A thousand
// clients that connected together and stalled together would otherwise all
// be closed (and logged) in one turn of the loop, and every other client
// would wait for all of them.
//
// Runs on the loop's thread only; destroy it only once the loop has stopped.
class DeadlineList {
public:
    using Clock = std::chrono::steady_clock;

    // Whatever waits on a list. Destroying it ends its wait.
    class Waiter
        : public boost::intrusive::list_base_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>> {
    public:
        Waiter() = default;
        Waiter(const Waiter&) = delete;
        Waiter& operator=(const Waiter&) = delete;
        virtual ~Waiter() = default;
        bool waiting() const { return is_linked(); }

    protected:
        // The time has run out; the waiter is off its list already.
        virtual void deadlinePassed() = 0;

    private:
        friend class DeadlineList;
        Clock::time_point due_;
    };

    DeadlineList(boost::asio::io_context& io, Clock::duration limit, size_t endedPerTurn);
    DeadlineList(const DeadlineList&) = delete;
    DeadlineList& operator=(const DeadlineList&) = delete;

    // Begins the waiter's wait, ending `limit` from now; a wait it had on
    // this or another list ends first.
    void start(Waiter& waiter);
    // Ends the waiter's wait, if it has one.
    static void stop(Waiter& waiter);
    // For a loop that is to end once it has nothing left to do, with no
    // waits listed: the timer, which may still be set for waits that have
    // ended, no longer keeps the loop running.
    void cancelTimer();

private:
    void arm(Clock::time_point when);
    void endPassed();

    boost::intrusive::list<Waiter, boost::intrusive::constant_time_size<false>> waiters_;
    boost::asio::steady_timer timer_;
    Clock::duration limit_;
    size_t endedPerTurn_;
    bool armed_ = false;
};
