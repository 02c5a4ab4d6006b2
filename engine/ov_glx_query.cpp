#include "engine/ov_glx_query.h"

#include <QGuiApplication>
#include <QOpenGLContext>

#include <cstring>

// After Qt: Xlib's macros (None, Bool, Status, ...) would break Qt's headers.
#include <GL/glx.h>

namespace Orvane_nsp {

namespace {
constexpr int rendererVendorIdMesa = 0x8183; // GLX_RENDERER_VENDOR_ID_MESA
constexpr int rendererDeviceIdMesa = 0x8184; // GLX_RENDERER_DEVICE_ID_MESA

bool hasExtension(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)); at += length) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
} // namespace

bool ovQueryCurrentContextPciIds(int& vendorId, int& deviceId)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    auto* glxContext = context ? context->nativeInterface<QNativeInterface::QGLXContext>() : nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!glxContext || !x11 || !x11->display())
        return false;
    Display* display = x11->display();
    // Asked for by name only when the driver lists it: glvnd hands out a
    // dispatch stub for any name at all.
    if (!hasExtension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_query_renderer"))
        return false;
    using QueryFn = Bool (*)(int attribute, unsigned int* value);
    auto query = reinterpret_cast<QueryFn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
    unsigned vendor = 0, device = 0;
    if (!query || !query(rendererVendorIdMesa, &vendor) || !query(rendererDeviceIdMesa, &device))
        return false;
    // 0xffffffff ("no PCI device") reads as -1, the engine's "unknown".
    vendorId = int(vendor);
    deviceId = int(device);
    return true;
}

} // namespace Orvane_nsp
