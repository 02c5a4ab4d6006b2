// The per-frame cost of the benchmark's own bookkeeping: one timer reading and
// one loop turn with nothing drawn. Both must stay negligible next to a frame.
#include "bench/precision_timer.h"
#include "bench/render_loop.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run_workload.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ElapsedMs(benchmark::State& state)
{
    PrecisionTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(timer.elapsedMs());
}
BENCHMARK(BM_ElapsedMs);

void BM_LoopTurnWithoutRendering(benchmark::State& state)
{
    RunSettings settings;
    settings.setDefaults(1);
    settings.applyCommandLine();
    settings.max_time = -1; // never ends
    RunStats stats;
    AbortReason abort;
    // Nothing drawn and nothing recorded per frame, and no yield of the time
    // slice: that cost belongs to the system, not to the loop's bookkeeping.
    testsupport::FakeRunWorkload scene;
    scene.recordSteps = false;
    testsupport::FakeWindowLink window;
    PrecisionTimer timer;
    testsupport::FakeDisplayModes displays;
    testsupport::FakeScheduler scheduler;
    RenderLoop loop({settings, stats, abort, scene, window, timer, displays, scheduler});
    loop.build();
    loop.beginLoop();
    for (auto _ : state)
        loop.iterate();
    state.counters["frames"] = double(stats.frames.load());
}
BENCHMARK(BM_LoopTurnWithoutRendering);

} // namespace
