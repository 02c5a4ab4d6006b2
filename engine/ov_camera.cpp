/*
 * Camera setters only store values and raise event bits. rebuild recomputes whichever matrix has
 * its bit raised. applyToRenderer then sends the viewport (when changed) and both matrices to the
 * global renderer. Screenshots go through the engine's frame capture: this camera arms it, the
 * next presentation fills the buffer, and makeScreenShot takes the frame and writes it as a JPEG.
 */
#include "engine/ov_camera.h"

#include "engine/orvane.h"
#include "engine/ov_renderer.h"
#include "engine/ov_screen_capture.h"

namespace Orvane_nsp {

ovCamera::ovCamera(std::string name, float fov, float aspect, float zNear, float zFar)
    : ovNode(std::move(name)), fov_(fov), aspect_(aspect), near_(zNear), far_(zFar)
{
    // Both bits are raised so that the rebuild below computes both matrices at once.
    events_.set(size_t(OV_EVENT::ViewChanged));
    events_.set(size_t(OV_EVENT::ProjChanged));
    rebuild();
}

void ovCamera::setViewport(int x, int y, int width, int height)
{
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
    // The viewport is not rebuilt; applyToRenderer forwards it once and then clears this bit.
    events_.set(size_t(OV_EVENT::ViewportChanged));
}

void ovCamera::setProjPerspParams(float fov, float aspect, float zNear, float zFar)
{
    fov_ = fov;
    aspect_ = aspect;
    near_ = zNear;
    far_ = zFar;
    events_.set(size_t(OV_EVENT::ProjChanged));
}

void ovCamera::setViewParams(const ovVector4* eye, const ovVector4* lookAt, const ovVector4* up)
{
    if (eye)
        eye_ = *eye;
    if (lookAt)
        lookAt_ = *lookAt;
    if (up)
        up_ = *up;
    events_.set(size_t(OV_EVENT::ViewChanged));
}

void ovCamera::rebuild()
{
    // Only raised bits cost work: after setViewParams alone, lookAt runs and perspective does not.
    if (isEventRaised(OV_EVENT::ViewChanged))
        view_ = ovMatrix4::lookAt(eye_, lookAt_, up_);
    if (isEventRaised(OV_EVENT::ProjChanged))
        projection_ = ovMatrix4::perspective(fov_, aspect_, near_, far_);
    events_.reset(size_t(OV_EVENT::ViewChanged));
    events_.reset(size_t(OV_EVENT::ProjChanged));
}

// Disarming stops a later presentation from writing into this camera's buffer once the camera is
// gone.
ovCamera::~ovCamera() { Orvane::getInstance()->frameCapture().disarm(&screenshot_); }

uint8_t* ovCamera::allocMemoryForScreenShot()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    screenshotWidth_ = renderer ? renderer->targetWidth() : 0;
    screenshotHeight_ = renderer ? renderer->targetHeight() : 0;
    ovFrameCapture& capture = Orvane::getInstance()->frameCapture();
    // With no renderer or an empty target, any earlier arming is dropped and the buffer is
    // emptied.
    if (screenshotWidth_ < 1 || screenshotHeight_ < 1) {
        capture.disarm(&screenshot_);
        screenshot_.clear();
        return nullptr;
    }
    // The sizes are multiplied as size_t, e.g. 800 x 600 x 4 = 1,920,000 bytes.
    screenshot_.resize(size_t(screenshotWidth_) * size_t(screenshotHeight_) * 4);
    capture.arm(&screenshot_, screenshotWidth_, screenshotHeight_);
    return screenshot_.data();
}

OV_RETURN_CODE ovCamera::makeScreenShot(const char* fileName)
{
    // take fails when no presentation has filled the buffer since arming; no file is written then.
    if (!Orvane::getInstance()->frameCapture().take(&screenshot_))
        return OV_FAILURE;
    return ovWriteJpeg(fileName, screenshotWidth_, screenshotHeight_, screenshot_, ovScreenshotJpegQuality)
               ? OV_SUCCESS
               : OV_FAILURE;
}

void ovCamera::update(float step)
{
    ovNode::update(step);
    rebuild();
}

void ovCamera::applyToRenderer()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    if (!renderer)
        return;
    const bool viewport = isEventRaised(OV_EVENT::ViewportChanged);
    rebuild();
    // The viewport goes to the renderer only when it changed; both matrices are sent on every
    // call.
    if (viewport) {
        renderer->setViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        events_.reset(size_t(OV_EVENT::ViewportChanged));
    }
    renderer->setProjectionMatrix(projection_);
    renderer->setViewMatrix(view_);
}

ovCamera* ovCameraMgr::createCameraPerspective(const char* name, float fov, float aspect, float zNear, float zFar)
{
    // A null name becomes empty, and the node pool takes ownership of the camera.
    return ovNodePool::getInstance()->adopt(std::make_unique<ovCamera>(name ? name : "", fov, aspect, zNear, zFar));
}

} // namespace Orvane_nsp
