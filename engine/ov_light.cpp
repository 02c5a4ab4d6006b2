/*
 * A point light keeps its colours and attenuation. When asked, it writes them with its tripod
 * position into one of the eight fixed-function OpenGL lights, through the renderer's GL functions
 * and state cache. The manager creates lights and hands each one to the node pool.
 */
#include "engine/ov_light.h"

#include "engine/ov_renderer.h"

#include <QOpenGLFunctions_2_0>

namespace Orvane_nsp {

ovLight::ovLight(std::string name, float constantAttenuation, float linearAttenuation, float quadraticAttenuation)
    : ovNode(std::move(name)), attenuation_{constantAttenuation, linearAttenuation, quadraticAttenuation}
{
}

void ovLight::setAmbientColor(const ovVector4* color)
{
    if (color)
        ambient_ = *color;
}

void ovLight::setDiffuseColor(const ovVector4* color)
{
    if (color)
        diffuse_ = *color;
}

void ovLight::applyAsLight(int index) const
{
    QOpenGLFunctions_2_0* gl = ovRenderer::m_pInstance ? ovRenderer::m_pInstance->gl() : nullptr;
    // Without a renderer or its GL functions nothing is set; only indices 0 to 7 map onto
    // GL_LIGHT0 and the lights after it.
    if (!gl || index < 0 || index > 7)
        return;
    const GLenum light = GLenum(GL_LIGHT0 + index);
    const ovVector4& p = tripod_.getPosition();
    // A w of 1 makes OpenGL treat this as a positional light, not a directional one.
    const float position[4] = {p.x, p.y, p.z, 1.0f};
    // The light is enabled through the state cache, so the cache's record of that light stays in
    // step with OpenGL.
    ovRenderer::m_pInstance->glState().setEnabled(ovGlState::Cap(int(ovGlState::Cap::Light0) + index), true);
    gl->glLightfv(light, GL_AMBIENT, &ambient_.x);
    gl->glLightfv(light, GL_DIFFUSE, &diffuse_.x);
    gl->glLightfv(light, GL_SPECULAR, &diffuse_.x);
    gl->glLightfv(light, GL_POSITION, position);
    // An attenuation of all zeros would divide by zero: treat it as none.
    const bool none = attenuation_[0] <= 0.0f && attenuation_[1] <= 0.0f && attenuation_[2] <= 0.0f;
    gl->glLightf(light, GL_CONSTANT_ATTENUATION, none ? 1.0f : attenuation_[0]);
    gl->glLightf(light, GL_LINEAR_ATTENUATION, none ? 0.0f : attenuation_[1]);
    gl->glLightf(light, GL_QUADRATIC_ATTENUATION, none ? 0.0f : attenuation_[2]);
}

ovLight* ovLightMgr::createLightPoint(const char* name, float constantAttenuation, float linearAttenuation,
                                      float quadraticAttenuation)
{
    return ovNodePool::getInstance()->adopt(
        std::make_unique<ovLight>(name ? name : "", constantAttenuation, linearAttenuation, quadraticAttenuation));
}

} // namespace Orvane_nsp
