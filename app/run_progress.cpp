#include "app/run_progress.h"

#include "scores/stability_summary.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int64_t lineIntervalMs = 1000;

// The run's limit as the end test reads it: a negative one is never reached.
bool hasReachableLimit(int limit) { return limit >= 0; }

} // namespace

std::string progressText(const RunSettings& settings, const ProgressFigures& figures)
{
    std::string text = "Tuftrun: ";
    const bool benchmarking = settings.isBenchmarking();
    if (benchmarking && !settings.isTimeBased() && hasReachableLimit(settings.max_frames)) {
        text += std::to_string(figures.frames) + " / " + std::to_string(settings.max_frames) + " frames";
    } else {
        text += durationText(figures.elapsedMs);
        if (benchmarking && settings.isTimeBased() && hasReachableLimit(settings.max_time))
            text += " / " + durationText(uint32_t(settings.max_time));
    }
    text += figures.fpsSampled ? " | " + std::to_string(figures.currentFps) + " FPS" : std::string(" | -- FPS");
    if (figures.temperature > 0.0f) {
        char temperature[32] = {};
        std::snprintf(temperature, sizeof temperature, " | GPU %.0f \xC2\xB0" "C", double(figures.temperature));
        text += temperature;
    }
    return text;
}

ProgressLine::ProgressLine(const RunSettings& settings, platform::Clock& clock, FigureSource figures,
                           Terminal terminal)
    : settings_(settings), clock_(clock), figures_(std::move(figures)), terminal_(std::move(terminal))
{
    enabled_ = !settings_.startup_dialog && !settings_.quiet && terminal_.isTerminal && terminal_.isTerminal() &&
               terminal_.write;
}

int64_t ProgressLine::nowMs() const
{
    const int64_t counter = clock_.performanceCounter();
    const int64_t frequency = clock_.performanceFrequency();
    if (frequency <= 0)
        return 0;
    // In two steps, so that a counter of many days never overflows.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

void ProgressLine::poll()
{
    if (!enabled_)
        return;
    const int64_t now = nowMs();
    if (lineOpen_ && now < nextLineMs_)
        return;
    const std::optional<ProgressFigures> figures = figures_();
    if (!figures)
        return;
    writeLine(*figures);
    // Keeps to whole seconds from the first line, unless the event loop was
    // held up for longer than that: then the next second starts now, and no
    // burst of lines catches up.
    nextLineMs_ = lineOpen_ ? nextLineMs_ + lineIntervalMs : now + lineIntervalMs;
    if (nextLineMs_ <= now)
        nextLineMs_ = now + lineIntervalMs;
    lineOpen_ = true;
}

void ProgressLine::end()
{
    if (enabled_ && lineOpen_) {
        if (const std::optional<ProgressFigures> figures = figures_())
            writeLine(*figures);
        terminal_.write("\n");
    }
    lineOpen_ = false;
    enabled_ = false;
}

void ProgressLine::writeLine(const ProgressFigures& figures)
{
    // Back to the line's start, the new text, and the rest of the old one
    // cleared: a shorter line leaves nothing behind.
    terminal_.write("\r" + progressText(settings_, figures) + "\033[K");
}

ProgressLine::Terminal ProgressLine::standardError()
{
    return {[] { return isatty(STDERR_FILENO) == 1; },
            [](std::string_view text) {
                std::fwrite(text.data(), 1, text.size(), stderr);
                std::fflush(stderr);
            }};
}
