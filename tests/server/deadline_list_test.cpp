#include "server/deadline_list.h"

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

class CountingWaiter : public DeadlineList::Waiter {
public:
    explicit CountingWaiter(std::function<void()> onEnd = {}) : onEnd_(std::move(onEnd)) {}
    int ended = 0;

private:
    void deadlinePassed() override
    {
        ++ended;
        if (onEnd_)
            onEnd_();
    }
    std::function<void()> onEnd_;
};

// Runs the loop's ready work until `done` holds, for at most five seconds.
bool runUntil(asio::io_context& io, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        io.restart();
        io.run_one_for(10ms);
    }
    return done();
}

} // namespace

TEST(DeadlineList, EndsOnlyTheWaitsStillListedWhenTheirTimeHasPassed)
{
    asio::io_context io;
    DeadlineList passing(io, 0s, 4);
    DeadlineList distant(io, 1h, 4);
    CountingWaiter stopped, moved, last;
    auto destroyed = std::make_unique<CountingWaiter>();
    passing.start(stopped);
    passing.start(moved);
    passing.start(*destroyed);
    passing.start(last);
    DeadlineList::stop(stopped);
    distant.start(moved);
    destroyed.reset();
    // The list ends its waits in order: once the last has ended, the others
    // would have been too, had they still been listed.
    ASSERT_TRUE(runUntil(io, [&] { return last.ended > 0; }));
    EXPECT_EQ(last.ended, 1);
    EXPECT_FALSE(last.waiting());
    EXPECT_EQ(stopped.ended, 0) << "a stopped wait";
    EXPECT_EQ(moved.ended, 0) << "a wait begun again on a list with a longer limit";
    EXPECT_TRUE(moved.waiting());

    // A wait begun from another's end is ended in its turn too.
    CountingWaiter next;
    CountingWaiter first([&] { passing.start(next); });
    passing.start(first);
    ASSERT_TRUE(runUntil(io, [&] { return next.ended > 0; }));
    EXPECT_EQ(first.ended, 1);
    EXPECT_EQ(next.ended, 1);
}

TEST(DeadlineList, ANewClientIsAcceptedWhileAThousandPassedWaitsAreEnded)
{
    // A thousand clients that connected together and stalled together all
    // run out of time together; a client connecting meanwhile must not wait
    // for all of them to be closed.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    asio::ip::tcp::socket client(io);
    const int waits = 1000;
    DeadlineList passing(io, 0s, 16);
    int endedBeforeAccept = -1;
    int ended = 0;
    std::vector<std::unique_ptr<CountingWaiter>> waiters;
    for (int i = 0; i < waits; ++i)
        waiters.push_back(std::make_unique<CountingWaiter>([&] {
            // The new client connects when the first wait ends; the kernel
            // has it queued for accepting before the next wait ends.
            if (ended++ == 0)
                client.connect(acceptor.local_endpoint());
        }));
    acceptor.async_accept([&](boost::system::error_code error, asio::ip::tcp::socket) {
        ASSERT_FALSE(error) << error.message();
        endedBeforeAccept = ended;
    });
    for (auto& waiter : waiters)
        passing.start(*waiter);
    ASSERT_TRUE(runUntil(io, [&] { return ended == waits && endedBeforeAccept >= 0; }));
    EXPECT_LT(endedBeforeAccept, 100) << "the new client was accepted only after " << endedBeforeAccept
                                      << " of the passed waits had been ended";
}
