#pragma once
#include "records/run_settings.h"
#include "records/system_summary.h"
#include "bench/fur_textures.h"
#include "engine/ov_font.h"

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

class PostProcessingPass;
class TemperatureSource;

// The engine handles of a built scene. The objects are the engine's and go
// with the scene; only the furTextures array is ours.
struct FurSceneObjects {
    Orvane_nsp::ovScene* scene = nullptr;
    Orvane_nsp::ovBkgImage* background = nullptr;
    Orvane_nsp::ovCamera* camera = nullptr;
    Orvane_nsp::ovQuad* progressBar = nullptr;           // Benchmarking only
    Orvane_nsp::ovQuad* progressBarBackground = nullptr; // Benchmarking only
    Orvane_nsp::ovQuad* logoHud = nullptr;               // none without the logo picture
    Orvane_nsp::ovGpuShader* furShader = nullptr;
    Orvane_nsp::ovMesh* furMesh = nullptr;
    Orvane_nsp::ovMaterial* furMaterial = nullptr;
    Orvane_nsp::ovMesh* innerMesh = nullptr;
    Orvane_nsp::ovMaterial* innerMaterial = nullptr;
    // Densest first; an entry the engine could not make stays none.
    std::vector<Orvane_nsp::ovTexture*> furTextures;
};

// What the build hands to the features that join it at their step.
struct FurSceneServices {
    PostProcessingPass& postProcessing;
    TemperatureSource& temperatures;
    float& currentTemperature; // the reading taken while building
};

// Builds the fur scene's engine objects in the main window, holds them for
// the frames to draw, and releases them. The drawing itself is FurBenchmark's
// passes'. Runs on the rendering thread.
class FurSceneBuilder {
public:
    FurSceneBuilder(const RunSettings& settings, SystemSummary& summary) : settings_(settings), summary_(summary) {}

    // 0 on success; 1 after telling the user why not (the render window is
    // then destroyed again).
    int build(void* window, int width, int height, FurSceneServices services);
    void release();

    bool built() const { return built_; }
    const FurSceneObjects& objects() const { return objects_; }
    const FurConstants& constants() const { return constants_; }
    Orvane_nsp::ovFont& font() { return font_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The render window outlives the scene: the engine shutdown takes it.
    Orvane_nsp::ovRenderWindow* renderWindow() const { return renderWindow_; }
    Orvane_nsp::ovRenderWindow* takeRenderWindow();

private:
    int fail();
    void buildFurMaterial(Orvane_nsp::ovTexture* furColor);
    void buildInnerMaterial(Orvane_nsp::ovTexture* furColor);
    void buildMeshes(float aspect, const PostProcessingPass& postProcessing);
    void buildBackground();
    void buildLogo();
    void buildProgressBar();

    const RunSettings& settings_;
    SystemSummary& summary_;
    Orvane_nsp::ovRenderWindow* renderWindow_ = nullptr;
    bool built_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    FurConstants constants_;
    FurSceneObjects objects_;
    Orvane_nsp::ovFont font_;
};
