#pragma once
#include "engine/ov_enums.h"
#include "engine/ov_math.h"
#include "engine/ov_types.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvane_nsp {

class ovGpuShader;
class ovTexture;

// The renderer states one material draws with. Every state has a defined
// value (the defaults below), so applying a material never depends on what
// was drawn before it.
class ovRendererCtx {
public:
    void setRenderingState(OV_RENDERER_STATE state, OV_BOOLEAN on);
    // Inline: asked several times a frame for each material drawn.
    bool getRenderingState(OV_RENDERER_STATE state) const
    {
        switch (state) {
        case OV_RENDERER_STATE::DepthTest: return depthTest_;
        case OV_RENDERER_STATE::DepthWrite: return depthWrite_;
        case OV_RENDERER_STATE::AlphaTest: return alphaTest_;
        case OV_RENDERER_STATE::Blending: return blending_;
        case OV_RENDERER_STATE::Lighting: return lighting_;
        case OV_RENDERER_STATE::Texture2D: return texturing_;
        default: return false;
        }
    }
    void setPolygonMode(OV_FACE_TYPE face, OV_POLYGON_MODE mode);
    void setBlendingFactors(OV_BLENDING_FACTOR source, OV_BLENDING_FACTOR destination);

    unsigned frontPolygonMode() const { return frontMode_; }
    unsigned backPolygonMode() const { return backMode_; }
    unsigned blendSource() const { return blendSource_; }
    unsigned blendDestination() const { return blendDestination_; }

private:
    // Defaults: depth test and depth writes on; alpha test, blending, lighting
    // and texturing off; both faces filled; blending one / zero.
    bool depthTest_ = true;
    bool depthWrite_ = true;
    bool alphaTest_ = false;
    bool blending_ = false;
    bool lighting_ = false;
    bool texturing_ = false;
    unsigned frontMode_;
    unsigned backMode_;
    unsigned blendSource_;
    unsigned blendDestination_;

public:
    ovRendererCtx();
};

class ovMaterial {
public:
    explicit ovMaterial(std::string name);

    const std::string& getName() const { return name_; }
    void setAmbientColor(const ovVector4* color);
    void setDiffuseColor(const ovVector4* color);
    void setSpecularColor(const ovVector4* color);
    void setShininess(float shininess);

    ovRendererCtx* getRendererCtx() { return &ctx_; }
    // The texture on unit `unit`, or with nextFreeUnit on the next free unit.
    static constexpr int nextFreeUnit = -1;
    void addTexture(ovTexture* texture, int unit);
    ovTexture* getTexture(int unit) const;
    void setGpuShader(ovGpuShader* shader, OV_GPU_SHADER_TYPE type);
    ovGpuShader* getGpuShader() const { return shader_; }

    // The four parts of drawing with this material (pass 0 is the only pass).
    void applyRasterizerStateToRenderer(OV_RENDER_PASS_TYPE pass);
    void applyMaterialColorsToRenderer(OV_RENDER_PASS_TYPE pass);
    void applyTexturesToRenderer(OV_RENDER_PASS_TYPE pass);
    void applyBlendingStateToRenderer(OV_RENDER_PASS_TYPE pass);
    void applyAll(OV_RENDER_PASS_TYPE pass);

    // Set by ovMaterialMgr::classifyMaterials: blended materials.
    bool isTransparent() const { return transparent_; }
    void setTransparent(bool transparent) { transparent_ = transparent; }

    static constexpr int maxTextureUnits = 4;

private:
    std::string name_;
    ovVector4 ambient_{0.2f, 0.2f, 0.2f, 1.0f};
    ovVector4 diffuse_{0.8f, 0.8f, 0.8f, 1.0f};
    ovVector4 specular_{0.0f, 0.0f, 0.0f, 1.0f};
    ovVector4 emissive_{0.0f, 0.0f, 0.0f, 1.0f};
    float shininess_ = 0.0f;
    ovRendererCtx ctx_;
    ovTexture* textures_[maxTextureUnits] = {};
    int textureCount_ = 0;
    ovGpuShader* shader_ = nullptr;
    bool transparent_ = false;
};

class ovMaterialMgr {
public:
    static ovMaterialMgr* getInstance();
    // A material by name (none: anonymous); never none.
    ovMaterial* createMaterial(const char* name);
    ovMaterial* getMaterial(const char* name) const;
    int getMaterialCount() const { return int(materials_.size()); }
    // Sorts every material into opaque or transparent (blending on).
    void classifyMaterials();
    void clear();

private:
    friend class ovEngineContext; // the one instance lives there
    ovMaterialMgr() = default;
    std::vector<std::unique_ptr<ovMaterial>> materials_;
};

} // namespace Orvane_nsp
