#include "engine/orvane.h"

#include "engine/ov_egl_context.h"
#include "engine/ov_render_window.h"
#include "engine/ov_system_sources.h"
#include "engine/ov_test_hooks.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Orvane_nsp {

Orvane* Orvane::getInstance()
{
    static Orvane instance;
    return &instance;
}

Orvane::Orvane() = default;
Orvane::~Orvane() = default;

OV_RETURN_CODE Orvane::startup(void*)
{
    ovRenderer& renderer = context_.makeRenderer();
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
        context_.glContexts.setDummy(std::move(surface), std::move(context));
    } else {
        context_.trace.logTrace(OV_TRACE_LEVEL::Error, "startup: no OpenGL context could be created");
        result = OV_FAILURE;
    }
    ovLinuxSystemSources system;
    caps->readSystem(system);
    renderer.setHardwareCaps(std::move(caps));
    return result;
}

OV_RETURN_CODE Orvane::startupOffscreen()
{
    offscreen_ = true;
    ovRenderer& renderer = context_.makeRenderer();
    if (!QGuiApplication::instance())
        return OV_FAILURE;
    // The hardware answers come from a context like the run's, made and
    // dropped here: nothing later asks the dummy anything in such a run.
    auto caps = std::make_unique<ovHardwareCaps>();
    OV_RETURN_CODE result = OV_FAILURE;
    std::string error;
    if (auto native = ovEglContext::create(error)) {
        QOffscreenSurface surface;
        surface.setFormat(ovSurfaceFormat(32, 24, 8, 0, false));
        surface.create();
        std::unique_ptr<QOpenGLContext> context = native->adopt();
        if (context && context->makeCurrent(&surface)) {
            caps->readFromCurrentContext();
            context->doneCurrent();
            result = OV_SUCCESS;
        } else {
            error = "the toolkit could not adopt the EGL context";
        }
    }
    if (result != OV_SUCCESS)
        context_.trace.logTrace(OV_TRACE_LEVEL::Error, "startup: no off-screen OpenGL context: %s", error.c_str());
    ovLinuxSystemSources system;
    caps->readSystem(system);
    renderer.setHardwareCaps(std::move(caps));
    return result;
}

ovRenderWindow* Orvane::createOffscreenRenderWindow(QObject* drawable, int width, int height, int msaaSamples)
{
    auto* surface = qobject_cast<QOffscreenSurface*>(drawable);
    if (!surface || !surface->isValid())
        return nullptr;
    std::string error;
    std::unique_ptr<ovEglContext> native = ovEglContext::create(error);
    std::unique_ptr<QOpenGLContext> context = native ? native->adopt() : nullptr;
    if (!context) {
        context_.trace.logTrace(OV_TRACE_LEVEL::Error, "createRenderWindow: no off-screen context: %s",
                                native ? "the toolkit could not adopt the EGL context" : error.c_str());
        return nullptr;
    }
    // As for a window's context: its share group is deleted on the GUI thread.
    if (auto* app = QCoreApplication::instance(); app && context->shareGroup()->thread() != app->thread())
        context->shareGroup()->moveToThread(app->thread());
    return context_.glContexts.adopt(std::make_unique<ovRenderWindow>(surface, std::move(native), std::move(context),
                                                                      width, height, msaaSamples));
}

void Orvane::killDummyRenderWindow() { context_.glContexts.releaseDummy(); }

void Orvane::shutdown(ovRenderWindow* renderWindow)
{
    if (renderWindow)
        destroyRenderWindow(renderWindow);
    current_ = nullptr;
    // What the rendering thread did not free goes with its context; only the
    // objects themselves are left to delete here.
    context_.release();
}

ovRenderWindow* Orvane::createRenderWindow(void* window, int width, int height, int colorBits, int depthBits,
                                           int stencilBits, int msaaSamples, bool gl3Context,
                                           OV_RENDERER_TYPE rendererType)
{
    if (offscreen_)
        return rendererType == OV_RENDERER_TYPE::OpenGL
                   ? createOffscreenRenderWindow(static_cast<QObject*>(window), width, height, msaaSamples)
                   : nullptr;
    auto* surface = qobject_cast<ovWindowSurface*>(static_cast<QObject*>(window));
    if (!surface || rendererType != OV_RENDERER_TYPE::OpenGL || !surface->handle())
        return nullptr;

    // The fixed-function pipeline the scene uses needs a compatibility
    // context; some drivers answer an OpenGL 3 request with a core one, and
    // that answer is refused like a failure.
    auto makeContext = [&](bool gl3) -> std::unique_ptr<QOpenGLContext> {
        auto context = std::make_unique<QOpenGLContext>();
        QSurfaceFormat format = ovSurfaceFormat(colorBits, depthBits, stencilBits, msaaSamples, gl3);
        // A robust context where the driver has one: a GPU reset is then
        // reported instead of leaving the run drawing into a dead context.
        format.setOption(QSurfaceFormat::ResetNotification);
        context->setFormat(format);
        if (!context->create())
            return nullptr;
        if (gl3 && context->format().profile() == QSurfaceFormat::CoreProfile)
            return nullptr;
        // The context's share group belongs to the thread that made it, here
        // the rendering thread, which has no event loop: when the context
        // ends on the GUI thread, Qt would only post the group's deletion to
        // that thread, and the group would never be freed. On the GUI thread
        // it is deleted together with its last context.
        if (auto* app = QCoreApplication::instance(); app && context->shareGroup()->thread() != app->thread())
            context->shareGroup()->moveToThread(app->thread());
        return context;
    };
    auto context = makeContext(gl3Context);
    if (!context && gl3Context)
        context = makeContext(false); // the OpenGL 3 request is a wish, not a condition
    if (!context) {
        context_.trace.logTrace(OV_TRACE_LEVEL::Error, "createRenderWindow: context creation failed");
        return nullptr;
    }
    return context_.glContexts.adopt(
        std::make_unique<ovRenderWindow>(surface, std::move(context), width, height, msaaSamples));
}

OV_RETURN_CODE Orvane::setCurrentRenderWindow(ovRenderWindow* renderWindow)
{
    if (!renderWindow || !renderWindow->makeCurrent())
        return OV_FAILURE;
    current_ = renderWindow;
    if (context_.renderer)
        context_.renderer->setTargetSize(renderWindow->width(), renderWindow->height());
    return OV_SUCCESS;
}

ovRenderWindow* Orvane::getCurrentRenderWindow() const { return current_; }

void Orvane::destroyRenderWindow(ovRenderWindow* renderWindow)
{
    if (!renderWindow)
        return;
    if (renderWindow->context() && ovContextIsCurrent(renderWindow->context()))
        releaseGpuObjects();
    if (current_ == renderWindow)
        current_ = nullptr;
    context_.glContexts.destroy(renderWindow);
}

void Orvane::displayCurrentRenderWindow()
{
    if (!current_)
        return;
    ++presentedFrames_;
    if (presentedFrames_ >= 2 && ovTestHooks::fault("present", "stall")) {
        // Said first, so that a test knows the rendering thread is held now
        // rather than guessing how long the frames before took.
        context_.trace.logTrace(OV_TRACE_LEVEL::Info, "test hook: frame %u held for 30 s", presentedFrames_);
        std::this_thread::sleep_for(std::chrono::seconds(30));
    }
    const std::string grabPath = ovTestHooks::grabPathForFrame(presentedFrames_);
    if (!grabPath.empty()) {
        current_->resolve();
        grabFrame(grabPath);
    }
    if (frameCapture_.armed()) {
        current_->resolve();
        frameCapture_.readIfArmed();
    }
    current_->present();
}

unsigned Orvane::getPresentedFrameCount() const { return presentedFrames_; }

size_t Orvane::takeGpuFrameTimes(uint64_t* out, size_t capacity)
{
    return current_ ? current_->takeGpuFrameTimes(out, capacity) : 0;
}

void Orvane::suspendFrameTiming()
{
    if (current_)
        current_->suspendFrameTiming();
}

void Orvane::resumeFrameTiming()
{
    if (current_)
        current_->resumeFrameTiming();
}

bool Orvane::currentContextWasReset()
{
    if (!current_)
        return false;
    if constexpr (ovTestHooks::available) {
        // "reset:N": the driver's answer, as it would come after frame N.
        // Without hooks set the list is empty and nothing is allocated.
        const unsigned long resetFrame = std::strtoul(ovTestHooks::faultArgument("reset").c_str(), nullptr, 10);
        if (resetFrame > 0 && presentedFrames_ >= resetFrame)
            return true;
    }
    return ovWasReset(current_->resetStatus());
}

int Orvane::getRenderWindowCount() const { return context_.glContexts.renderWindowCount(); }

void Orvane::grabFrame(const std::string& path)
{
    ovRenderer* renderer = context_.renderer.get();
    QOpenGLFunctions_2_0* gl = renderer ? renderer->gl() : nullptr;
    const int width = current_->width(), height = current_->height();
    if (!gl || width <= 0 || height <= 0)
        return;
    QImage image(width, height, QImage::Format_RGBA8888);
    renderer->context()->functions()->glBindFramebuffer(GL_READ_FRAMEBUFFER, current_->frameFramebuffer());
    gl->glReadBuffer(current_->frameReadBuffer());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // OpenGL's rows start at the bottom. Written under another name and then
    // renamed, so that a test that waits for the file never reads half of it.
    const std::string partial = path + ".part";
    if (image.mirrored(false, true).convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(partial), "PNG"))
        std::rename(partial.c_str(), path.c_str());
}

void Orvane::releaseGpuObjects()
{
    context_.nodes.releaseGpuResources();
    context_.textures.releaseGpuResources();
    context_.shaders.releaseGpuResources();
}

void Orvane::releaseCurrentRenderWindow()
{
    if (current_) {
        if (ovContextIsCurrent(current_->context()))
            releaseGpuObjects();
        current_->releaseFromThread();
    }
    current_ = nullptr;
    if (context_.renderer)
        context_.renderer->detachContext();
}

ovMesh* Orvane::createMesh(const char* name)
{
    return context_.nodes.adopt(std::make_unique<ovMesh>(name ? name : ""));
}

ovBkgImage* Orvane::createBkgImage(const char* name)
{
    return context_.nodes.adopt(std::make_unique<ovBkgImage>(name ? name : ""));
}

ovQuad* Orvane::createHud(const char* name)
{
    return context_.nodes.adopt(std::make_unique<ovQuad>(name ? name : ""));
}

} // namespace Orvane_nsp
