// The per-frame cost of the benchmark's own bookkeeping: one timer reading and
// one loop turn with nothing drawn. Both must stay negligible next to a frame.
#include "bench/precision_timer.h"
#include "bench/render_loop.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ElapsedMs(benchmark::State& state)
{
    PrecisionTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(timer.elapsedMs());
}
BENCHMARK(BM_ElapsedMs);

struct NothingDrawn : RunScene {
    int buildScene(void*, int, int) override { return 0; }
    void renderFrame(float step) override { benchmark::DoNotOptimize(step); }
    void releaseScene() override {}
    float sampleTemperature() override { return 0.0f; }
    void resetRunClock() override {}
    void releaseRenderContext() override {}
};

struct NoWindow : MainWindowLink {
    void* renderSurface() override { return nullptr; }
    void setTitle(const std::string&) override {}
    void postClose() override {}
    void repaint() override {}
    void restoreDisplayMode() override {}
};

struct FixedDisplay : platform::DisplayModes {
    std::optional<platform::DisplayMode> current() override { return platform::DisplayMode{1280, 1024}; }
    bool switchTo(int, int) override { return true; }
    void restore() override {}
};

// The real scheduler would yield the time slice; that cost belongs to the
// system, not to our bookkeeping.
struct NoYield : platform::Scheduler {
    unsigned processorCount() override { return 1; }
    uint32_t processAffinityMask() override { return 1; }
    bool setProcessAffinityMask(uint32_t) override { return true; }
    bool setCurrentThreadAffinityMask(uint32_t) override { return true; }
    uint32_t currentThreadAffinityMask() override { return 1; }
    bool setProcessPriorityClass(unsigned) override { return true; }
    bool setCurrentThreadPriority(int) override { return true; }
    void yield() override {}
};

void BM_LoopTurnWithoutRendering(benchmark::State& state)
{
    RunSettings settings;
    settings.setDefaults(1);
    settings.applyCommandLine();
    settings.max_time = -1; // never ends
    RunStats stats;
    AbortReason abort;
    NothingDrawn scene;
    NoWindow window;
    PrecisionTimer timer;
    FixedDisplay displays;
    NoYield scheduler;
    RenderLoop loop({settings, stats, abort, scene, window, timer, displays, scheduler});
    loop.build();
    loop.beginLoop();
    for (auto _ : state)
        loop.iterate();
    state.counters["frames"] = double(stats.frames.load());
}
BENCHMARK(BM_LoopTurnWithoutRendering);

} // namespace
