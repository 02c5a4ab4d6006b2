#pragma once
#include "bench/fur_benchmark.h"
#include "bench/precision_timer.h"
#include "records/abort_reason.h"
#include "records/frame_recorder.h"
#include "records/run_checks.h"
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "records/system_summary.h"

// The program's single instances, shared by the main thread and the rendering
// thread. Only the application layer names them; every other layer is handed
// the ones it uses by reference, so that tests can give it their own.
extern RunSettings runSettings;
extern RunStats runStats;
extern AbortReason abortReason;
extern SystemSummary systemSummary;
extern PrecisionTimer precisionTimer;
extern FurBenchmark furBenchmark;
// The frame times of the run, for its results record and the terminal.
extern FrameRecorder frameRecorder;
// What the run's check frames found, and a GPU reset.
extern RunChecks runChecks;
