#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace Orvane_nsp {
class ovCamera;
}

// F9 in a Stability Test asks for a picture of the next presented frame. The
// request is a flag set by the main thread and taken by the rendering thread
// with an exchange, so a press that arrives while a picture is being written
// is kept for the next frame instead of being cleared with the first.
// The pixels are read while the frame is presented and encoded afterwards, so
// the picture's cost lands in the next frame's time, not in its drawing.
//
// Pictures are numbered files "tuftrun_NNNNNN.jpg" (at least six digits) in
// one directory, each under the lowest free number at or above a counter
// that starts at 0 in every process. An existing file is never replaced, not
// even one made by someone else between two steps: the picture is written to
// a temporary name first and then moved to its number only if that number is
// still free, so no half-written picture ever has a final name either.
class ScreenshotTaker {
public:
    explicit ScreenshotTaker(std::string directory = ".", uint32_t firstNumber = 0)
        : directory_(std::move(directory)), counter_(firstNumber)
    {
    }

    // Any thread.
    void request() { requested_.store(true); }
    // True once per request (several presses before it count as one).
    bool takeRequest() { return requested_.exchange(false); }
    // Rendering thread, before presenting: when a picture is asked for, has
    // the presentation read its frame (the engine reads it just before the
    // buffer swap, after all drawing). Without a camera the request waits.
    void prepare(Orvane_nsp::ovCamera* camera);
    // Rendering thread, after presenting: writes the frame read by
    // presentation to the next numbered file. Nothing is reported when it
    // cannot be written; the counter still moves on.
    void take(Orvane_nsp::ovCamera* camera);

    // The file part: `write` fills the temporary file whose path it is given
    // and returns false when it could not. The picture's final path, or empty
    // when nothing was saved.
    std::string save(const std::function<bool(const char* path)>& write);

    // The name of picture `number` in the directory.
    std::string fileName(uint32_t number) const;
    // The number tried first for the next picture.
    uint32_t counter() const { return counter_; }

private:
    std::string directory_;
    uint32_t counter_;
    std::atomic<bool> requested_{false};
    bool armed_ = false; // prepared for the frame being presented
};
