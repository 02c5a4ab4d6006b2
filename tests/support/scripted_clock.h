#pragma once
#include "platform/clock.h"

namespace testsupport {

// A clock whose counter, frequency and tick count the test sets by hand.
class ScriptedClock final : public platform::Clock {
public:
    int64_t counter = 0;
    int64_t frequency = 1'000'000;
    uint32_t tick = 0;

    int64_t performanceCounter() override { return counter; }
    int64_t performanceFrequency() override { return frequency; }
    uint32_t tickCount() override { return tick; }

    // Moves both sources forward together by `ms` milliseconds.
    void advanceMs(int64_t ms)
    {
        counter += ms * frequency / 1000;
        tick += uint32_t(ms);
    }
};

} // namespace testsupport
