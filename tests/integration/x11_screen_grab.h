#pragma once
#include <QImage>

#include <string>

namespace testsupport {

// What the X server on `display` shows: the root window's top-left
// width x height, or a null picture when it cannot be read.
QImage grabScreen(const std::string& display, int width, int height);

} // namespace testsupport
