/*
 * Draws the fur mesh as a stack of shells in a single engine call: draw sets the material state,
 * the model transform, the arrays and the shader, hands drawMeshDataSteps one step per shell, and
 * then unbinds. Two caches keep per-frame work down. handlesFor looks the three uniforms up again
 * only when the shader object or its link generation changes. stepsFor rebuilds the step list only
 * when the shell count, the texture count, the maximum fur length or the texture list differ from
 * what it was built for. An attached probe is called after each shell's draw.
 */
#include "bench/shell_pass.h"

#include "bench/fur_scene_builder.h"
#include "bench/fur_shells.h"
#include "engine/orvane.h"

using namespace Orvane_nsp;

void ShellPass::draw(const FurSceneObjects& objects, const FurConstants& constants, float elapsedMs)
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    ovMaterial* material = objects.furMaterial;
    ovGpuShader* shader = objects.furShader;
    ovMeshData* mesh = objects.furMesh->getMeshData();

    // Set: material state (binds the colour texture on unit 0), transform, arrays, shader.
    material->applyRasterizerStateToRenderer(OV_RENDER_PASS_TYPE::Main);
    material->applyMaterialColorsToRenderer(OV_RENDER_PASS_TYPE::Main);
    material->applyTexturesToRenderer(OV_RENDER_PASS_TYPE::Main);
    material->applyBlendingStateToRenderer(OV_RENDER_PASS_TYPE::Main);
    objects.furMesh->applyModelTransform(OV_RENDER_PASS_TYPE::Main);
    renderer->bindVertexData(mesh);
    renderer->bindIndexData(mesh);
    shader->bind();
    const UniformHandles& uniforms = handlesFor(*shader);
    shader->setUniform1f(uniforms.elapsedTime, elapsedMs);

    // The steps' layer textures are bound on this unit, so the colour texture stays on unit 0.
    renderer->setActiveTextureUnit(1);
    const std::vector<ovRenderer::ovDrawStep>& steps = stepsFor(objects, constants);
    // The lambda captures nothing, so the unary plus turns it into a plain function pointer. The
    // probe travels as the void* argument, and without a probe no callback is passed.
    auto shellDrawn = [](void* probe, int shell) { static_cast<ShellPassProbe*>(probe)->shellDrawn(shell); };
    renderer->drawMeshDataSteps(mesh, uniforms.furLength.location, uniforms.layer.location, steps.data(),
                                int(steps.size()), probe_ ? +shellDrawn : nullptr, probe_);

    // Restore: no shader, no buffers, unit 0 active for the passes after.
    shader->unbind();
    renderer->unbindIndexData(mesh);
    renderer->unbindVertexData(mesh);
    renderer->setActiveTextureUnit(0);
}

const ShellPass::UniformHandles& ShellPass::handlesFor(const ovGpuShader& shader)
{
    if (handles_.shader != &shader || handles_.linkGeneration != shader.linkGeneration()) {
        handles_.shader = &shader;
        handles_.linkGeneration = shader.linkGeneration();
        handles_.elapsedTime = shader.uniformHandle("elapsedTime");
        handles_.furLength = shader.uniformHandle("FurLength");
        handles_.layer = shader.uniformHandle("Layer");
    }
    return handles_;
}

const std::vector<ovRenderer::ovDrawStep>& ShellPass::stepsFor(const FurSceneObjects& objects,
                                                            const FurConstants& constants)
{
    // The counts start at -1, so the first call always builds the list.
    if (stepsShellCount_ == constants.shellCount && stepsTextureCount_ == constants.furTextureCount &&
        stepsMaxFurLength_ == constants.maxFurLength && stepsTextures_ == objects.furTextures)
        return steps_;
    stepsShellCount_ = constants.shellCount;
    stepsTextureCount_ = constants.furTextureCount;
    stepsMaxFurLength_ = constants.maxFurLength;
    stepsTextures_ = objects.furTextures;
    steps_.clear();
    for (int32_t i = 0; i < constants.shellCount; ++i) {
        const float layer = furShellLayer(i, constants.shellCount);
        const int32_t k = furShellTexture(i, constants.shellCount, constants.furTextureCount);
        // A layer the engine could not make has nothing to show: its shells are skipped.
        ovTexture* texture =
            k >= 0 && size_t(k) < objects.furTextures.size() ? objects.furTextures[size_t(k)] : nullptr;
        // For example, layer 0.5 with a maximum fur length of 2.0 gives "FurLength" 1.0. A shell
        // whose texture is null is skipped by the draw.
        steps_.push_back({layer * constants.maxFurLength, layer, texture}); // "FurLength", "Layer"
    }
    return steps_;
}
