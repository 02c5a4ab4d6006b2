/*
 * Reaches the single context through the engine root, creates the renderer and tears the members
 * down in shutdown order; every manager's getInstance resolves to one of its members.
 */
#include "engine/ov_engine_context.h"

#include "engine/orvane.h"

namespace Orvane_nsp {

ovEngineContext& ovEngineContext::instance() { return Orvane::getInstance()->context(); }

ovEngineContext::ovEngineContext()
#if TUFTRUN_TEST_HOOKS
    : testHooks(ovTestHookLists::fromEnvironment())
#endif
{
}

ovEngineContext::~ovEngineContext() { release(); }

ovRenderer& ovEngineContext::makeRenderer()
{
    // A second call keeps the existing renderer but points the global at it again.
    if (!renderer)
        renderer = std::make_unique<ovRenderer>();
    ovRenderer::m_pInstance = renderer.get();
    return *renderer;
}

void ovEngineContext::release()
{
    scenes.clear();
    nodes.clear();
    materials.clear();
    shaders.clear();
    textures.clear();
    // The global is cleared only while it still points at this renderer.
    if (ovRenderer::m_pInstance == renderer.get())
        ovRenderer::m_pInstance = nullptr;
    renderer.reset();
    // The contexts go last, after the renderer reset above has freed the OpenGL objects that
    // belong to them.
    glContexts.releaseAll();
}

// The names every caller uses: a facade over the engine root's context.
ovTraceMgr* ovTraceMgr::getInstance() { return &ovEngineContext::instance().trace; }
ovTextureMgr* ovTextureMgr::getInstance() { return &ovEngineContext::instance().textures; }
ovGPUShaderMgr* ovGPUShaderMgr::getInstance() { return &ovEngineContext::instance().shaders; }
ovMaterialMgr* ovMaterialMgr::getInstance() { return &ovEngineContext::instance().materials; }
ovNodePool* ovNodePool::getInstance() { return &ovEngineContext::instance().nodes; }
ovSceneMgr* ovSceneMgr::getInstance() { return &ovEngineContext::instance().scenes; }
ovCameraMgr* ovCameraMgr::getInstance() { return &ovEngineContext::instance().cameras; }
ovLightMgr* ovLightMgr::getInstance() { return &ovEngineContext::instance().lights; }

} // namespace Orvane_nsp
