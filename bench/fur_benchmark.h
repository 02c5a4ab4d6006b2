#pragma once
#include "records/run_settings.h"
#include "records/system_summary.h"
#include "bench/check_frames.h"
#include "bench/fur_scene_builder.h"
#include "bench/overlay_pass.h"
#include "bench/post_processing_pass.h"
#include "bench/render_loop.h"
#include "records/run_stats.h"
#include "bench/screenshot_taker.h"
#include "bench/shell_pass.h"
#include "thermal/temperature_graph.h"
#include "thermal/temperature_sampler.h"
#include "thermal/temperature_source.h"

#include <chrono>
#include <vector>

// The fur benchmark as the rendering thread sees it: builds the scene, draws
// one frame as a list of passes, releases the scene. Every operation runs on
// the rendering thread except requestScreenshot.
class FurBenchmark final : public RunWorkload {
public:
    FurBenchmark(const RunSettings& settings, const RunStats& stats, SystemSummary& summary)
        : in_{settings, stats, summary}, scene_(settings, summary)
    {
    }

    int buildScene(void* window, int width, int height) override;
    void renderFrame(float stepSeconds) override;
    void releaseScene() override;
    float sampleTemperature() override;
    void resetRunClock() override;
    void releaseRenderContext() override;
    float latestTemperature() const override { return thermal_.state.current; }
    GpuReadings latestGpuReadings() override { return thermal_.source.readings(); }
    void collectGpuFrameTimes(FrameRecorder& recorder) override;
    bool startCheckFrame(double timeS) override;
    size_t takeCheckFrameResults(CheckFrameResult* out, size_t capacity) override;
    void finishCheckFrames() override { checks_.finish(); }
    bool gpuWasReset() override;

    // F9 in a Stability Test (main thread).
    void requestScreenshot() { screenshots_.request(); }
    // Ends the temperature log with its closing line on the way out that runs
    // no destructors (the rendering thread outlived the stop wait); safe from
    // any thread and from a signal handler.
    void closeTemperatureLogNow() noexcept { thermal_.sampler.closeNow(); }

    // What the scene holds, for the program's shutdown and for tests.
    bool sceneBuilt() const { return scene_.built(); }
    const FurSceneObjects& objects() const { return scene_.objects(); }
    const FurConstants& constants() const { return scene_.constants(); }
    bool firstFrame() const { return frame_.first; }
    const PostProcessingPass& postProcessing() const { return postProcessing_; }
    float elapsedSeconds() const { return float(thermal_.state.elapsedSeconds); }
    // The newest and highest reading, safe to read from any thread.
    const PublishedTemperature& publishedTemperature() const { return thermal_.sampler.published(); }
    // The render window for the engine shutdown, once the thread has ended.
    Orvane_nsp::ovRenderWindow* takeRenderWindow() { return scene_.takeRenderWindow(); }

private:
    // Scene update, clear, and the camera (complete on the first frame).
    void beginFrame(float stepSeconds);
    void present();
    void drawTemperatureGraph();
    // The check frame's picture: the scene at its fixed moment, no overlay.
    void drawCheckScene();
    // The card's name for the temperature log.
    const char* graphicsCardName() const;

    struct Inputs {
        const RunSettings& settings;
        const RunStats& stats;
        SystemSummary& summary;
    } in_;

    FurSceneBuilder scene_;

    struct FrameState {
        bool first = true;
        // For the trace log: how long the build took and when the first frame showed.
        std::chrono::steady_clock::time_point buildStart{};
        bool firstPresentLogged = false;
    } frame_;

    struct Thermal {
        TemperatureSource source;
        TemperatureSampler sampler;
        TemperatureGraph graph;
        TemperatureState state;
    } thermal_;

    ShellPass shells_;
    OverlayPass overlay_;
    PostProcessingPass postProcessing_;
    ScreenshotTaker screenshots_;
    CheckFrames checks_;
    unsigned checksTraced_ = 0;
};
