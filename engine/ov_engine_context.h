#pragma once
#include "engine/ov_camera.h"
#include "engine/ov_gl_contexts.h"
#include "engine/ov_gpu_shader.h"
#include "engine/ov_light.h"
#include "engine/ov_material.h"
#include "engine/ov_object.h"
#include "engine/ov_renderer.h"
#include "engine/ov_scene.h"
#include "engine/ov_test_hooks.h"
#include "engine/ov_texture.h"
#include "engine/ov_trace_mgr.h"

#include <memory>

namespace Orvane_nsp {

// Everything the engine keeps, owned by the engine root (Orvane) in one
// place. Members are made in the order declared and go in the reverse order,
// so each one is destroyed while everything it points into still exists:
// scenes before the nodes they list, nodes before the materials they are
// drawn with, materials before their textures and shaders, all of these
// before the renderer whose OpenGL functions free their names, the renderer
// before the contexts those functions belong to, and the trace log last, so
// that anything may log until the end.
class ovEngineContext {
public:
    // The context of the engine root; the managers' getInstance() answer
    // with its members.
    static ovEngineContext& instance();

    ovEngineContext();
    ~ovEngineContext();
    ovEngineContext(const ovEngineContext&) = delete;
    ovEngineContext& operator=(const ovEngineContext&) = delete;

    // Start-up: a renderer, which becomes ovRenderer::m_pInstance.
    ovRenderer& makeRenderer();
    // Shutdown: everything after the trace log and the test hooks, in the
    // reverse order of the members. The engine may start again afterwards.
    void release();

    ovTraceMgr trace;
    ovTestHookLists testHooks; // empty in builds without the hooks
    ovGlContexts glContexts;
    std::unique_ptr<ovRenderer> renderer; // from start-up to shutdown
    ovTextureMgr textures;
    ovGPUShaderMgr shaders;
    ovMaterialMgr materials;
    ovNodePool nodes;
    ovSceneMgr scenes;
    ovCameraMgr cameras;
    ovLightMgr lights;
};

} // namespace Orvane_nsp
