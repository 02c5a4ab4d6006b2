#pragma once
#include "platform/clock.h"

struct ScoreServer;

#include <cstdint>

struct TimerCheckSetup;

// Whole milliseconds since `start`, from the fine performance counter, kept
// honest against the coarse tick count: a counter that leaps ahead is pulled
// back (never behind the previous reading), one that falls behind catches up.
class PrecisionTimer {
public:
    explicit PrecisionTimer(platform::Clock& clock = platform::systemClock());

    void start();
    // Changes the timer's state; one caller at a time.
    int32_t elapsedMs();
    // The performance counter in nanoseconds, unadjusted: for frame times,
    // which want the counter's own resolution and no leap correction.
    int64_t counterNs() const;

    int64_t frequency() const { return frequency_; }
    uint32_t processAffinityMask() const { return process_affinity_mask; }

    // Compares five seconds of the local clock with the score server's clock:
    // -1 no connection (or no clock in an answer), 0 sane, 1 failed. Blocks the calling thread for at
    // least five seconds when the server answers, and pins it to processor 0
    // meanwhile; afterwards it gets the mask the timer took at its start.
    // This form talks to `server` over the system's network.
    int32_t checkTimerSanity(const ScoreServer& server);
    int32_t checkTimerSanity(const TimerCheckSetup& setup);

private:
    int64_t countsToMs(int64_t counts) const;

    platform::Clock& clock_;
    uint32_t start_tick = 0;
    int64_t last_counts = 0;
    int64_t start_count = 0;
    int64_t frequency_ = 0;
    uint32_t process_affinity_mask = 0;
    int32_t reading_count = 0;
};
