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

// An OpenGL 2.0 compatibility context made through EGL with no surface at all,
// on the display ovUseOffscreenPlatform chose (the device platform's display
// of the chosen device, else the surfaceless platform's): the toolkit's own
// EGL platform runs on that same display, so that it can adopt the context. The context is destroyed with this object;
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

// The toolkit, started without any display server: its EGL platform with no
// screen device, input or terminal handling, on EGL device `gpu` (an index of
// ovListEglDevices) or, for -1, on the surfaceless platform's default device.
// Sets the environment the toolkit reads when its application object is
// made; call it before that, and only for such a run. False, with the reason
// in `error`, for a device that does not exist.
bool ovUseOffscreenPlatform(int gpu, std::string& error);

} // namespace Orvane_nsp
