#include "engine/ov_camera.h"

#include "engine/ov_renderer.h"

namespace Orvane_nsp {

ovCamera::ovCamera(std::string name, float fov, float aspect, float zNear, float zFar)
    : ovNode(std::move(name)), fov_(fov), aspect_(aspect), near_(zNear), far_(zFar)
{
    events_.set(OV_EVENT_VIEW_CHANGED);
    events_.set(OV_EVENT_PROJ_CHANGED);
    rebuild();
}

void ovCamera::setViewport(int x, int y, int width, int height)
{
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
    events_.set(OV_EVENT_VIEWPORT_CHANGED);
}

void ovCamera::setProjPerspParams(float fov, float aspect, float zNear, float zFar)
{
    fov_ = fov;
    aspect_ = aspect;
    near_ = zNear;
    far_ = zFar;
    events_.set(OV_EVENT_PROJ_CHANGED);
}

void ovCamera::setViewParams(const ovVector4* eye, const ovVector4* lookAt, const ovVector4* up)
{
    if (eye)
        eye_ = *eye;
    if (lookAt)
        lookAt_ = *lookAt;
    if (up)
        up_ = *up;
    events_.set(OV_EVENT_VIEW_CHANGED);
}

void ovCamera::rebuild()
{
    if (isEventRaised(OV_EVENT_VIEW_CHANGED))
        view_ = ovMatrix4::lookAt(eye_, lookAt_, up_);
    if (isEventRaised(OV_EVENT_PROJ_CHANGED))
        projection_ = ovMatrix4::perspective(fov_, aspect_, near_, far_);
    events_.reset(OV_EVENT_VIEW_CHANGED);
    events_.reset(OV_EVENT_PROJ_CHANGED);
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
    const bool viewport = isEventRaised(OV_EVENT_VIEWPORT_CHANGED);
    rebuild();
    if (viewport) {
        renderer->setViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        events_.reset(OV_EVENT_VIEWPORT_CHANGED);
    }
    renderer->setProjectionMatrix(projection_);
    renderer->setViewMatrix(view_);
}

ovCamera* ovCameraMgr::createCameraPerspective(const char* name, float fov, float aspect, float zNear, float zFar)
{
    return ovNodePool::getInstance()->adopt(std::make_unique<ovCamera>(name ? name : "", fov, aspect, zNear, zFar));
}

} // namespace Orvane_nsp
