#include "server/rate_limiter.h"

bool RateLimiter::allow(const std::string& address, Clock::time_point now)
{
    const auto window = std::chrono::minutes(1);
    std::lock_guard lock(mutex_);
    // Now and then forget the addresses that have been quiet for a minute, so
    // that many passing clients do not fill the memory.
    if (now - lastSweep_ > window) {
        for (auto it = recent_.begin(); it != recent_.end();) {
            if (it->second.empty() || now - it->second.back() >= window)
                it = recent_.erase(it);
            else
                ++it;
        }
        lastSweep_ = now;
    }
    auto& times = recent_[address];
    while (!times.empty() && now - times.front() >= window)
        times.pop_front();
    if (int(times.size()) >= perMinute_)
        return false;
    times.push_back(now);
    return true;
}
