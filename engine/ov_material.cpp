/*
 * Holds a material's colours, textures, shader and renderer states, and pushes them to OpenGL
 * through the renderer's state cache. ovRendererCtx stores the states as plain values.
 * ovMaterial's apply methods read them and issue the calls, and each does nothing when there is no
 * renderer with GL functions. applyAll runs them in order: rasterizer, colours, textures,
 * blending. ovMaterialMgr owns every material, finds materials by name and marks the blended ones
 * transparent.
 */
#include "engine/ov_material.h"

#include "engine/ov_gl_check.h"
#include "engine/ov_renderer.h"
#include "engine/ov_texture.h"
#include "engine/ov_trace_mgr.h"

#include <QOpenGLFunctions_2_0>

#include <algorithm>

namespace Orvane_nsp {

namespace {
ovGlState* currentState()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    // A renderer without GL functions counts as none, so every apply method returns before
    // touching OpenGL.
    return renderer && renderer->gl() ? &renderer->glState() : nullptr;
}
using Cap = ovGlState::Cap;
} // namespace

ovRendererCtx::ovRendererCtx()
    : frontMode_(GL_FILL), backMode_(GL_FILL), blendSource_(GL_ONE), blendDestination_(GL_ZERO)
{
}

void ovRendererCtx::setRenderingState(OV_RENDERER_STATE state, OV_BOOLEAN on)
{
    const bool value = on != 0;
    switch (state) {
    case OV_RENDERER_STATE::DepthTest: depthTest_ = value; break;
    case OV_RENDERER_STATE::DepthWrite: depthWrite_ = value; break;
    case OV_RENDERER_STATE::AlphaTest: alphaTest_ = value; break;
    case OV_RENDERER_STATE::Blending: blending_ = value; break;
    case OV_RENDERER_STATE::Lighting: lighting_ = value; break;
    case OV_RENDERER_STATE::Texture2D: texturing_ = value; break;
    default: break; // renderer-wide states are not a material's
    }
}

void ovRendererCtx::setPolygonMode(OV_FACE_TYPE face, OV_POLYGON_MODE mode)
{
    unsigned glFace = 0, glMode = 0;
    // A face or mode with no GL mapping leaves both modes unchanged.
    if (!ovToGl(face, &glFace) || !ovToGl(mode, &glMode))
        return;
    // FRONT_AND_BACK sets both. So setting both to fill and then BACK to line leaves the front
    // filled and the back drawn as lines.
    if (glFace == GL_FRONT || glFace == GL_FRONT_AND_BACK)
        frontMode_ = glMode;
    if (glFace == GL_BACK || glFace == GL_FRONT_AND_BACK)
        backMode_ = glMode;
}

void ovRendererCtx::setBlendingFactors(OV_BLENDING_FACTOR source, OV_BLENDING_FACTOR destination)
{
    unsigned glSource = 0, glDestination = 0;
    // Both factors are converted before either is stored, so one unmappable factor leaves the pair
    // as it was.
    if (!ovToGl(source, &glSource) ||
        !ovToGl(destination, &glDestination))
        return;
    blendSource_ = glSource;
    blendDestination_ = glDestination;
}

ovMaterial::ovMaterial(std::string name) : name_(std::move(name)) {}

void ovMaterial::setAmbientColor(const ovVector4* color)
{
    if (color)
        ambient_ = *color;
}
void ovMaterial::setDiffuseColor(const ovVector4* color)
{
    if (color)
        diffuse_ = *color;
}
void ovMaterial::setSpecularColor(const ovVector4* color)
{
    if (color)
        specular_ = *color;
}
// Values outside 0 to 128 are clamped: 200 becomes 128, -1 becomes 0.
void ovMaterial::setShininess(float shininess) { shininess_ = std::clamp(shininess, 0.0f, 128.0f); }

void ovMaterial::addTexture(ovTexture* texture, int unit)
{
    if (!texture)
        return;
    // Any negative unit takes the unit after the highest one used, not the first empty one: with
    // units 0 and 2 set, it goes to 3.
    if (unit < 0)
        unit = textureCount_;
    // A unit of 4 or more is ignored, and so is a next-free request once unit 3 has been used.
    if (unit >= maxTextureUnits)
        return;
    // Any texture already on that unit is replaced.
    textures_[unit] = texture;
    textureCount_ = std::max(textureCount_, unit + 1);
}

ovTexture* ovMaterial::getTexture(int unit) const
{
    return unit >= 0 && unit < maxTextureUnits ? textures_[unit] : nullptr;
}

void ovMaterial::setGpuShader(ovGpuShader* shader, OV_GPU_SHADER_TYPE type)
{
    // Only the main shader type is kept; any other type is ignored.
    if (type == OV_GPU_SHADER_TYPE::Main)
        shader_ = shader;
}

void ovMaterial::applyRasterizerStateToRenderer(OV_RENDER_PASS_TYPE)
{
    ovGlState* state = currentState();
    if (!state)
        return;
    state->setPolygonMode(ctx_.frontPolygonMode(), ctx_.backPolygonMode());
    state->setEnabled(Cap::DepthTest, ctx_.getRenderingState(OV_RENDERER_STATE::DepthTest));
    // Depth writes go through the depth mask, not an enable flag.
    state->setDepthMask(ctx_.getRenderingState(OV_RENDERER_STATE::DepthWrite));
    state->setEnabled(Cap::AlphaTest, ctx_.getRenderingState(OV_RENDERER_STATE::AlphaTest));
}

void ovMaterial::applyMaterialColorsToRenderer(OV_RENDER_PASS_TYPE)
{
    ovGlState* state = currentState();
    if (!state)
        return;
    QOpenGLFunctions_2_0* gl = ovRenderer::m_pInstance->gl();
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &ambient_.x);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &diffuse_.x);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &specular_.x);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &emissive_.x);
    gl->glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess_);
    state->setEnabled(Cap::Lighting, ctx_.getRenderingState(OV_RENDERER_STATE::Lighting));
}

void ovMaterial::applyTexturesToRenderer(OV_RENDER_PASS_TYPE)
{
    ovGlState* state = currentState();
    if (!state)
        return;
    const bool texturing = ctx_.getRenderingState(OV_RENDERER_STATE::Texture2D);
    // Every unit's texturing flag is set, so units this material leaves empty are switched off
    // even if an earlier material used them.
    for (int unit = maxTextureUnits - 1; unit >= 0; --unit) {
        if (textures_[unit]) {
            state->setActiveTexture(unit);
            textures_[unit]->bind(OV_RENDER_PASS_TYPE::Main);
        }
        state->setTexturing(unit, texturing && textures_[unit]);
    }
    state->setActiveTexture(0); // ends on unit 0
}

void ovMaterial::applyBlendingStateToRenderer(OV_RENDER_PASS_TYPE)
{
    ovGlState* state = currentState();
    if (!state)
        return;
    const bool blending = ctx_.getRenderingState(OV_RENDERER_STATE::Blending);
    state->setEnabled(Cap::Blend, blending);
    // The blend function is sent only while blending is on; otherwise the cache keeps whatever
    // function was set last.
    if (blending)
        state->setBlendFunc(ctx_.blendSource(), ctx_.blendDestination());
    OV_CHECK_GL(ovRenderer::m_pInstance->gl());
}

void ovMaterial::applyAll(OV_RENDER_PASS_TYPE pass)
{
    applyRasterizerStateToRenderer(pass);
    applyMaterialColorsToRenderer(pass);
    applyTexturesToRenderer(pass);
    applyBlendingStateToRenderer(pass);
}

ovMaterial* ovMaterialMgr::createMaterial(const char* name)
{
    // Duplicate names are allowed; getMaterial then returns the one created first.
    materials_.push_back(std::make_unique<ovMaterial>(name ? name : ""));
    return materials_.back().get();
}

ovMaterial* ovMaterialMgr::getMaterial(const char* name) const
{
    // Null or empty names never match, so anonymous materials cannot be found by name.
    if (!name || !*name)
        return nullptr;
    for (const auto& material : materials_)
        if (material->getName() == name)
            return material.get();
    return nullptr;
}

void ovMaterialMgr::classifyMaterials()
{
    int transparent = 0;
    for (auto& material : materials_) {
        // Transparency is recomputed from the current blending state on every call, so materials
        // changed since the last call are sorted again.
        material->setTransparent(material->getRendererCtx()->getRenderingState(OV_RENDERER_STATE::Blending));
        transparent += material->isTransparent() ? 1 : 0;
    }
    ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "classifyMaterials: %d opaque, %d transparent",
                                        int(materials_.size()) - transparent, transparent);
}

// Destroys every material, so pointers returned by createMaterial no longer point to live
// materials.
void ovMaterialMgr::clear() { materials_.clear(); }

} // namespace Orvane_nsp
