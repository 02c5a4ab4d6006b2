#pragma once
#include "engine/ov_gpu_shader.h"
#include "engine/ov_renderer.h"

#include <cstdint>
#include <vector>

struct FurConstants;
namespace Orvane_nsp {
class ovTexture;
}
struct FurSceneObjects;

// Sees each shell right after its draw call, with the GL state of that draw
// still in place. Only tests attach one.
class ShellPassProbe {
public:
    virtual ~ShellPassProbe() = default;
    virtual void shellDrawn(int32_t shell) = 0;
};

// The load of the benchmark: the fur mesh made current once and drawn once per
// shell, pushed further out each time and textured with a sparser layer.
// Between two draws only the "FurLength" and "Layer" uniforms and the layer
// texture on unit 1 change; the layer texture is bound only when it differs
// from the last shell's (several shells in a row share one).
//
// The shader's uniforms are resolved once per link of the fur shader and
// kept: the loop sets them by handle, never by name.
//
// GL state: the fur material's rasterizer, colour, texture (unit 0) and
// blending state, the mesh's model transform and arrays and the fur shader
// are set on entry; on exit the shader and the arrays are unbound and unit 0
// is active again. The material state stays for the passes after it, which
// set their own.
class ShellPass {
public:
    explicit ShellPass(ShellPassProbe* probe = nullptr) : probe_(probe) {}
    // `elapsedMs`: the run time the shader receives, in milliseconds.
    void draw(const FurSceneObjects& objects, const FurConstants& constants, float elapsedMs);

private:
    // What each shell needs ("FurLength", "Layer" and its layer texture;
    // none: the layer could not be made, the shell is skipped), worked out
    // once for a set of constants and layer textures rather than again for
    // every shell of every frame.
    const std::vector<Orvane_nsp::ovRenderer::ovDrawStep>& stepsFor(const FurSceneObjects& objects, const FurConstants& constants);

    struct UniformHandles {
        const Orvane_nsp::ovGpuShader* shader = nullptr;
        unsigned linkGeneration = 0;
        Orvane_nsp::ovGpuShader::Handle elapsedTime, furLength, layer;
    };
    const UniformHandles& handlesFor(const Orvane_nsp::ovGpuShader& shader);

    ShellPassProbe* probe_;
    UniformHandles handles_;
    std::vector<Orvane_nsp::ovRenderer::ovDrawStep> steps_;
    // What steps_ was worked out for.
    int32_t stepsShellCount_ = -1;
    int32_t stepsTextureCount_ = -1;
    float stepsMaxFurLength_ = 0.0f;
    std::vector<Orvane_nsp::ovTexture*> stepsTextures_;
};
