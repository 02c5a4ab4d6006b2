/*
 * Draws Stability Test check frames into an off-screen target, reads them back asynchronously and
 * compares each with the first. setUp must succeed first: it makes the target, the read-back and
 * the comparer, and active() rests on the comparer existing. collect lends receive the output
 * array through out_ and outCount_, so receive writes only while collect runs.
 */
#include "bench/check_frames.h"

#include "engine/ov_renderer.h"
#include "engine/ov_test_hooks.h"
#include "engine/ov_trace_mgr.h"

#include <QImage>

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace Orvane_nsp;

CheckFrames::CheckFrames() = default;
CheckFrames::~CheckFrames() = default;

bool CheckFrames::setUp(int width, int height, bool saveErrors)
{
    // Releasing first lets setUp be called again on the same object without keeping the earlier
    // target or buffers.
    release();
    ovRenderer* renderer = ovRenderer::m_pInstance;
    // Samples 0: the window's multisampling, so the check frame is drawn as
    // the visible one is.
    if (!renderer || target_.createColorTarget("CheckFrame", width, height, OV_PIXEL_FORMAT::RGBA,
                                               OV_INTERNAL_PIXEL_FORMAT::RGBA8, 1, 0) != OV_SUCCESS) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "check frames: no off-screen target; no checks");
        return false;
    }
    if (!readback_.create(renderer->context(), width, height)) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure,
                                            "check frames: no pixel buffer objects; no checks");
        // The target made above is given back, so a failed setUp leaves no GPU objects behind.
        target_.releaseGpu();
        return false;
    }
    width_ = width;
    height_ = height;
    saveErrors_ = saveErrors;
    corruptHook_ = ovTestHooks::fault("check", "corrupt");
    // The sizes are widened to size_t before the product, so large frames cannot overflow int.
    comparer_ = std::make_unique<CheckFrameComparer>(size_t(width) * size_t(height));
    latest_.assign(size_t(width) * size_t(height) * 4, 0);
    errors_ = 0;
    return true;
}

size_t CheckFrames::collect(CheckFrameResult* out, size_t capacity)
{
    if (!active() || capacity == 0)
        return 0;
    out_ = out;
    outCount_ = 0;
    // No more than there is room for: every receive has its entry.
    readback_.collect(
        [this](uint64_t tag, const uint8_t* pixels, int width, int height) { receive(tag, pixels, width, height); },
        capacity);
    out_ = nullptr;
    return outCount_;
}

void CheckFrames::receive(uint64_t tag, const uint8_t* pixels, int width, int height)
{
    // A frame of a size other than setUp's, or one arriving outside collect, is dropped without an
    // entry.
    if (width != width_ || height != height_ || !out_)
        return;
    std::memcpy(latest_.data(), pixels, latest_.size());
    // This is checked before take, so the first frame received becomes the reference and is never
    // corrupted by the test hook.
    const bool reference = !comparer_->hasReference();
    if (corruptHook_ && !reference)
        latest_[0] ^= 0xFF; // the bottom-left pixel's red: one wrong pixel
    const CheckFrameComparer::Outcome outcome = comparer_->take(latest_.data());
    CheckFrameResult& result = out_[outCount_++];
    // The tag is the draw time in microseconds, because render multiplies by 1e6; a tag of 3000000
    // gives 3.0 s.
    result = CheckFrameResult{double(tag) / 1e6, outcome.reference, outcome.differing};
    if (outcome.reference) {
        if (saveErrors_)
            save(referencePicture, latest_.data());
    } else if (outcome.differing > 0) {
        ++errors_;
        if (saveErrors_) {
            char path[64];
            // errors_ was counted up first, so the first differing frame is saved as number
            // 000001.
            std::snprintf(path, sizeof path, errorPicturePattern, errors_);
            save(path, latest_.data());
        }
    }
}

void CheckFrames::save(const char* path, const uint8_t* pixels) const
{
    // OpenGL's rows start at the bottom. Written under a temporary name and
    // renamed, so a full disk leaves no broken picture.
    const QImage image =
        QImage(pixels, width_, height_, width_ * 4, QImage::Format_RGBA8888).mirrored(false, true);
    const std::string temporary = std::string(".") + path + ".tmp";
    std::error_code ignored;
    if (image.save(QString::fromStdString(temporary), "PNG")) {
        // A failed rename falls through to removing the temporary file.
        std::filesystem::rename(temporary, path, ignored);
        if (!ignored)
            return;
    }
    std::filesystem::remove(temporary, ignored);
}

void CheckFrames::release()
{
    readback_.release();
    target_.releaseGpu();
    comparer_.reset();
    latest_.clear();
    latest_.shrink_to_fit();
}
