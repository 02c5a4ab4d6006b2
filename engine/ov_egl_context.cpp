#include "engine/ov_egl_context.h"

#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdlib>
#include <dlfcn.h>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Orvane_nsp {

namespace {

// The device of a run on a chosen GPU (and its index); none on the
// surfaceless platform.
EGLDeviceEXT chosenDevice = nullptr;
int chosenIndex = -1;

bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

// A 2.0 compatibility context on `display` (initialised), or none. Nothing is
// drawn to any surface of it, but the toolkit describes an adopted context by
// its configuration: one that renders OpenGL to a pbuffer, else none at all
// (EGL_KHR_no_config_context).
EGLContext makeContext(EGLDisplay display)
{
    if (!eglBindAPI(EGL_OPENGL_API))
        return EGL_NO_CONTEXT;
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
        if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
            return EGL_NO_CONTEXT;
        config = nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

std::string readLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// "vvvv:dddd" of the PCI device behind a DRM node, from its sysfs entry.
std::string pciIdsOf(const std::string& sysfsRoot, const std::string& drmNode)
{
    if (drmNode.empty())
        return {};
    const std::filesystem::path device =
        std::filesystem::path(sysfsRoot + "/sys/class/drm") / std::filesystem::path(drmNode).filename() / "device";
    std::string vendor = readLine(device / "vendor"), id = readLine(device / "device");
    if (vendor.rfind("0x", 0) != 0 || id.rfind("0x", 0) != 0)
        return {};
    return vendor.substr(2) + ":" + id.substr(2);
}

// The renderer text of a context on `device`; empty when none can be made.
std::string rendererOf(EGLDeviceEXT device)
{
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return {};
    std::string renderer;
    EGLContext context = makeContext(display);
    if (context != EGL_NO_CONTEXT) {
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            auto getString = reinterpret_cast<const GLubyte* (*)(GLenum)>(eglGetProcAddress("glGetString"));
            if (const GLubyte* text = getString ? getString(GL_RENDERER) : nullptr)
                renderer = reinterpret_cast<const char*>(text);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display, context);
    }
    eglTerminate(display);
    return renderer;
}

// The EGL devices in the driver's order; none without device enumeration.
std::vector<EGLDeviceEXT> eglDevices()
{
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_enumeration"))
        return {};
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    EGLint count = 0;
    if (!queryDevices || !queryDevices(0, nullptr, &count) || count <= 0)
        return {};
    std::vector<EGLDeviceEXT> handles(size_t(count), nullptr);
    if (!queryDevices(count, handles.data(), &count))
        return {};
    handles.resize(size_t(count));
    return handles;
}

// The display off-screen contexts are made on, as chosen.
EGLDisplay offscreenDisplay()
{
    if (chosenDevice)
        return eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, chosenDevice, nullptr);
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

} // namespace

std::vector<ovEglDeviceInfo> ovListEglDevices(const std::string& sysfsRoot)
{
    std::vector<ovEglDeviceInfo> devices;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    const std::vector<EGLDeviceEXT> handles = eglDevices();
    if (!queryString)
        return devices;
    for (size_t i = 0; i < handles.size(); ++i) {
        ovEglDeviceInfo info;
        info.index = int(i);
        const char* extensions = queryString(handles[i], EGL_EXTENSIONS);
        info.software = hasExtension(extensions, "EGL_MESA_device_software");
        if (hasExtension(extensions, "EGL_EXT_device_drm"))
            if (const char* node = queryString(handles[i], EGL_DRM_DEVICE_FILE_EXT))
                info.drmNode = node;
        info.pciIds = pciIdsOf(sysfsRoot, info.drmNode);
        if (hasExtension(clientExtensions, "EGL_EXT_platform_device"))
            info.renderer = rendererOf(handles[i]);
        devices.push_back(std::move(info));
    }
    return devices;
}

std::unique_ptr<ovEglContext> ovEglContext::create(std::string& error)
{
    const char* platform = chosenDevice ? "EGL_EXT_platform_device" : "EGL_MESA_platform_surfaceless";
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), platform)) {
        error = std::string("the EGL library does not have ") + platform;
        return nullptr;
    }
    EGLDisplay display = offscreenDisplay();
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = chosenDevice ? "the chosen EGL device's display could not be initialised"
                             : "the surfaceless EGL display could not be initialised";
        return nullptr;
    }
    EGLContext context = makeContext(display);
    if (context == EGL_NO_CONTEXT) {
        error = "EGL made no OpenGL 2.0 compatibility context (error 0x" + [] {
            char code[8];
            std::snprintf(code, sizeof code, "%04x", unsigned(eglGetError()));
            return std::string(code);
        }() + ")";
        return nullptr;
    }
    if (chosenDevice)
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "off-screen context: EGL device %d", chosenIndex);
    else
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "off-screen context: EGL surfaceless platform");
    return std::unique_ptr<ovEglContext>(new ovEglContext(display, context));
}

ovEglContext::~ovEglContext()
{
    if (eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display stays initialised: it is the toolkit's too.
}

std::unique_ptr<QOpenGLContext> ovEglContext::adopt() const
{
    return std::unique_ptr<QOpenGLContext>(QNativeInterface::QEGLContext::fromNative(context_, display_));
}

bool ovUseOffscreenPlatform(int gpu, std::string& error)
{
    if (gpu >= 0) {
        const std::vector<EGLDeviceEXT> devices = eglDevices();
        if (size_t(gpu) >= devices.size()) {
            error = "there is no GPU " + std::to_string(gpu) + ": EGL shows " + std::to_string(devices.size()) +
                    (devices.size() == 1 ? " device" : " devices") + " (see /list_gpus)";
            return false;
        }
        chosenDevice = devices[size_t(gpu)];
        chosenIndex = gpu;
    }
    // The toolkit's EGL platform with the surfaceless display as its default,
    // and none of what it would otherwise open: a frame-buffer device (any
    // readable file does; its screen answers are never used), input devices,
    // the terminal's keyboard mode.
    setenv("QT_QPA_PLATFORM", "eglfs", 1);
    setenv("QT_QPA_EGLFS_INTEGRATION", "none", 1);
    setenv("QT_QPA_EGLFS_FB", "/dev/null", 1);
    setenv("QT_QPA_EGLFS_DISABLE_INPUT", "1", 1);
    setenv("QT_QPA_ENABLE_TERMINAL_KEYBOARD", "1", 1);
    setenv("QT_QPA_EGLFS_HIDECURSOR", "1", 1);
    // A screen of some size, so that it is not asked of the device.
    setenv("QT_QPA_EGLFS_WIDTH", "640", 1);
    setenv("QT_QPA_EGLFS_HEIGHT", "480", 1);
    setenv("QT_QPA_EGLFS_DEPTH", "32", 1);
    setenv("QT_QPA_EGLFS_PHYSICAL_WIDTH", "169", 1);
    setenv("QT_QPA_EGLFS_PHYSICAL_HEIGHT", "127", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    return true;
}

} // namespace Orvane_nsp

// The toolkit's EGL platform opens its display with eglGetDisplay of the
// default display, which the EGL library resolves by EGL_PLATFORM alone: it
// cannot name a device. The program's own definition comes first for every
// library (the executable exports it), and answers a run on a chosen device
// with that device's display, so that the toolkit runs on it and can adopt
// contexts made there; every other call goes on to the EGL library.
extern "C" EGLDisplay eglGetDisplay(EGLNativeDisplayType display)
{
    if (Orvane_nsp::chosenDevice && display == EGL_DEFAULT_DISPLAY)
        return eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, Orvane_nsp::chosenDevice, nullptr);
    using GetDisplay = EGLDisplay (*)(EGLNativeDisplayType);
    static const auto library = reinterpret_cast<GetDisplay>(dlsym(RTLD_NEXT, "eglGetDisplay"));
    return library ? library(display) : EGL_NO_DISPLAY;
}
