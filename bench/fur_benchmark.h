#pragma once
#include "bench/render_loop.h"
#include "engine/ov_font.h"
#include "records/system_summary.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace Orvane_nsp {
class ovRenderWindow;
class ovScene;
class ovBkgImage;
class ovCamera;
class ovQuad;
class ovGpuShader;
class ovMesh;
class ovMaterial;
class ovTexture;
} // namespace Orvane_nsp

// The one object that owns the scene's engine handles. Its operations run on
// the rendering thread; the main thread only requests screenshots.
class FurBenchmark final : public RunScene {
public:
    // The run's records: read (settings), written by the run (stats, and the
    // sample count in effect into the summary).
    FurBenchmark(const RunSettings& settings, const RunStats& stats, SystemSummary& summary)
        : settings_(settings), stats_(stats), summary_(summary)
    {
    }

    int buildScene(void* window, int width, int height) override;
    void renderFrame(float stepSeconds) override;
    void releaseScene() override;
    float sampleTemperature() override;
    void resetRunClock() override;
    void releaseRenderContext() override;

    // F9 in a Stability Test run (main thread).
    void requestScreenshot() { screenshotRequested.store(true); }

    // Fills furTextures: one texture of strand dots per layer, straight into
    // the engine's pixel buffers. A layer the engine cannot make stays none.
    void createFurTextures();
    // The fur colour picture as a texture, or none.
    Orvane_nsp::ovTexture* loadFurColorTexture();

    float lastSampleSeconds = 0.0f;
    float elapsedSeconds = 0.0f;
    // The render window outlives the scene: the engine shutdown takes it. The
    // main thread reads it only after the rendering thread has ended.
    Orvane_nsp::ovRenderWindow* renderWindow = nullptr;
    int sceneBuilt = 0;
    std::atomic<bool> screenshotRequested{false};
    int32_t width = 0;
    int32_t height = 0;
    Orvane_nsp::ovScene* scene = nullptr;
    Orvane_nsp::ovFont font;
    Orvane_nsp::ovBkgImage* background = nullptr;
    Orvane_nsp::ovCamera* camera = nullptr;
    uint32_t screenshotCounter = 0;
    Orvane_nsp::ovQuad* progressBar = nullptr;
    Orvane_nsp::ovQuad* progressBarBackground = nullptr;
    Orvane_nsp::ovQuad* logoHud = nullptr;
    Orvane_nsp::ovGpuShader* furShader = nullptr;
    float maxFurLength = 15.0f;
    int32_t shellCount = 100;
    int32_t furTextureCount = 10;
    int32_t furTextureSize = 512;
    int32_t furStrandCount = 350000;
    Orvane_nsp::ovMesh* furMesh = nullptr;
    Orvane_nsp::ovMaterial* furMaterial = nullptr;
    Orvane_nsp::ovMesh* innerMesh = nullptr;
    Orvane_nsp::ovMaterial* innerMaterial = nullptr;
    // Ours; the textures in it are the engine's.
    std::vector<Orvane_nsp::ovTexture*> furTextures;
    int firstFrame = 1;
    float currentTemperature = 0.0f;

    // The run constants: normal or Xtreme Burning.
    void chooseRunConstants(bool xtremeBurning);

private:
    const RunSettings& settings_;
    const RunStats& stats_;
    SystemSummary& summary_;

    // For the trace log: how long the build took and when the first frame showed.
    std::chrono::steady_clock::time_point buildStart_{};
    bool firstFrameLogged_ = false;

    void failBuild();
    void buildFurMaterial(Orvane_nsp::ovTexture* furColor);
    void buildInnerMaterial(Orvane_nsp::ovTexture* furColor);
    void buildMeshes(float aspect);
    void buildBackground();
    void buildLogo();
    void buildProgressBar();
    void drawShells();
    void growProgressBar(float stepSeconds);
    void drawOverlay(float stepSeconds);

    // Filled by later work (post-processing, temperatures, screenshots); the
    // calls stand where the frame needs them. See fur_benchmark_pending.cpp.
    int32_t meshShape() const;
    void setUpPostProcessing();
    bool postProcessingActive() const;
    void beginPostProcessingPass();
    void renderPostProcessing();
    void loadTemperatureSources();
    float readTemperature();
    void trackTemperature();
    void drawTemperatureGraph();
    void takeScreenshot();
};
