#pragma once
#include <cstdint>

namespace platform {

// The three time sources the benchmark reads. The performance counter is
// fine-grained and monotonic; the tick count is coarse and wraps every
// 2^32 ms (about 49.7 days) so that the timer's leap correction can compare
// the two exactly as it would on any system.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t performanceCounter() = 0;   // counts
    virtual int64_t performanceFrequency() = 0; // counts per second
    virtual uint32_t tickCount() = 0;           // milliseconds, wrapping
};

// CLOCK_MONOTONIC in nanoseconds for the counter, CLOCK_MONOTONIC_COARSE in
// milliseconds for the tick count.
class SystemClock final : public Clock {
public:
    int64_t performanceCounter() override;
    int64_t performanceFrequency() override;
    uint32_t tickCount() override;
};

Clock& systemClock();

// Wall-independent millisecond clock with 32-bit wrap, used to time the score
// server's answers.
uint32_t millisecondTime();

} // namespace platform
