#pragma once
#include "engine/ov_object.h"
#include "engine/ov_types.h"

#include <cstdint>
#include <vector>

namespace Orvane_nsp {

// A perspective camera. The events ViewportChanged, ViewChanged and ProjChanged
// mark what applyToRenderer has to rebuild; it then hands all of it to the
// renderer.
class ovCamera : public ovNode {
public:
    ovCamera(std::string name, float fov, float aspect, float zNear, float zFar);

    void setViewport(int x, int y, int width, int height);
    // Vertical field of view in degrees.
    void setProjPerspParams(float fov, float aspect, float zNear, float zFar);
    void setViewParams(const ovVector4* eye, const ovVector4* lookAt, const ovVector4* up);
    ovMatrix4* getViewMatrix() { return &view_; }
    const ovMatrix4& getProjectionMatrix() const { return projection_; }

    ~ovCamera() override;

    // Screenshots at the render window's size: allocMemoryForScreenShot makes
    // the buffer (four bytes per pixel) and has the next presentation read its
    // frame into it (see ovFrameCapture); makeScreenShot, after that
    // presentation, writes the frame to `fileName` as a JPEG picture.
    // OV_FAILURE when no frame was read since, or the file could not be
    // written completely (it may then be incomplete).
    uint8_t* allocMemoryForScreenShot();
    OV_RETURN_CODE makeScreenShot(const char* fileName);

    void update(float step) override;
    void applyToRenderer() override;

private:
    void rebuild();
    float fov_, aspect_, near_, far_;
    int viewport_[4] = {0, 0, 0, 0};
    ovVector4 eye_{0.0f, 0.0f, 1.0f, 1.0f};
    ovVector4 lookAt_{0.0f, 0.0f, 0.0f, 1.0f};
    ovVector4 up_{0.0f, 1.0f, 0.0f, 1.0f};
    ovMatrix4 view_;
    ovMatrix4 projection_;
    std::vector<uint8_t> screenshot_;
    int screenshotWidth_ = 0;
    int screenshotHeight_ = 0;
};

class ovCameraMgr {
public:
    static ovCameraMgr* getInstance();
    ovCamera* createCameraPerspective(const char* name, float fov, float aspect, float zNear, float zFar);

private:
    friend class ovEngineContext; // the one instance lives there
    ovCameraMgr() = default;
};

} // namespace Orvane_nsp
