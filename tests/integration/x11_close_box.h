#pragma once
#include <string>

namespace testsupport {

// What a window manager's close box does: asks the window (an X window id in
// decimal) to close itself with WM_DELETE_WINDOW. False when the display
// cannot be opened.
bool pressCloseBox(const std::string& display, const std::string& window);

} // namespace testsupport
