#pragma once
#include "engine/ov_object.h"

namespace Orvane_nsp {

// A point light: its tripod position, ambient and diffuse colours (the
// specular colour follows the diffuse one), and distance attenuation.
class ovLight : public ovNode {
public:
    // The first three (range start and end in scene units, the size of the
    // source) describe the light and are kept with it; the last three are
    // OpenGL's constant, linear and quadratic attenuation.
    ovLight(std::string name, float rangeStart, float rangeEnd, float radius, float constantAttenuation,
            float linearAttenuation, float quadraticAttenuation);

    void setAmbientColor(const ovVector4* color);
    void setDiffuseColor(const ovVector4* color);
    const ovVector4& getAmbientColor() const { return ambient_; }
    const ovVector4& getDiffuseColor() const { return diffuse_; }
    float getRangeStart() const { return rangeStart_; }
    float getRangeEnd() const { return rangeEnd_; }
    float getRadius() const { return radius_; }

    // Sets OpenGL light `index` from this light; the view matrix must be the
    // current model-view matrix (positions are given in world space).
    void applyAsLight(int index) const;

private:
    ovVector4 ambient_{0.0f, 0.0f, 0.0f, 1.0f};
    ovVector4 diffuse_{1.0f, 1.0f, 1.0f, 1.0f};
    float rangeStart_, rangeEnd_, radius_;
    float attenuation_[3];
};

class ovLightMgr {
public:
    static ovLightMgr* getInstance();
    ovLight* createLightPoint(const char* name, float rangeStart, float rangeEnd, float radius,
                              float constantAttenuation, float linearAttenuation, float quadraticAttenuation);

private:
    friend class ovEngineContext; // the one instance lives there
    ovLightMgr() = default;
};

} // namespace Orvane_nsp
