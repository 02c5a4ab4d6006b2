#include "engine/ov_egl_context.h"

#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Orvane_nsp {

namespace {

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

} // namespace

std::vector<ovEglDeviceInfo> ovListEglDevices(const std::string& sysfsRoot)
{
    std::vector<ovEglDeviceInfo> devices;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_EXT_device_enumeration"))
        return devices;
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLint count = 0;
    if (!queryDevices || !queryString || !queryDevices(0, nullptr, &count) || count <= 0)
        return devices;
    std::vector<EGLDeviceEXT> handles(size_t(count), nullptr);
    if (!queryDevices(count, handles.data(), &count))
        return devices;
    for (EGLint i = 0; i < count; ++i) {
        ovEglDeviceInfo info;
        info.index = int(i);
        const char* extensions = queryString(handles[size_t(i)], EGL_EXTENSIONS);
        info.software = hasExtension(extensions, "EGL_MESA_device_software");
        if (hasExtension(extensions, "EGL_EXT_device_drm"))
            if (const char* node = queryString(handles[size_t(i)], EGL_DRM_DEVICE_FILE_EXT))
                info.drmNode = node;
        info.pciIds = pciIdsOf(sysfsRoot, info.drmNode);
        if (hasExtension(clientExtensions, "EGL_EXT_platform_device"))
            info.renderer = rendererOf(handles[size_t(i)]);
        devices.push_back(std::move(info));
    }
    return devices;
}

std::unique_ptr<ovEglContext> ovEglContext::create(std::string& error)
{
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        error = "the EGL library has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return nullptr;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = "the surfaceless EGL display could not be initialised";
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

void ovUseOffscreenPlatform()
{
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
}

} // namespace Orvane_nsp
