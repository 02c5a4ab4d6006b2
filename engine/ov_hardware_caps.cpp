/*
 * Fills the hardware record in two steps. readFromCurrentContext takes the OpenGL strings and
 * multisample counts from the context current on the calling thread. readSystem then passes the
 * record to probeSystem, which builds on those OpenGL answers. The getters turn the stored ids
 * into the vendor enum and the adapter name.
 */
#include "engine/ov_hardware_caps.h"

#include "engine/ov_glx_query.h"
#include "engine/ov_hardware_probe.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdio>

namespace Orvane_nsp {

namespace {
std::string glString(QOpenGLFunctions* gl, GLenum name)
{
    // glGetString can return null; that becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(gl->glGetString(name));
    return text ? std::string(text) : std::string();
}
} // namespace

OV_GPU_VENDOR ovHardwareCaps::getGPUVendor() const
{
    switch (answers_.vendorId) {
    case 0x10de: return OV_GPU_VENDOR_NVIDIA;
    case 0x1002: return OV_GPU_VENDOR_AMD;
    case 0x8086: return OV_GPU_VENDOR_INTEL;
    default: return OV_GPU_VENDOR_UNKNOWN;
    }
}

const char* ovHardwareCaps::GPU_DB_GetAdapterName(int index) const
{
    // Only the index the probe found has a name; any other index, including -1, gives an empty
    // string.
    return index >= 0 && index == answers_.adapterIndex ? answers_.adapterName.c_str() : "";
}

void ovHardwareCaps::readFromCurrentContext()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    answers_.glRenderer = glString(gl, GL_RENDERER);
    answers_.glVersion = glString(gl, GL_VERSION);
    answers_.glVendor = glString(gl, GL_VENDOR);
    // sscanf leaves fields it cannot parse untouched, so both are reset first: "4.6.0" gives 4 and
    // 6, and a string not starting with a number leaves 0 and 0.
    answers_.glMajor = answers_.glMinor = 0;
    std::sscanf(answers_.glVersion.c_str(), "%d.%d", &answers_.glMajor, &answers_.glMinor);

    answers_.msaaSamples.clear();
    GLint maxSamples = 0;
    gl->glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &maxSamples);
    if (gl->glGetError() != GL_NO_ERROR)
        maxSamples = 0;
    // Powers of two up to the maximum: 8 gives 2, 4, 8; 6 gives 2, 4; 0 or 1 gives an empty list.
    for (int samples = 2; samples <= maxSamples; samples *= 2)
        answers_.msaaSamples.push_back(samples);

    // Asked once, by the first context (the start-up's, on the GUI thread):
    // later contexts of the same renderer would only repeat it, and the query
    // goes through the GUI thread's X connection.
    if (!contextIdsAsked_) {
        contextIdsAsked_ = true;
        answers_.contextIdsKnown = ovQueryCurrentContextPciIds(answers_.contextVendorId, answers_.contextDeviceId);
    }
}

void ovHardwareCaps::readSystem(ovSystemSources& sources) { probeSystem(answers_, sources); }

} // namespace Orvane_nsp
