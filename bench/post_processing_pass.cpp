/*
 * Sets up an off-screen colour target and a shader, then each frame sends the scene into that
 * target and draws the target's picture into the window through the shader. Call setUp once the
 * scene exists, then begin before drawing and render after it on every frame, and release at the
 * end. The shader texts come from the effect file, or from the built-in pass-through when the file
 * gives no usable pair. The effect's own textures sit on units 1 and up, and unit 0 holds the
 * scene picture.
 */
#include "bench/post_processing_pass.h"

#include "bench/post_fx_builtin_shaders.h"
#include "engine/ov_enums.h"
#include "engine/ov_gpu_shader.h"
#include "engine/ov_render_target.h"
#include "engine/ov_renderer.h"
#include "engine/ov_texture.h"
#include "engine/ov_trace_mgr.h"

using namespace Orvane_nsp;

PostProcessingPass::PostProcessingPass() = default;
PostProcessingPass::~PostProcessingPass() = default;

void PostProcessingPass::setUp(int width, int height, const std::string& effectFile)
{
    dropPass();
    width_ = width;
    height_ = height;
    // The depth buffer keeps the scene depth tested inside the target;
    // samples 0 follows the window's multisampling.
    target_ = std::make_unique<ovRenderTarget>();
    if (target_->createColorTarget("PostProcessingEffect", width, height, OV_PIXEL_FORMAT::RGBA,
                                   OV_INTERNAL_PIXEL_FORMAT::RGBA8, 1, 0) != OV_SUCCESS) {
        target_.reset();
        return;
    }
    // The short-circuit means the file is read only on the first setUp that gets this far. A
    // target failure returns before this line, so in that case the file is not read.
    const bool fromFile = !read_ && readPostFxDesc(effectFile.c_str(), desc_);
    read_ = true;

    shader_ = ovGPUShaderMgr::getInstance()->createGPUShader("PostProcessingShader");
    if (!shader_) {
        dropPass();
        return;
    }
    // Binding the const reference to the temporary string keeps that string alive until setUp
    // returns.
    const std::string& vertexText = fromFile ? desc_.vertexShaderText : std::string(postFxBuiltinVertexShader);
    const std::string& pixelText = fromFile ? desc_.pixelShaderText : std::string(postFxBuiltinPixelShader);
    bool failed = false;
    // The length given is one more than the size, so the terminating null is passed as well.
    if (shader_->loadVertexShaderFromMemory(vertexText.c_str(), int(vertexText.size()) + 1) != OV_SUCCESS) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "Vertex Shader Error: %s",
                                            shader_->getVertexShaderLog());
        failed = true;
    }
    if (shader_->loadPixelShaderFromMemory(pixelText.c_str(), int(pixelText.size()) + 1) != OV_SUCCESS) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "Pixel Shader Error: %s",
                                            shader_->getPixelShaderLog());
        failed = true;
    }
    if (failed) {
        dropPass();
        return;
    }
    shader_->bind();
    shader_->setUniform1i("sceneBuffer", 0);
    if (fromFile) {
        // Loading stops at the first entry with an empty file name, and entries after it stay
        // unloaded. Entry i gets unit i + 1 because unit 0 is sceneBuffer, so the third texture (i
        // = 2) is read from unit 3.
        for (int i = 0; i < desc_.textureCount && !desc_.textures[size_t(i)].fileName.empty(); ++i) {
            PostFxTexture& entry = desc_.textures[size_t(i)];
            entry.texture = ovTextureMgr::getInstance()->createTexture2D(entry.fileName.c_str());
            if (!entry.texture)
                continue;
            shader_->setUniform1i(entry.samplerName.c_str(), i + 1);
            entry.texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::S);
            entry.texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::T);
            entry.texture->setFilteringMode(OV_TFM::Bilinear);
        }
        // These are set only for the file's effect, since the built-in shader never reads them.
        shader_->setUniform1i("sceneWidth", width);
        shader_->setUniform1i("sceneHeight", height);
    }
    shader_->unbind();
}

void PostProcessingPass::begin()
{
    if (!target_)
        return;
    target_->activate();
    ovRenderer::m_pInstance->clearBuffers();
}

void PostProcessingPass::render(float elapsedSeconds)
{
    if (!target_ || !shader_)
        return;
    ovRenderer* renderer = ovRenderer::m_pInstance;
    // The target is switched off first so that the quad goes to the window and not into the
    // texture being sampled.
    target_->deactivate();
    renderer->setActiveTextureUnit(0);
    target_->getTarget(0)->bind(OV_RENDER_PASS_TYPE::Main);
    // Each picture on the unit its sampler was given (its place in the file
    // plus one), also when a picture before it could not be made.
    for (int i = 0; i < desc_.textureCount; ++i) {
        if (!desc_.textures[size_t(i)].texture)
            continue;
        renderer->setActiveTextureUnit(i + 1);
        desc_.textures[size_t(i)].texture->bind(OV_RENDER_PASS_TYPE::Main);
    }
    shader_->bind();
    shader_->setUniform1f("elapsedTime", elapsedSeconds);
    renderer->drawScreenQuad(width_, height_, 2, 2, 0.0f);
    shader_->unbind();
    // The overlay's textures go to unit 0; the effect's stay bound on theirs.
    renderer->setActiveTextureUnit(0);
}

void PostProcessingPass::release() { dropPass(); }

void PostProcessingPass::dropPass()
{
    // The manager is only looked up when there is a shader to destroy, so dropping an empty pass
    // does nothing to the engine.
    if (ovGPUShaderMgr* shaders = shader_ ? ovGPUShaderMgr::getInstance() : nullptr)
        shaders->destroyGPUShader(shader_);
    shader_ = nullptr;
    target_.reset();
}
