#pragma once
#include "tests/support/xvfb_server.h"

#include <sys/types.h>

#include <string>

namespace testsupport {

// A private X server whose RandR really switches modes, for one test: Xephyr
// (resizeable) nested in a private Xvfb. Its one output offers the usual
// VESA sizes up to 1600x1200, among them 720x400 and 640x400. Killed when the
// object goes.
class XephyrServer {
public:
    XephyrServer(int width, int height);
    ~XephyrServer();
    XephyrServer(const XephyrServer&) = delete;
    XephyrServer& operator=(const XephyrServer&) = delete;

    // False also where Xephyr is not installed.
    bool running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    XvfbServer host_{1600, 1200};
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testsupport
