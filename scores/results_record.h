#pragma once
#include "records/frame_recorder.h"
#include "records/run_checks.h"
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "records/system_summary.h"
#include "scores/timer_sanity_check.h"

#include <chrono>
#include <optional>
#include <string>

inline constexpr const char* resultsSchemaName = "tuftrun-results/1";

// How a run came to its end, as the results record names it.
enum class RunEnding {
    Limit,  // a Benchmarking run reached its time or frame limit
    User,   // Escape, the close box, File > Exit, or a contest rule the user broke
    Signal, // SIGINT, SIGTERM or SIGHUP
    Error,  // the run could not be carried out (no scene)
    GpuReset, // the driver reset the GPU and the run stopped there
};
const char* runEndingName(RunEnding ending);

// Everything the results record of a run is made from.
struct ResultsInputs {
    const RunSettings& settings;
    const RunStats& stats;
    const SystemSummary& summary;
    const FrameRecorder& frames;
    RunEnding ended = RunEnding::User;
    // When the run began, for a run whose first frame never came.
    std::chrono::system_clock::time_point requestedAt{};
    // The timer check after a contest run, once it has been made.
    std::optional<TimerCheckResult> postRunTimerCheck;
    // The check frames' findings; none leaves them out.
    const RunChecks* checks = nullptr;
};

// The record as JSON text (see README, "Results record").
std::string resultsRecordText(const ResultsInputs& inputs);

// Writes the record to a temporary file beside `path` and renames it into
// place, so that a reader never sees half a record. False, with the reason in
// `error`, when it could not be written; nothing is left behind then.
bool writeResultsRecord(const std::string& path, const ResultsInputs& inputs, std::string& error);

// "Frame time: mean 16.7 ms, p99 21.3 ms, 1% low 47 FPS"; empty without frames.
std::string frameTimeLine(const FrameTimeFigures& figures);

// A line for stderr when the run's own duration (each frame's step capped at
// 2000 ms) and the real time over the same span differ by more than 1 %;
// empty otherwise.
std::string cappedDurationNote(uint32_t durationMs, uint32_t realMs);
