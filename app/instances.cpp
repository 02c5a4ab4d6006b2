#include "app/instances.h"

// One translation unit, so that the order of construction is this order:
// the records first, then the objects that hold references to them.
RunSettings runSettings;
RunStats runStats;
AbortReason abortReason;
SystemSummary systemSummary;
PrecisionTimer precisionTimer;
FrameRecorder frameRecorder;
RunChecks runChecks;
FurBenchmark furBenchmark(runSettings, runStats, systemSummary);
