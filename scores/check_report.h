#pragma once
#include "records/run_checks.h"
#include "records/run_settings.h"

#include <cstdio>
#include <string>

// Exit statuses beside 0 (as asked) and 1 (could not be carried out): a
// Stability Test whose check frames found rendering errors, and a run the
// driver ended by resetting the GPU.
inline constexpr int exitRenderingErrors = 3;
inline constexpr int exitGpuReset = 4;

// The run's status once its checks are counted: a reset wins over errors,
// errors over the status the run had.
int exitStatusWithChecks(int status, const RunChecks& checks);

// "Tuftrun: rendering error 2: the check frame at 20.1 s differs from the
// first in 37 pixels." Error `number` counts from 1.
std::string checkErrorLine(uint32_t number, const CheckError& error);
// The end of a run whose checks found errors ("Tuftrun: 2 of 7 check
// frames differed from the first: ..."); empty without errors.
std::string checkSummaryLine(const RunChecks& checks);
// "The GPU was reset by its driver after 12 s." and what happened to the run.
std::string gpuResetMessage(const RunChecks& checks);

// Writes a line for each error the rendering thread has published since the
// last call. Runs on the main thread, so a stalled terminal never holds up
// a frame. `lineStart` goes before each line: on a terminal with a progress
// line, the codes that clear it, so the error stands on a line of its own
// and the progress line is written again below it.
class CheckErrorLines {
public:
    CheckErrorLines(const RunChecks& checks, std::FILE* stream, std::string lineStart = {})
        : checks_(checks), stream_(stream), lineStart_(std::move(lineStart))
    {
    }
    void poll();

private:
    const RunChecks& checks_;
    std::FILE* stream_;
    std::string lineStart_;
    uint32_t written_ = 0;
};
