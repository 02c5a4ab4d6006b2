#pragma once
#include "tests/support/display_server_process.h"
#include "tests/support/xvfb_server.h"

#include <memory>
#include <string>

namespace testsupport {

// A private X server whose RandR really switches modes, for one test: Xephyr
// (resizeable) nested in a private Xvfb. Its one output offers the usual
// VESA sizes up to 1600x1200, among them 720x400 and 640x400. Killed when the
// object goes.
class XephyrServer {
public:
    XephyrServer(int width, int height);

    // False also where Xephyr is not installed.
    bool running() const { return process_ && process_->running(); }
    const std::string& display() const;

private:
    XvfbServer host_{1600, 1200};
    std::unique_ptr<DisplayServerProcess> process_;
};

} // namespace testsupport
