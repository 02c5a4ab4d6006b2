#include "engine/orvane.h"

#include "engine/ov_system_sources.h"
#include "engine/ov_test_hooks.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Orvane_nsp {

// Everything the engine root holds, in one place.
struct Orvane::State {
    std::unique_ptr<QOffscreenSurface> dummySurface;
    std::unique_ptr<QOpenGLContext> dummyContext;
    std::unique_ptr<ovRenderer> renderer;
    std::mutex windowsMutex;
    std::vector<std::unique_ptr<ovRenderWindow>> renderWindows;
    // Written and read by the thread that renders.
    ovRenderWindow* current = nullptr;
    unsigned presentedFrames = 0;
};

Orvane* Orvane::getInstance()
{
    static Orvane instance;
    return &instance;
}

Orvane::Orvane() : state_(std::make_unique<State>()) {}
namespace {
// Qt's contexts and surfaces can only be destroyed while the GUI application
// exists. Without it (an early return, static destruction at exit) the process
// is ending anyway: let go of them instead.
template <typename T>
void dispose(std::unique_ptr<T>& object)
{
    if (QGuiApplication::instance())
        object.reset();
    else
        (void)object.release();
}
} // namespace

Orvane::~Orvane()
{
    dispose(state_->dummyContext);
    dispose(state_->dummySurface);
    for (auto& renderWindow : state_->renderWindows)
        dispose(renderWindow);
}

OV_RETURN_CODE Orvane::startup(void*)
{
    if (!state_->renderer) {
        state_->renderer = std::make_unique<ovRenderer>();
        ovRenderer::m_pInstance = state_->renderer.get();
    }
    if (!QGuiApplication::instance())
        return OV_FAILURE;

    // A plain 2.0 request: drivers answer it with the highest compatibility
    // version they have, which is what the hardware answers should describe.
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(ovSurfaceFormat(32, 24, 8, 0, false));
    surface->create();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(surface->format());
    // The machine is described even without OpenGL: processor, memory and
    // system are known all the same, and the driver texts say what is missing.
    auto caps = std::make_unique<ovHardwareCaps>();
    OV_RETURN_CODE result = OV_SUCCESS;
    if (context->create() && context->makeCurrent(surface.get())) {
        caps->readFromCurrentContext();
        context->doneCurrent();
        state_->dummySurface = std::move(surface);
        state_->dummyContext = std::move(context);
    } else {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Error, "startup: no OpenGL context could be created");
        result = OV_FAILURE;
    }
    ovLinuxSystemSources system;
    caps->readSystem(system);
    state_->renderer->setHardwareCaps(std::move(caps));
    return result;
}

void Orvane::killDummyRenderWindow()
{
    dispose(state_->dummyContext);
    dispose(state_->dummySurface);
}

void Orvane::shutdown(ovRenderWindow* renderWindow)
{
    if (renderWindow)
        destroyRenderWindow(renderWindow);
    // What the rendering thread did not free goes with its context; only the
    // objects themselves are left to delete here.
    ovSceneMgr::getInstance()->clear();
    ovNodePool::getInstance()->clear();
    ovMaterialMgr::getInstance()->clear();
    ovTextureMgr::getInstance()->clear();
    ovGPUShaderMgr::getInstance()->clear();
    {
        std::lock_guard lock(state_->windowsMutex);
        for (auto& owned : state_->renderWindows)
            dispose(owned);
        state_->renderWindows.clear();
    }
    state_->current = nullptr;
    killDummyRenderWindow();
    ovRenderer::m_pInstance = nullptr;
    state_->renderer.reset();
}

ovRenderWindow* Orvane::createRenderWindow(void* window, int width, int height, int colorBits, int depthBits,
                                           int stencilBits, int msaaSamples, bool gl3Context,
                                           OV_RENDERER_TYPE rendererType)
{
    auto* surface = qobject_cast<ovWindowSurface*>(static_cast<QObject*>(window));
    if (!surface || rendererType != OV_RENDERER_TYPE::OpenGL || !surface->handle())
        return nullptr;

    // The fixed-function pipeline the scene uses needs a compatibility
    // context; some drivers answer an OpenGL 3 request with a core one, and
    // that answer is refused like a failure.
    auto makeContext = [&](bool gl3) -> std::unique_ptr<QOpenGLContext> {
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(ovSurfaceFormat(colorBits, depthBits, stencilBits, msaaSamples, gl3));
        if (!context->create())
            return nullptr;
        if (gl3 && context->format().profile() == QSurfaceFormat::CoreProfile)
            return nullptr;
        return context;
    };
    auto context = makeContext(gl3Context);
    if (!context && gl3Context)
        context = makeContext(false); // the OpenGL 3 request is a wish, not a condition
    if (!context) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Error, "createRenderWindow: context creation failed");
        return nullptr;
    }
    auto renderWindow = std::make_unique<ovRenderWindow>(surface, std::move(context), width, height, msaaSamples);
    ovRenderWindow* handle = renderWindow.get();
    std::lock_guard lock(state_->windowsMutex);
    state_->renderWindows.push_back(std::move(renderWindow));
    return handle;
}

OV_RETURN_CODE Orvane::setCurrentRenderWindow(ovRenderWindow* renderWindow)
{
    if (!renderWindow || !renderWindow->makeCurrent())
        return OV_FAILURE;
    state_->current = renderWindow;
    if (state_->renderer)
        state_->renderer->setTargetSize(renderWindow->width(), renderWindow->height());
    return OV_SUCCESS;
}

ovRenderWindow* Orvane::getCurrentRenderWindow() const { return state_->current; }

void Orvane::destroyRenderWindow(ovRenderWindow* renderWindow)
{
    if (!renderWindow)
        return;
    if (renderWindow->context() && ovContextIsCurrent(renderWindow->context()))
        releaseGpuObjects();
    if (state_->current == renderWindow)
        state_->current = nullptr;
    std::lock_guard lock(state_->windowsMutex);
    auto& windows = state_->renderWindows;
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [renderWindow](const auto& owned) { return owned.get() == renderWindow; }),
                  windows.end());
}

void Orvane::displayCurrentRenderWindow()
{
    if (!state_->current)
        return;
    ++state_->presentedFrames;
    const std::string grabPath = ovTestHooks::grabPathForFrame(state_->presentedFrames);
    if (!grabPath.empty()) {
        state_->current->resolve();
        grabFrame(grabPath);
    }
    state_->current->present();
}

unsigned Orvane::getPresentedFrameCount() const { return state_->presentedFrames; }

void Orvane::grabFrame(const std::string& path)
{
    ovRenderer* renderer = state_->renderer.get();
    QOpenGLFunctions_2_0* gl = renderer ? renderer->gl() : nullptr;
    const int width = state_->current->width(), height = state_->current->height();
    if (!gl || width <= 0 || height <= 0)
        return;
    QImage image(width, height, QImage::Format_RGBA8888);
    gl->glReadBuffer(GL_BACK);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // OpenGL's rows start at the bottom.
    image.mirrored(false, true).convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(path), "PNG");
}

void Orvane::releaseGpuObjects()
{
    ovNodePool::getInstance()->releaseGpuResources();
    ovTextureMgr::getInstance()->releaseGpuResources();
    ovGPUShaderMgr::getInstance()->releaseGpuResources();
}

void Orvane::releaseCurrentRenderWindow()
{
    if (state_->current) {
        if (ovContextIsCurrent(state_->current->context()))
            releaseGpuObjects();
        state_->current->releaseFromThread();
    }
    state_->current = nullptr;
    if (state_->renderer)
        state_->renderer->detachContext();
}

ovMesh* Orvane::createMesh(const char* name)
{
    return ovNodePool::getInstance()->adopt(std::make_unique<ovMesh>(name ? name : ""));
}

ovBkgImage* Orvane::createBkgImage(const char* name)
{
    return ovNodePool::getInstance()->adopt(std::make_unique<ovBkgImage>(name ? name : ""));
}

ovQuad* Orvane::createHud(const char* name)
{
    return ovNodePool::getInstance()->adopt(std::make_unique<ovQuad>(name ? name : ""));
}

} // namespace Orvane_nsp
