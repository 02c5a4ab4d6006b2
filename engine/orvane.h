#pragma once
#include "engine/ov_camera.h"
#include "engine/ov_curve.h"
#include "engine/ov_engine_context.h"
#include "engine/ov_enums.h"
#include "engine/ov_font.h"
#include "engine/ov_gpu_shader.h"
#include "engine/ov_hardware_caps.h"
#include "engine/ov_light.h"
#include "engine/ov_material.h"
#include "engine/ov_math.h"
#include "engine/ov_mesh.h"
#include "engine/ov_quad.h"
#include "engine/ov_render_window.h"
#include "engine/ov_renderer.h"
#include "engine/ov_scene.h"
#include "engine/ov_screen_capture.h"
#include "engine/ov_texture.h"
#include "engine/ov_trace_mgr.h"
#include "engine/ov_types.h"
#include "engine/ov_window_surface.h"

#include <cstddef>
#include <cstdint>
#include <string>

class QObject;

namespace Orvane_nsp {

// The engine root: start-up and shutdown, render windows and presentation.
// It owns the engine context, so the process has one engine whose parts are
// made and destroyed in one declared order.
class Orvane {
public:
    static Orvane* getInstance();

    // Creates the renderer and a hidden dummy context on the calling (GUI)
    // thread, so that hardware questions are answered before any window
    // exists. The argument is unused (none). Returns OV_SUCCESS, or OV_FAILURE
    // when no OpenGL context could be made; the renderer then has no caps.
    OV_RETURN_CODE startup(void* options);
    // The same for a run without any display server: every context is made
    // through EGL with no surface (see ovEglContext), and render windows are
    // off-screen targets. The toolkit must run on ovUseOffscreenPlatform().
    OV_RETURN_CODE startupOffscreen();
    bool isOffscreen() const { return offscreen_; }
    // Destroys the given render window (if any), every scene object,
    // material, texture and shader, the renderer, the other render windows and
    // the dummy context. Call it on the GUI thread once no thread renders any
    // more. A process that ends without it still ends cleanly.
    void shutdown(ovRenderWindow* renderWindow);

    // A context of the requested format on `window`, an ovWindowSurface the
    // caller created with ovSurfaceFormat(...) of the same values (after
    // startupOffscreen: a created QOffscreenSurface, and the window is a
    // framebuffer object of width x height). Runs on the
    // thread that will render; none when the context cannot be made.
    ovRenderWindow* createRenderWindow(void* window, int width, int height, int colorBits, int depthBits,
                                       int stencilBits, int msaaSamples, bool gl3Context,
                                       OV_RENDERER_TYPE rendererType);
    OV_RETURN_CODE setCurrentRenderWindow(ovRenderWindow* renderWindow);
    ovRenderWindow* getCurrentRenderWindow() const;
    void destroyRenderWindow(ovRenderWindow* renderWindow);
    // Presents the current render window's frame.
    void displayCurrentRenderWindow();
    // The rendering thread's last call: the current context is released and
    // handed to the GUI thread for shutdown.
    void releaseCurrentRenderWindow();
    void killDummyRenderWindow();

    // Scene objects; the engine keeps them until their scene is destroyed.
    ovMesh* createMesh(const char* name);
    ovBkgImage* createBkgImage(const char* name);
    ovQuad* createHud(const char* name);
    // Frames presented since start-up.
    unsigned getPresentedFrameCount() const;
    // The current render window's GPU frame times (nanoseconds) that have
    // come back since the last call, at most `capacity`; 0 where the driver
    // cannot measure them.
    size_t takeGpuFrameTimes(uint64_t* out, size_t capacity);
    // Around rendering that is no frame (a check frame): the GPU frame times
    // leave it out.
    void suspendFrameTiming();
    void resumeFrameTiming();
    // Asked once a frame: whether the driver reset the GPU under the current
    // render window's context. Never waits; a lost context answers it too.
    bool currentContextWasReset();
    // Render windows alive (made and not yet destroyed).
    int getRenderWindowCount() const;

    // For the engine's own classes.
    ovEngineContext& context() { return context_; }
    // Screenshots: armed by the camera, read by the next presentation.
    ovFrameCapture& frameCapture() { return frameCapture_; }

    Orvane(const Orvane&) = delete;
    Orvane& operator=(const Orvane&) = delete;

private:
    Orvane();
    ~Orvane();
    // Frees every OpenGL object of the managers while the context that made
    // them is still current on the calling thread.
    void releaseGpuObjects();
    void grabFrame(const std::string& path);
    ovRenderWindow* createOffscreenRenderWindow(QObject* drawable, int width, int height, int msaaSamples);

    // Before the context: cameras let go of it when the context destroys them.
    ovFrameCapture frameCapture_;
    ovEngineContext context_;
    // Written and read by the thread that renders.
    ovRenderWindow* current_ = nullptr;
    bool offscreen_ = false;
    unsigned presentedFrames_ = 0;
};

} // namespace Orvane_nsp
