#pragma once
#include <memory>
#include <string>
#include <vector>

class QOpenGLContext;

namespace Orvane_nsp {

// One EGL device as /list_gpus shows it. Every text is empty when unknown.
struct ovEglDeviceInfo {
    int index = 0;
    std::string renderer;  // GL_RENDERER of a context made on the device
    std::string drmNode;   // EGL_DRM_DEVICE_FILE_EXT, e.g. /dev/dri/card0
    std::string pciIds;    // "vvvv:dddd" from the node's sysfs device, when it has one
    bool software = false; // EGL_MESA_device_software
};

// The EGL devices of the machine, in the driver's order; none when the EGL
// library has no device enumeration (EGL_EXT_device_enumeration).
// `sysfsRoot` is where /sys/class/drm is looked up ("" for the real one).
std::vector<ovEglDeviceInfo> ovListEglDevices(const std::string& sysfsRoot = "");

// An OpenGL 2.0 compatibility context made through EGL with no surface at all:
// on the surfaceless platform, the one the toolkit's own EGL platform is
// started on for runs without a display server (see ovOffscreenPlatform), so
// that the toolkit can adopt it. The context is destroyed with this object;
// a toolkit context adopted from it must go first.
class ovEglContext {
public:
    // None, with the reason in `error`, when EGL offers no such context.
    static std::unique_ptr<ovEglContext> create(std::string& error);
    ~ovEglContext();
    ovEglContext(const ovEglContext&) = delete;
    ovEglContext& operator=(const ovEglContext&) = delete;

    // A toolkit context for this EGL context, on the calling thread; none
    // when the toolkit's platform cannot adopt it.
    std::unique_ptr<QOpenGLContext> adopt() const;

private:
    ovEglContext(void* display, void* context) : display_(display), context_(context) {}
    void* display_;
    void* context_;
};

// The toolkit, started without any display server: its EGL platform on the
// surfaceless EGL display, with no screen device, input or terminal
// handling. Sets the environment the toolkit reads when its application
// object is made; call it before that, and only for such a run.
void ovUseOffscreenPlatform();

} // namespace Orvane_nsp
