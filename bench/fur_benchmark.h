#pragma once
#include "bench/render_loop.h"

#include <atomic>
#include <cstdint>

namespace Orvane_nsp {
class ovRenderWindow;
}

// The one object that owns the scene's engine handles. Its operations run on
// the rendering thread; the main thread only requests screenshots.
class FurBenchmark final : public RunScene {
public:
    int buildScene(void* window, int width, int height) override;
    void renderFrame(float stepSeconds) override;
    void releaseScene() override;
    float sampleTemperature() override;
    void resetRunClock() override;
    void releaseRenderContext() override;

    // F9 in a Stability Test run (main thread).
    void requestScreenshot() { screenshotRequested.store(true); }

    // The render window outlives the scene: the engine shutdown takes it. The
    // main thread reads it only after the rendering thread has ended.
    Orvane_nsp::ovRenderWindow* renderWindow = nullptr;

    float lastSampleSeconds = 0.0f;
    float elapsedSeconds = 0.0f;
    int sceneBuilt = 0;
    std::atomic<bool> screenshotRequested{false};
    int32_t width = 0;
    int32_t height = 0;

private:
    void failBuild();
};

extern FurBenchmark furBenchmark;
