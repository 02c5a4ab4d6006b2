#pragma once
#include <string>

namespace testsupport {

// A browser stand-in: an "xdg-open" in `directory`/bin that appends the
// address it was given, one per line, to `record` instead of starting a
// browser. Returns the bin directory, to be put first on the program's PATH,
// where the desktop's opener finds it.
std::string makeBrowserStandIn(const std::string& directory, const std::string& record);

} // namespace testsupport
