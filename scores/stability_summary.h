#pragma once
#include "records/run_settings.h"
#include "records/run_stats.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// What a Stability Test run tells the terminal when it ends, in place of the
// score a Benchmarking run reports. Fields a run could not measure are left
// out, never printed as a made-up figure.
struct StabilitySummary {
    uint32_t durationMs = 0; // the run's clamped frame time, as counted for the score
    uint32_t frames = 0;
    double averageFps = 0.0; // frames over the duration; 0 when no time was counted
    // The frame rates that the slowest 1 % and 0.1 % of the frames ran at,
    // when the run kept each frame's time.
    struct Lows {
        double onePercent = 0.0;
        double pointOnePercent = 0.0;
    };
    std::optional<Lows> lows;
    // Degrees Celsius; only when the card has a sensor that gave a reading.
    std::optional<float> highestTemperature;
};

// The figures the run keeps, with the highest temperature read (0 or less:
// none). The lows stay empty.
StabilitySummary stabilitySummaryOf(const RunStats& stats, float highestTemperature);

// "1:02:03" from an hour on, "2:03" below it.
std::string durationText(uint32_t ms);

// The summary's lines, each ending in a line feed.
std::string stabilitySummaryText(const StabilitySummary& summary);

// Prints the summary on `out` at the end of a Stability Test run that
// rendered, unless "/noscore" asked for no result (as it does for a
// Benchmarking score). Nothing for a Benchmarking run.
void reportStabilitySummary(const RunSettings& settings, const RunStats& stats, const StabilitySummary& summary,
                            std::FILE* out);
