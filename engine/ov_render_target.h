#pragma once
#include "engine/ov_enums.h"
#include "engine/ov_types.h"

#include <memory>
#include <string>

class QOpenGLContext;

namespace Orvane_nsp {

class ovTexture;

// An off-screen colour target: while active, drawing goes into it instead of
// the window, with a depth buffer of its own so that the scene is depth
// tested as on screen. Its picture is a texture that can be bound like any
// other once the target is deactivated. When the samples asked for are above
// 0 the drawing goes into a multisampled buffer, resolved into the texture at
// deactivate. The caller owns the target; its OpenGL objects are freed by
// releaseGpu() or the destructor on the thread whose context made them.
class ovRenderTarget {
public:
    ovRenderTarget();
    ~ovRenderTarget();
    ovRenderTarget(const ovRenderTarget&) = delete;
    ovRenderTarget& operator=(const ovRenderTarget&) = delete;

    // depthBuffer 1 adds the depth (and stencil) buffer; samples 0 takes the
    // sample count of the framebuffer bound now (the window's), above 0 asks for that many.
    // OV_SUCCESS, or OV_FAILURE (nothing kept) without framebuffer objects,
    // for a size out of range or an incomplete framebuffer.
    OV_RETURN_CODE createColorTarget(const char* name, int width, int height, OV_PIXEL_FORMAT format,
                                     OV_INTERNAL_PIXEL_FORMAT internalFormat, int depthBuffer, int samples);
    // Drawing goes into the target (viewport set to its size) until deactivate,
    // which puts back the framebuffer and viewport that were current before.
    void activate();
    void deactivate();
    // Colour texture number `index` (only 0 exists); none before creation.
    ovTexture* getTarget(int index);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // Samples of the buffer drawn into (0 = drawn straight into the texture).
    int getSamples() const { return samples_; }
    bool isActive() const { return active_; }
    // The framebuffer holding the finished picture (after deactivate), for
    // reading it back; 0 before creation.
    unsigned pictureFramebuffer() const { return textureFramebuffer_; }
    void releaseGpu();

private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    int samples_ = 0;
    std::unique_ptr<ovTexture> color_;
    unsigned textureFramebuffer_ = 0; // the texture as colour attachment
    unsigned sampleFramebuffer_ = 0;  // multisampled colour and depth, when samples_ > 0
    unsigned renderbuffers_[2] = {0, 0};
    QOpenGLContext* owner_ = nullptr;
    bool active_ = false;
    int previousFramebuffer_ = 0;
    int previousViewport_[4] = {0, 0, 0, 0};
};

} // namespace Orvane_nsp
