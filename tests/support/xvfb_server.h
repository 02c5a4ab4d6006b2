#pragma once
#include "tests/support/display_server_process.h"

#include <string>

namespace testsupport {

// A private Xvfb for one test, with GLX and RandR, on a free display number;
// killed when the object goes.
class XvfbServer {
public:
    XvfbServer(int width = 1024, int height = 768);

    bool running() const { return process_.running(); }
    // ":N"
    const std::string& display() const { return process_.display(); }

private:
    DisplayServerProcess process_;
};

} // namespace testsupport
