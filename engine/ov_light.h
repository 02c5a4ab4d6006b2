#pragma once
#include "engine/ov_object.h"

namespace Orvane_nsp {

// A point light: its tripod position, ambient and diffuse colours (the
// specular colour follows the diffuse one), and distance attenuation.
class ovLight : public ovNode {
public:
    // OpenGL's constant, linear and quadratic attenuation.
    ovLight(std::string name, float constantAttenuation, float linearAttenuation, float quadraticAttenuation);

    void setAmbientColor(const ovVector4* color);
    void setDiffuseColor(const ovVector4* color);

    // Sets OpenGL light `index` from this light; the view matrix must be the
    // current model-view matrix (positions are given in world space).
    void applyAsLight(int index) const;

private:
    ovVector4 ambient_{0.0f, 0.0f, 0.0f, 1.0f};
    ovVector4 diffuse_{1.0f, 1.0f, 1.0f, 1.0f};
    float attenuation_[3];
};

class ovLightMgr {
public:
    static ovLightMgr* getInstance();
    ovLight* createLightPoint(const char* name, float constantAttenuation, float linearAttenuation,
                              float quadraticAttenuation);

private:
    friend class ovEngineContext; // the one instance lives there
    ovLightMgr() = default;
};

} // namespace Orvane_nsp
