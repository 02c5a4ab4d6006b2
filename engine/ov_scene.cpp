/*
 * Implements ovScene, which keeps a list of node pointers it does not own and walks it for update,
 * background drawing and lights, and ovSceneMgr, which owns the scenes. The background and light
 * passes pick their objects out of that one list by dynamic_cast. applyLights and endFrame change
 * OpenGL state only through the renderer's ovGlState, and do nothing when there is no renderer or
 * its entry points are not resolved.
 */
#include "engine/ov_scene.h"

#include "engine/ov_camera.h"
#include "engine/ov_gl_check.h"
#include "engine/ov_light.h"
#include "engine/ov_material.h"
#include "engine/ov_quad.h"
#include "engine/ov_renderer.h"

#include <QOpenGLFunctions_2_0>

#include <algorithm>

namespace Orvane_nsp {

ovScene::ovScene(std::string name) : name_(std::move(name)) {}

void ovScene::setBkgColor(float red, float green, float blue, float alpha)
{
    if (ovRenderer* renderer = ovRenderer::m_pInstance)
        renderer->setClearColor(red, green, blue, alpha);
}

void ovScene::addObject(ovNode* object)
{
    // Null and duplicate pointers are ignored, so each object is updated and drawn once per pass
    // even if it is added twice.
    if (object && std::find(objects_.begin(), objects_.end(), object) == objects_.end())
        objects_.push_back(object);
}

ovNode* ovScene::getObject(int index) const
{
    // A negative or too large index returns null instead of reading past the list.
    return index >= 0 && index < int(objects_.size()) ? objects_[size_t(index)] : nullptr;
}

void ovScene::update(float step)
{
    for (ovNode* object : objects_)
        object->update(step);
}

void ovScene::renderBackground(float step)
{
    for (ovNode* object : objects_)
        if (auto* background = dynamic_cast<ovBkgImage*>(object))
            background->render(step);
}

void ovScene::applyLights(float)
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    QOpenGLFunctions_2_0* gl = renderer ? renderer->gl() : nullptr;
    if (!gl)
        return;
    // Light positions are given in world space: the model-view is the view.
    ovGlState& state = renderer->glState();
    state.loadMatrix(GL_MODELVIEW, renderer->getViewMatrix());
    int index = 0;
    // Only ovLight objects advance index, so the first light in the list takes light 0 wherever it
    // stands among the other nodes; lights after the eighth are skipped.
    for (ovNode* object : objects_)
        if (auto* light = dynamic_cast<ovLight*>(object); light && index < 8)
            light->applyAsLight(index++);
    // With three lights, lights 3 to 7 are switched off, so lights left on by an earlier scene or
    // frame do not stay lit.
    for (; index < 8; ++index)
        state.setEnabled(ovGlState::Cap(int(ovGlState::Cap::Light0) + index), false);
    OV_CHECK_GL(gl);
}

void ovScene::endFrame(OV_FRAME_TYPE)
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    if (!renderer || !renderer->gl())
        return;
    using Cap = ovGlState::Cap;
    ovGlState& state = renderer->glState();
    state.useProgram(0);
    state.setEnabled(Cap::Blend, false);
    state.setEnabled(Cap::AlphaTest, false);
    state.setEnabled(Cap::Lighting, false);
    state.setEnabled(Cap::DepthTest, true);
    state.setDepthMask(true);
    state.setPolygonMode(GL_FILL, GL_FILL);
    // Texturing goes off on every unit, and unit 0 is made active again last, so the next frame's
    // texture binds land on unit 0.
    for (int unit = ovMaterial::maxTextureUnits - 1; unit >= 0; --unit)
        state.setTexturing(unit, false);
    state.setActiveTexture(0);
    OV_CHECK_GL(renderer->gl());
}

ovScene* ovSceneMgr::createScene(const char* name)
{
    // A null name becomes an empty one; the returned pointer stays valid until destroyScene or
    // clear.
    scenes_.push_back(std::make_unique<ovScene>(name ? name : ""));
    return scenes_.back().get();
}

void ovSceneMgr::destroyScene(ovScene* scene)
{
    if (!scene)
        return;
    // The scene's objects go through the node pool before the scene itself is erased; the scene's
    // list still holds their pointers until then.
    for (int i = 0; i < scene->getObjectCount(); ++i)
        ovNodePool::getInstance()->destroy(scene->getObject(i));
    std::erase_if(scenes_, [scene](const auto& owned) { return owned.get() == scene; });
}

void ovSceneMgr::clear() { scenes_.clear(); }

} // namespace Orvane_nsp
