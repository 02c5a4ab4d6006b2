#pragma once
#include <cstdint>

// What one check frame showed, once its pixels came back.
struct CheckFrameResult {
    double time_s = 0.0;    // when it was drawn, seconds from the start of the frame loop
    bool reference = false; // the run's first: the one the others are compared with
    uint64_t differing = 0; // pixels that differ from the reference
};
