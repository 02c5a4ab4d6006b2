#pragma once
#include "records/abort_reason.h"
#include "records/run_settings.h"
#include "records/system_summary.h"
#include "records/run_stats.h"
#include "scores/timer_sanity_check.h"

#include <ctime>
#include <functional>
#include <string>

inline constexpr const char* scoreLogFileName = "Tuftrun-Scores.txt";

// The score box text of a finished run: head, status ("Windowed Score." or
// "Fullscreen Score."), body.
std::string scoreMessage(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary);

// The box text of a contest score that the timer check made not valid:
// head, "Could not check timer sanity..." (-1) or "Timer sanity check
// failed..." (1), the same body as the score box.
std::string timerCheckMessage(TimerCheckResult result, const RunSettings& settings, const RunStats& stats,
                              const SystemSummary& summary);

// One score log line (without its line end), dated `when` in local time.
std::string scoreLogLine(int score, bool timeBased, int runLength, int width, int height, int msaaSamples,
                         int fullscreenRequested, std::time_t when);

// Appends one line to `fileName`; a file that cannot be opened or written is
// skipped silently.
void appendScoreLog(const char* fileName, int score, bool timeBased, int runLength, int width, int height,
                    int msaaSamples, int fullscreenRequested);

// What a finished full-screen contest run needs beyond the boxes; tests put
// stand-ins in their place.
struct ContestReportSteps {
    // The timer check after the run, with the wait notice up meanwhile.
    std::function<TimerCheckResult()> postRunTimerCheck;
    // The score dialog of a valid contest score, modal, without owner.
    std::function<void(const RunSettings&, const RunStats&, const SystemSummary&)> openScoreDialog;
};
// The program's steps: `timerCheck` behind the wait notice, and the score
// dialog.
ContestReportSteps defaultContestReportSteps(std::function<TimerCheckResult()> timerCheck);

// Appends the score log line of a Benchmarking run, then tells the user how
// the run went, and returns the score (0 for a Stability Test run). The line
// is written before any box or dialog shows, so that it never waits on the
// user.
int reportRunResult(const RunSettings& settings, const RunStats& stats, const AbortReason& abort,
                    const SystemSummary& summary, const char* logFileName, const ContestReportSteps& steps);

// The process exit status for a run that got as far as the report: 0 when it
// ended as asked (a Benchmarking run that reached its limit, a Stability Test
// the user ended), 1 when it could not be carried out (no scene, or a
// Benchmarking run that ended before its limit). A score does not fit an
// 8-bit exit status, so the score itself stays in the box and the log.
int exitStatusForRun(const RunSettings& settings, const RunStats& stats);
