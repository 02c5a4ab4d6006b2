/*
 * Fills the overlay's text lines each frame from the run's settings and statistics, and derives
 * the progress figures. Every line goes through setLine, which places it and clears its colour;
 * only lines then given setColour change the font colour when drawn. The head lines sit 20 pixels
 * apart from y 10, the last line at y 90 or 100, the errors line at 110 and the GPU line at 130.
 */
#include "bench/overlay_text.h"

#include "records/version.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

void setLine(OverlayLine& line, int32_t x, int32_t y)
{
    line.x = x;
    line.y = y;
    line.setsColour = false;
    line.red = line.green = line.blue = 0.0f;
}

void setColour(OverlayLine& line, float red, float green, float blue)
{
    line.setsColour = true;
    line.red = red;
    line.green = green;
    line.blue = blue;
}

} // namespace

void overlayHeadLines(const OverlayInputs& in, OverlayLine (&lines)[overlayHeadLineCount])
{
    const RunStats& s = in.stats;
    setLine(lines[0], 10, 10);
    setColour(lines[0], 1.0f, 1.0f, 0.0f);
    std::snprintf(lines[0].text, sizeof lines[0].text, "Orvane %s - FPS=%d", productName, s.current_fps.load());

    setLine(lines[1], 10, 30);
    setColour(lines[1], 1.0f, 1.0f, 1.0f);
    std::snprintf(lines[1].text, sizeof lines[1].text, "FPS: Min=%d - Avg=%d - Max=%d", s.fps_min.load(),
                  s.fps_avg.load(), s.fps_max.load());

    setLine(lines[2], 10, 50);
    std::snprintf(lines[2].text, sizeof lines[2].text,
                  in.settings.isBenchmarking() ? "Run Mode: Benchmarking - MSAA=%dX - Frames=%lu - Time=%lu sec"
                                            : "Run Mode: Stability Test - MSAA=%dX - Frames=%lu - Time=%lu sec",
                  in.msaaSamples, static_cast<unsigned long>(s.frames.load()),
                  static_cast<unsigned long>(s.elapsed_ms.load() / 1000u));

    setLine(lines[3], 10, 70);
    // A missing renderer name prints an empty field after the label.
    std::snprintf(lines[3].text, sizeof lines[3].text, "Renderer: %s", in.renderer ? in.renderer : "");
}

bool overlayGpuLine(const OverlayInputs& in, OverlayLine& line)
{
    if (in.settings.isBenchmarking() || !in.gpu)
        return false;
    const GpuReadings& gpu = *in.gpu;
    if (!gpu.temperature_c && !gpu.power_w && !gpu.gpu_clock_mhz && !gpu.gpu_load_pct)
        return false;
    // Under the check frames' "Errors: N" line, which a Stability Test shows at y 110.
    setLine(line, 10, 130);
    setColour(line, 0.7f, 0.7f, 0.7f);
    char* out = line.text;
    size_t room = sizeof line.text;
    // Each value is prefixed with "GPU: " when it comes first, else with two spaces. The cursor
    // advances only when the gap and the value both fit whole, so a value that would be cut is
    // overwritten by the next one. With no temperature, 120.6 W and 1500 MHz give "GPU: 121 W
    // 1500 MHz".
    const auto add = [&](const char* format, auto value) {
        const char* gap = out == line.text ? "GPU: " : "  ";
        const int gapLength = std::snprintf(out, room, "%s", gap);
        const int length = gapLength < 0 ? -1 : std::snprintf(out + gapLength, room - size_t(gapLength), format, value);
        if (gapLength >= 0 && length >= 0 && size_t(gapLength + length) < room) {
            out += gapLength + length;
            room -= size_t(gapLength + length);
        }
    };
    // The font's degree sign is the single byte 0xB0, as in the graph's labels.
    if (gpu.temperature_c)
        add("%ld\xB0" "C", std::lround(*gpu.temperature_c));
    if (gpu.power_w)
        add("%ld W", std::lround(*gpu.power_w));
    if (gpu.gpu_clock_mhz)
        add("%u MHz", unsigned(*gpu.gpu_clock_mhz));
    if (gpu.gpu_load_pct)
        add("%u%%", unsigned(*gpu.gpu_load_pct));
    return true;
}

void overlayLastLine(const OverlayInputs& in, OverlayLine& line)
{
    if (in.settings.isBenchmarking()) {
        setLine(line, in.width / 2 - 100, 100);
        // In a Benchmarking run this line sets no colour and keeps that of the line drawn just
        // before it.
        std::snprintf(line.text, sizeof line.text, "%d percent", progressPercent(in.settings, in.stats));
    } else {
        setLine(line, 10, 90);
        setColour(line, 0.7f, 0.7f, 0.7f);
        std::snprintf(line.text, sizeof line.text, "Screenshot: F9");
    }
}

void overlayErrorsLine(uint32_t errors, OverlayLine& line)
{
    setLine(line, 10, 110);
    if (errors == 0)
        setColour(line, 0.0f, 1.0f, 0.0f);
    else
        setColour(line, 1.0f, 0.0f, 0.0f);
    std::snprintf(line.text, sizeof line.text, "Errors: %lu", static_cast<unsigned long>(errors));
}

int32_t progressPercent(const RunSettings& settings, const RunStats& stats)
{
    const bool timeBased = settings.isTimeBased();
    const uint32_t done = timeBased ? stats.elapsed_ms.load() : stats.frames.load();
    const uint32_t limit = uint32_t(timeBased ? settings.max_time : settings.max_frames);
    // A limit of 0 reads as complete. For example, 30000 of 60000 ms gives 50, and percentages
    // beyond INT32_MAX are clamped.
    if (limit == 0)
        return 100;
    const double percent = double(done) / double(limit) * 100.0;
    return percent >= double(INT32_MAX) ? INT32_MAX : int32_t(percent);
}

float progressBarGrowth(int32_t width, const RunSettings& settings, float step)
{
    if (settings.isTimeBased()) {
        const uint32_t limit = uint32_t(settings.max_time);
        if (limit == 0)
            return float(width);
        // max_time counts milliseconds here: width 1000 over 60000 ms is about 16.7 pixels a
        // second, or 0.27 pixels in a 0.016 s step.
        const float pixelsPerSecond = float(double(width) / (double(limit) * 0.001));
        return pixelsPerSecond * step;
    }
    const uint32_t limit = uint32_t(settings.max_frames);
    if (limit == 0)
        return float(width);
    // Frame-based runs grow by a fixed share per frame, whatever the step: width 1000 over 5000
    // frames adds 0.2 pixels.
    return float(width) / float(limit);
}
