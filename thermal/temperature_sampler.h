#pragma once
#include "thermal/temperature_log_writer.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

class TemperatureSource;

// The run's temperature clock and latest reading, kept by the frame.
struct TemperatureState {
    float current = 0.0f;           // degrees Celsius; sampling goes on only while above 0
    // Run time, grown by every frame's step. A double: in a float, a run of
    // many hours has too few bits left for the step of a fast frame, and the
    // run time would drift from the real one or stop growing.
    double elapsedSeconds = 0.0;
    double lastSampleSeconds = 0.0; // elapsedSeconds at the last Stability Test sample
};

// The newest and the highest reading, for readers on other threads (the
// terminal's progress line, the summary at the end of a run) while the
// rendering thread takes them. Set once per reading, never per frame.
class PublishedTemperature {
public:
    // A reading of 0 or less (none, or a failed one) clears the newest and
    // leaves the highest as it was.
    void note(float celsius);
    // Degrees Celsius; 0 or less means none.
    float latest() const { return latest_.load(std::memory_order_relaxed); }
    float highest() const { return highest_.load(std::memory_order_relaxed); }

private:
    std::atomic<float> latest_{0.0f};
    std::atomic<float> highest_{0.0f}; // written by the rendering thread alone
};

// Reads the GPU temperature on the run's schedule: keeps the history the
// graph draws, publishes every reading, and hands the ones to be logged to
// the log file's writer. A run whose first reading (taken while the scene is
// built) is no reading samples nothing, keeps no history and writes no file.
class TemperatureSampler {
public:
    static constexpr const char* defaultPath = "./gpu-temperature.xml";

    explicit TemperatureSampler(std::string path = defaultPath) : path_(std::move(path)) {}

    // A Benchmarking sample, at the start and at every end step of the run:
    // a new reading, always written to the log (opened at the first sample
    // with `cardName`). Answers the reading, or the current value unchanged
    // when sampling is off.
    float sample(TemperatureSource& source, TemperatureState& state, std::string_view cardName);
    // Once per frame of a Stability Test, after the frame's step has been
    // added to the run time: a new reading into the history when more than a
    // second has passed since the last one, and into the log when
    // `logToFile`. A reading of 0 or less is kept too, and ends sampling.
    void track(TemperatureSource& source, TemperatureState& state, bool logToFile, std::string_view cardName);

    // The Stability Test samples, oldest first; never trimmed.
    const std::vector<float>& history() const { return history_; }
    // Every reading taken here, and the first one (taken while the scene is
    // built) when its taker notes it.
    PublishedTemperature& published() { return published_; }
    const PublishedTemperature& published() const { return published_; }

    // Writes the closing line now, for the way out that runs no destructors
    // (async-signal-safe; see TemperatureLogWriter::closeNow). The destructor
    // writes it on every other way out.
    void closeNow() noexcept { writer_.closeNow(); }

private:
    void write(std::string_view cardName, float celsius, double seconds);

    std::string path_;
    bool opened_ = false; // the file is opened at most once, whether or not that worked
    thermal::TemperatureLogWriter writer_;
    std::vector<float> history_;
    PublishedTemperature published_;
};
