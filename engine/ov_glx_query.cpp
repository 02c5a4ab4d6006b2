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
constexpr int swapIntervalExt = 0x20F1;       // GLX_SWAP_INTERVAL_EXT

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

// The X display of a current GLX context, or none.
Display* currentGlxDisplay()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    auto* glxContext = context ? context->nativeInterface<QNativeInterface::QGLXContext>() : nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return glxContext && x11 ? x11->display() : nullptr;
}

template <typename Fn> Fn glxFunction(const char* name)
{
    return reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace

bool ovQueryCurrentDrawableSwapInterval(int& interval)
{
    Display* display = currentGlxDisplay();
    if (!display)
        return false;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    // Mesa lists both, and its software rasteriser answers the drawable query
    // by calling through a null pointer (measured with Mesa 22.3 under Xvfb),
    // while its own query is guarded and answers 0 there, where there is no
    // vertical sync at all.
    if (hasExtension(extensions, "GLX_MESA_swap_control")) {
        using GetIntervalFn = int (*)();
        if (auto get = glxFunction<GetIntervalFn>("glXGetSwapIntervalMESA")) {
            interval = get();
            return true;
        }
    }
    if (hasExtension(extensions, "GLX_EXT_swap_control")) {
        const GLXDrawable drawable = glXGetCurrentDrawable();
        if (!drawable)
            return false;
        unsigned value = 0;
        glXQueryDrawable(display, drawable, swapIntervalExt, &value);
        interval = int(value);
        return true;
    }
    return false;
}

bool ovQueryCurrentContextPciIds(int& vendorId, int& deviceId)
{
    Display* display = currentGlxDisplay();
    if (!display)
        return false;
    // Asked for by name only when the driver lists it: glvnd hands out a
    // dispatch stub for any name at all.
    if (!hasExtension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_query_renderer"))
        return false;
    using QueryFn = Bool (*)(int attribute, unsigned int* value);
    auto query = glxFunction<QueryFn>("glXQueryCurrentRendererIntegerMESA");
    unsigned vendor = 0, device = 0;
    if (!query || !query(rendererVendorIdMesa, &vendor) || !query(rendererDeviceIdMesa, &device))
        return false;
    // 0xffffffff ("no PCI device") reads as -1, the engine's "unknown".
    vendorId = int(vendor);
    deviceId = int(device);
    return true;
}

} // namespace Orvane_nsp
