#include "engine/ov_hardware_caps.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdio>

namespace Orvane_nsp {

namespace {
std::string glString(QOpenGLFunctions* gl, GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(gl->glGetString(name));
    return text ? std::string(text) : std::string();
}
} // namespace

void ovHardwareCaps::readFromCurrentContext()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    renderer_ = glString(gl, GL_RENDERER);
    version_ = glString(gl, GL_VERSION);
    vendor_ = glString(gl, GL_VENDOR);
    glMajor_ = glMinor_ = 0;
    std::sscanf(version_.c_str(), "%d.%d", &glMajor_, &glMinor_);

    msaaSamples_.clear();
    GLint maxSamples = 0;
    gl->glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &maxSamples);
    if (gl->glGetError() != GL_NO_ERROR)
        maxSamples = 0;
    for (int samples = 2; samples <= maxSamples; samples *= 2)
        msaaSamples_.push_back(samples);
}

} // namespace Orvane_nsp
