#pragma once
#include <cstdint>
#include <vector>

namespace Orvane_nsp {

// The frame last presented in the current render window, read from the
// window's front buffer into `rgba` (four bytes per pixel, top row first).
// `rgba` must hold width x height x 4 bytes. False without a context.
bool ovReadPresentedFrame(int width, int height, std::vector<uint8_t>& rgba);

// `rgba` (top row first) as a JPEG picture at `path`, through Qt's image
// writer. False when the file cannot be written completely.
bool ovWriteJpeg(const char* path, int width, int height, const std::vector<uint8_t>& rgba, int quality);

// The quality screenshots are written with: text stays readable and a
// 1280 x 1024 frame is a few hundred kilobytes.
constexpr int ovScreenshotJpegQuality = 90;

} // namespace Orvane_nsp
