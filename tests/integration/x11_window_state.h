#pragma once
#include <string>
#include <vector>

namespace testsupport {

// What a window manager does when it iconifies a window, reduced to the part
// a client sees: the WM_STATE property of the top-level window becomes
// Iconic (or Normal again). Of the given X window ids (decimal), only
// top-level ones are touched; returns how many were. 0 when the display cannot
// be opened.
int setIconic(const std::string& display, const std::vector<std::string>& windows, bool iconic);

} // namespace testsupport
