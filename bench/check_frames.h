#pragma once
#include "bench/check_frame_comparer.h"
#include "bench/check_frame_result.h"
#include "engine/ov_pixel_readback.h"
#include "engine/ov_render_target.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The check frames of a Stability Test on the GPU side: an off-screen target
// of the run's size the scene is drawn into at a fixed moment, its pixels
// read back a frame or two later through pixel buffer objects, and compared
// with the first check frame's. The window's frames are never touched. Runs
// on the rendering thread.
class CheckFrames {
public:
    // "/save_errors": the reference and each differing check frame as PNG
    // pictures in the current directory.
    static constexpr const char* referencePicture = "tuftrun_check_reference.png";
    static constexpr const char* errorPicturePattern = "tuftrun_check_error_%06u.png";

    CheckFrames();
    ~CheckFrames();
    CheckFrames(const CheckFrames&) = delete;
    CheckFrames& operator=(const CheckFrames&) = delete;

    // While the scene is built, with its context current. False (and the
    // reason in the trace log) when the driver cannot give the target or
    // the read-back: the run then goes on without checks.
    bool setUp(int width, int height, bool saveErrors);
    bool active() const { return comparer_ != nullptr; }

    // Draws a check frame with `drawScene` into the target and queues its
    // read-back. False when none could be queued (every read-back still
    // pending: a GPU far behind), so the caller tries again later.
    template <typename DrawScene>
    bool render(double timeS, DrawScene&& drawScene)
    {
        if (!active() || readback_.pending() == Orvane_nsp::ovPixelReadback::slotCount)
            return false;
        target_.activate();
        drawScene();
        target_.deactivate();
        return readback_.start(target_.pictureFramebuffer(), uint64_t(timeS * 1e6));
    }

    // Once a frame: the check frames whose pixels have come back, compared;
    // at most `capacity` into `out`, the number written. A frame that could
    // not be handed over for want of room stays for the next call.
    size_t collect(CheckFrameResult* out, size_t capacity);
    // At the run's end: the check frames still on their way are waited for,
    // so the next collect compares them all.
    void finish() { readback_.finishAll(); }
    // Differing check frames so far (for the overlay).
    uint32_t errors() const { return errors_; }
    void release();

private:
    void receive(uint64_t tag, const uint8_t* pixels, int width, int height);
    void save(const char* path, const uint8_t* pixels) const;

    Orvane_nsp::ovRenderTarget target_;
    Orvane_nsp::ovPixelReadback readback_;
    std::unique_ptr<CheckFrameComparer> comparer_;
    std::vector<uint8_t> latest_; // the newest check frame, as compared
    int width_ = 0;
    int height_ = 0;
    bool saveErrors_ = false;
    bool corruptHook_ = false;
    uint32_t errors_ = 0;
    // Between collect and receive.
    CheckFrameResult* out_ = nullptr;
    size_t outCount_ = 0;
};
