#pragma once
#include "records/run_settings.h"
#include "records/run_stats.h"

#include <cstdint>

// What a run's score counts.
enum class ScoreUnit {
    None,         // a Stability Test has no score
    OvMarks,      // a time-limited Benchmarking run: the frames drawn within its time
    Milliseconds, // a frame-limited Benchmarking run: the time its frames took
};

struct RunScore {
    uint32_t value = 0; // 0 when the unit is None
    ScoreUnit unit = ScoreUnit::None;
};

// The one place that says which figure of a run is its score; every report,
// log and record of the score takes it from here. Read once the run has ended
// (the figures of a run stopped early are whatever it had reached).
RunScore runScore(const RunSettings& settings, const RunStats& stats);
