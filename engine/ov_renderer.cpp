#include "engine/ov_renderer.h"

#include "engine/ov_gl_check.h"
#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLVersionFunctionsFactory>

namespace Orvane_nsp {

ovRenderer* ovRenderer::m_pInstance = nullptr;

ovRenderer::ovRenderer() = default;
ovRenderer::~ovRenderer() = default;

OV_RETURN_CODE ovRenderer::initRenderer()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return OV_FAILURE;
    gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_0>(context);
    if (!caps_)
        caps_ = std::make_unique<ovHardwareCaps>();
    caps_->readFromCurrentContext();
    ovTraceMgr::getInstance()->logTrace(4, "initRenderer: %s / OpenGL %s / %s", caps_->getHardwareModelStr(),
                                        caps_->getOpenGLVersionStr(), caps_->getOpenGLVendorStr());
    if (!gl_)
        return OV_FAILURE; // below OpenGL 2.0: the caller reads the version and says so
    GLint samples = 0;
    gl_->glGetIntegerv(GL_SAMPLES, &samples);
    msaaSamples_ = samples;
    gl_->glEnable(GL_DEPTH_TEST);
    gl_->glDepthFunc(GL_LEQUAL);
    OV_CHECK_GL(gl_);
    return OV_SUCCESS;
}

void ovRenderer::setClearColor(float red, float green, float blue, float alpha)
{
    clearColor_[0] = red;
    clearColor_[1] = green;
    clearColor_[2] = blue;
    clearColor_[3] = alpha;
}

void ovRenderer::beginFrame(int)
{
    if (!gl_)
        return;
    gl_->glDepthMask(GL_TRUE);
    gl_->glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
}

void ovRenderer::clearBuffers()
{
    if (!gl_)
        return;
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    OV_CHECK_GL(gl_);
}

namespace {
// The renderer states callers switch by number.
GLenum glStateFor(int state)
{
    switch (state) {
    case 1: return GL_CULL_FACE;
    case 40: return GL_MULTISAMPLE;
    default: return 0;
    }
}
} // namespace

void ovRenderer::enableState(int state)
{
    if (GLenum cap = glStateFor(state); gl_ && cap)
        gl_->glEnable(cap);
}

void ovRenderer::disableState(int state)
{
    if (GLenum cap = glStateFor(state); gl_ && cap)
        gl_->glDisable(cap);
}

} // namespace Orvane_nsp
