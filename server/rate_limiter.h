#pragma once
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

// At most a set number of submissions per client address in any minute. Each
// server instance counts its own; behind a load balancer the limit applies
// per instance.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

    // True, and the attempt counted, when the address is still under its
    // limit at that moment.
    bool allow(const std::string& address, Clock::time_point now = Clock::now());

private:
    std::mutex mutex_;
    int perMinute_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
    Clock::time_point lastSweep_{};
};
