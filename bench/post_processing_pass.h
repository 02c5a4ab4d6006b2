#pragma once
#include "bench/fur_geometry.h"
#include "bench/post_fx_desc.h"

#include <memory>
#include <string>

namespace Orvane_nsp {
class ovGpuShader;
class ovRenderTarget;
} // namespace Orvane_nsp

// The optional full-window pass of a Stability Test: the scene drawn into an
// off-screen colour target of the window's size, then that picture drawn into
// the window through the effect's shader (the effect file's, or a built-in
// pass-through). The overlay is drawn afterwards, straight into the window.
// Runs on the rendering thread.
class PostProcessingPass {
public:
    PostProcessingPass();
    ~PostProcessingPass();
    PostProcessingPass(const PostProcessingPass&) = delete;
    PostProcessingPass& operator=(const PostProcessingPass&) = delete;

    // While the scene is built: makes the target, reads the effect file and
    // compiles its shader. Any failure leaves the pass inactive (a shader
    // error is written to the trace log); the file's shape counts all the
    // same. The file is read at most once per pass object.
    void setUp(int width, int height, const std::string& effectFile = postFxFileName);
    // The shape the effect file asks for.
    FurShape meshShape() const { return desc_.shape; }
    bool active() const { return target_ != nullptr; }
    // Before the background: the frame goes into the target.
    void begin();
    // After the shells: the target's picture into the window, with the
    // run's elapsed time in seconds.
    void render(float elapsedSeconds);
    // With the scene: the target goes (its OpenGL objects on this thread).
    void release();

    const PostFxDesc& desc() const { return desc_; }

private:
    void dropPass();

    PostFxDesc desc_;
    bool read_ = false;
    std::unique_ptr<Orvane_nsp::ovRenderTarget> target_;
    Orvane_nsp::ovGpuShader* shader_ = nullptr; // the engine's
    int width_ = 0;
    int height_ = 0;
};
