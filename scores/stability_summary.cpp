/*
 * Gathers a Stability Test run's figures into a StabilitySummary, formats them as text lines and
 * prints them. stabilitySummaryOf reads the run counters and the highest temperature.
 * stabilitySummaryText builds one line per figure and leaves out any optional field that is empty.
 * reportStabilitySummary skips Benchmarking runs, runs with no scene and runs that asked for no
 * score, then writes the text and flushes.
 */
#include "scores/stability_summary.h"

#include "records/version.h"

#include <cstdarg>

StabilitySummary stabilitySummaryOf(const RunStats& stats, float highestTemperature)
{
    StabilitySummary summary;
    summary.durationMs = stats.elapsed_ms.load();
    summary.frames = stats.frames.load();
    // For example, 3000 frames over 60000 ms gives 50.0 fps. A zero duration leaves the rate at 0
    // instead of dividing by zero.
    if (summary.durationMs > 0)
        summary.averageFps = double(summary.frames) * 1000.0 / double(summary.durationMs);
    // The comparison also rejects NaN, so such a reading leaves the temperature empty.
    if (highestTemperature > 0.0f)
        summary.highestTemperature = highestTemperature;
    return summary;
}

std::string durationText(uint32_t ms)
{
    // Milliseconds are truncated to whole seconds: 3723999 ms becomes 3723 s, printed as
    // "1:02:03", and 125000 ms prints as "2:05".
    const uint32_t seconds = ms / 1000;
    char text[32] = {};
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

namespace {

void appendFormatted(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormatted(std::string& text, const char* format, ...)
{
    char line[512] = {}; // a figure wider than this is cut, never written past the buffer
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

} // namespace

std::string stabilitySummaryText(const StabilitySummary& summary)
{
    std::string text;
    appendFormatted(text, "%s v%d.%d.%d\nStability Test ended.\n", productName, versionMajor, versionMinor,
                    versionPatch);
    appendFormatted(text, "- Duration: %s (%u ms)\n", durationText(summary.durationMs).c_str(), summary.durationMs);
    appendFormatted(text, "- Frames: %u\n", summary.frames);
    appendFormatted(text, "- FPS Avg: %.1f\n", summary.averageFps);
    if (summary.lows) {
        // "%%" prints a literal percent sign.
        appendFormatted(text, "- FPS 1%% Low: %.1f\n", summary.lows->onePercent);
        appendFormatted(text, "- FPS 0.1%% Low: %.1f\n", summary.lows->pointOnePercent);
    }
    // This tests whether a reading is present, not its value.
    if (summary.highestTemperature)
        appendFormatted(text, "- GPU Temperature Max: %.1f \xC2\xB0" "C\n", double(*summary.highestTemperature));
    return text;
}

void reportStabilitySummary(const RunSettings& settings, const RunStats& stats, const StabilitySummary& summary,
                            std::FILE* out)
{
    // A run whose scene never came up has told why already and has nothing
    // to sum up.
    if (settings.isBenchmarking() || !settings.show_score || !stats.scene_ready.load() || !out)
        return;
    const std::string text = stabilitySummaryText(summary);
    // The text goes out in a single write and is flushed at once.
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}
