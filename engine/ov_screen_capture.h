#pragma once
#include <cstdint>
#include <vector>

namespace Orvane_nsp {

// Reading a presented frame back. After the buffer swap the back buffer's
// content is undefined, and the front buffer of a window is not readable
// everywhere (it reads black on llvmpipe under Xvfb), so a capture is armed
// before presentation: the presentation then reads the finished frame from
// the back buffer just before the swap, after all drawing, and the picture is
// written afterwards. Unarmed presentations cost nothing.
class ovFrameCapture {
public:
    // The next presentation reads its frame (`width` x `height`) into `rgba`
    // (four bytes per pixel, top row first); `rgba` must stay alive until
    // taken or disarmed.
    void arm(std::vector<uint8_t>* rgba, int width, int height);
    void disarm(const std::vector<uint8_t>* rgba);
    // Presentation, on the rendering thread, with the finished frame in the
    // current context's back buffer of the window (framebuffer 0).
    void readIfArmed();
    bool armed() const { return target_ && !captured_; }
    // True once: a frame was read into `rgba` since it was armed.
    bool take(const std::vector<uint8_t>* rgba);

private:
    std::vector<uint8_t>* target_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool captured_ = false;
};

// The window's back buffer (framebuffer 0) into `rgba`, top row first; `rgba`
// must hold width x height x 4 bytes. False without a context.
bool ovReadWindowBackBuffer(int width, int height, std::vector<uint8_t>& rgba);

// `rgba` (top row first) as a JPEG picture at `path`, through Qt's image
// writer. False when the file cannot be written completely.
bool ovWriteJpeg(const char* path, int width, int height, const std::vector<uint8_t>& rgba, int quality);

// The quality screenshots are written with: text stays readable and a
// 1280 x 1024 frame is a few hundred kilobytes.
constexpr int ovScreenshotJpegQuality = 90;

} // namespace Orvane_nsp
