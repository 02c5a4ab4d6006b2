#pragma once
#include <atomic>

// F9 in a Stability Test asks for a picture of the next presented frame. The
// request is a flag set by the main thread and taken by the rendering thread
// with an exchange, so a press that arrives while a picture is being written
// is kept for the next frame instead of being cleared with the first.
class ScreenshotTaker {
public:
    // Any thread.
    void request() { requested_.store(true); }
    // Rendering thread, after the frame is presented: true once per request.
    bool takeRequest() { return requested_.exchange(false); }
    // Writes the presented frame to a numbered file; writes nothing yet.
    void take();

private:
    std::atomic<bool> requested_{false};
};
