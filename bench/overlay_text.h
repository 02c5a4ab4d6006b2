#pragma once
#include "records/gpu_readings.h"
#include "records/run_settings.h"
#include "records/run_stats.h"

#include <cstdint>

// The text lines drawn over the fur, and the progress of a Benchmarking run.

struct OverlayLine {
    char text[192];
    int32_t x;           // pixels from the left edge
    int32_t y;           // pixels from the top edge
    bool setsColour;     // false: the font keeps the previous line's colour
    float red, green, blue;
};

struct OverlayInputs {
    const RunSettings& settings;
    const RunStats& stats;
    int32_t msaaSamples;
    const char* renderer;
    int32_t width;
    const GpuReadings* gpu = nullptr; // the newest sensor reading; none: nothing known
};

constexpr int overlayHeadLineCount = 4;
// Lines 1 to 4: product and current FPS, the FPS figures, the run mode line,
// the renderer.
void overlayHeadLines(const OverlayInputs& in, OverlayLine (&lines)[overlayHeadLineCount]);
// Line 5: "N percent" in a Benchmarking run, "Screenshot: F9" in a Stability Test.
void overlayLastLine(const OverlayInputs& in, OverlayLine& line);

// Under the errors line in a Stability Test: "GPU: 71°C  212 W  1845 MHz  97%" with
// the values the card tells (temperature, power, core clock, load), each
// left out when unknown. False, and nothing to draw, in a Benchmarking run or
// when no value is known.
bool overlayGpuLine(const OverlayInputs& in, OverlayLine& line);
// Below line 5 in a Stability Test with check frames: "Errors: N", green
// while none was found, red after.
void overlayErrorsLine(uint32_t errors, OverlayLine& line);

// elapsed / max_time (or frames / max_frames) x 100, truncated, not capped at
// 100. A limit of 0 (the run ends at once) reads 100; a figure beyond the
// int range reads INT32_MAX.
int32_t progressPercent(const RunSettings& settings, const RunStats& stats);

// How far the progress bar's right edge moves this frame, in pixels: the
// window width spread over the time limit (step in seconds) or over the frame
// limit. A limit of 0 moves it the whole width at once.
float progressBarGrowth(int32_t width, const RunSettings& settings, float step);
