/*
 * Measures whole milliseconds with the performance counter and corrects them against the tick
 * count; counterNs gives the raw counter in nanoseconds. start, which the constructor calls, sets
 * the base for both clocks.
 */
#include "bench/precision_timer.h"

#include "records/score_server.h"
#include "platform/scheduler.h"
#include "scores/timer_sanity_check.h"

PrecisionTimer::PrecisionTimer(platform::Clock& clock) : clock_(clock) { start(); }

void PrecisionTimer::start()
{
    frequency_ = clock_.performanceFrequency();
    start_count = clock_.performanceCounter();
    start_tick = clock_.tickCount();
    last_counts = 0;
    reading_count = 0;
    process_affinity_mask = platform::systemScheduler().processAffinityMask();
}

// A clock without a counter (frequency 0 or less) would divide by zero; the
// timer then counts in the tick count's milliseconds instead, which the drift
// test below always finds in agreement.
int64_t PrecisionTimer::countsToMs(int64_t counts) const
{
    return frequency_ > 0 ? counts * 1000 / frequency_ : 0;
}

int64_t PrecisionTimer::counterNs() const
{
    const int64_t counts = clock_.performanceCounter();
    const int64_t frequency = clock_.performanceFrequency();
    if (frequency <= 0)
        return int64_t(clock_.tickCount()) * 1'000'000;
    // 128 bits: a counter of nanoseconds times 10^9 leaves 64 within seconds.
    return int64_t(__int128(counts) * 1'000'000'000 / frequency);
}

int32_t PrecisionTimer::elapsedMs()
{
    const int64_t now = clock_.performanceCounter();
    // The counter's frequency is read again on every 200th reading.
    if (++reading_count == 200) {
        reading_count = 0;
        frequency_ = clock_.performanceFrequency();
    }
    if (frequency_ <= 0)
        return int32_t(clock_.tickCount() - start_tick);

    int64_t counts = now - start_count;
    int32_t ms = int32_t(countsToMs(counts));
    // The unsigned sum wraps with the tick count, so the cast still gives a signed difference. A
    // positive value means the counter is ahead of the ticks.
    const int32_t drift = int32_t(start_tick + uint32_t(ms) - clock_.tickCount());
    if (drift < -100 || drift > 100) {
        // Example: frequency 1,000,000 with the counter 300 ms ahead gives a correction of 300,000
        // counts. If only 200,000 counts have passed since the last reading, the correction is
        // capped there, so the result equals the previous reading and never goes below it.
        int64_t correction = int64_t(drift) * frequency_ / 1000;
        const int64_t limit = counts - last_counts;
        if (correction > limit)
            correction = limit;
        start_count += correction;
        counts -= correction;
        ms = int32_t(countsToMs(counts));
    }
    last_counts = counts;
    return ms;
}

int32_t PrecisionTimer::checkTimerSanity(const ScoreServer& server)
{
    return checkTimerSanity(systemTimerCheckSetup(server));
}

int32_t PrecisionTimer::checkTimerSanity(const TimerCheckSetup& setup)
{
    return runTimerSanityCheck(setup, process_affinity_mask);
}
