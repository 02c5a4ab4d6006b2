/*
 * Backs the Clock interface with Linux monotonic clocks, each read through one helper that folds a
 * timespec into nanoseconds.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {
namespace {
int64_t readNanoseconds(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
} // namespace

int64_t SystemClock::performanceCounter() { return readNanoseconds(CLOCK_MONOTONIC); }
int64_t SystemClock::performanceFrequency() { return 1'000'000'000; }
// Dividing down to milliseconds and then truncating to 32 bits is what makes the tick count wrap
// every 2^32 ms.
uint32_t SystemClock::tickCount() { return uint32_t(readNanoseconds(CLOCK_MONOTONIC_COARSE) / 1'000'000); }

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

uint32_t millisecondTime() { return uint32_t(readNanoseconds(CLOCK_MONOTONIC) / 1'000'000); }

} // namespace platform
