/*
 * Drives RateLimiter with explicit time points instead of a running clock. It checks a limit of 3
 * per address over a sliding 60 s window, where a refused attempt takes no place in the window.
 */
#include "server/rate_limiter.h"

#include <gtest/gtest.h>

TEST(RateLimiter, CountsEachAddressOverASlidingMinute)
{
    RateLimiter limiter(3);
    // A fixed start an hour after the clock's zero. Every later call passes an offset from it.
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    using std::chrono::seconds;
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0));
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + seconds(20)));
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + seconds(40)));
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + seconds(59))) << "the fourth within one minute";
    EXPECT_TRUE(limiter.allow("10.0.0.2", t0 + seconds(59))) << "another address has its own count";
    // A refused attempt does not count: at 60 s the first one has left the window.
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + seconds(60)));
    // At 61 s the window (1 s, 61 s] holds the attempts at 20, 40 and 60 s. That is three, so a
    // fourth is refused.
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + seconds(61)));
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + seconds(200))) << "after a quiet minute the address starts afresh";
}
