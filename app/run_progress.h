#pragma once
#include "platform/clock.h"
#include "records/run_settings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the progress line shows, read from the run's shared figures.
struct ProgressFigures {
    uint32_t elapsedMs = 0;
    uint32_t frames = 0;
    int32_t currentFps = 0;
    bool fpsSampled = false;  // a one-second sample has been taken
    float temperature = 0.0f; // degrees Celsius; 0 or less: none known
};

// The line's text, without the carriage return and the clear-to-end:
// "Tuftrun: 0:12 / 1:00 | 15 FPS | GPU 61 °C" for a time-based run, "1234 /
// 10000 frames" for a frame-based one, the elapsed time alone for a Stability
// Test (and for a limit the run can never reach).
std::string progressText(const RunSettings& settings, const ProgressFigures& figures);

// One line on the terminal during a run started from the command line,
// rewritten in place about once a second. Written on the main thread from a
// timer of its event loop: the rendering thread only keeps its figures in
// atomics as it always does, and a terminal that stalls (scrolled back,
// suspended with Ctrl+S, a slow remote session) holds up the writer, so it
// must never be the thread whose frames are measured.
class ProgressLine {
public:
    struct Terminal {
        std::function<bool()> isTerminal;               // stderr is a terminal
        std::function<void(std::string_view)> write;    // to stderr
    };
    // The figures, or nothing while the run has not begun rendering.
    using FigureSource = std::function<std::optional<ProgressFigures>()>;

    ProgressLine(const RunSettings& settings, platform::Clock& clock, FigureSource figures, Terminal terminal);

    // Only for a run without the startup dialog, without "/quiet", with
    // stderr on a terminal: a file or a pipe gets no carriage returns.
    bool enabled() const { return enabled_; }
    // Called often (a few times a second); writes the line when a second has
    // passed since the last one, the first as soon as the run renders.
    void poll();
    // The run is over: the line gets its last figures and its line end, so
    // that whatever is printed next starts on a line of its own. Nothing is
    // written afterwards.
    void end();

    static Terminal standardError();

private:
    int64_t nowMs() const;
    void writeLine(const ProgressFigures& figures);

    const RunSettings& settings_;
    platform::Clock& clock_;
    FigureSource figures_;
    Terminal terminal_;
    bool enabled_ = false;
    bool lineOpen_ = false;
    int64_t nextLineMs_ = 0;
};
