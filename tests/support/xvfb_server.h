#pragma once
#include "tests/support/display_server_process.h"

#include <string>

namespace testsupport {

// A private Xvfb for one test, with GLX and RandR, on a free display number;
// killed when the object goes.
class XvfbServer {
public:
    // By default the server never resets (-noreset). Started as xvfb-run starts
    // it, it resets whenever its last client leaves, and a client that
    // connects meanwhile can be dropped by the reset: for tests of a program's
    // own robustness against that.
    enum class Reset { Never, WhenLastClientLeaves };
    XvfbServer(int width = 1024, int height = 768, Reset reset = Reset::Never);

    bool running() const { return process_.running(); }
    // ":N"
    const std::string& display() const { return process_.display(); }

private:
    DisplayServerProcess process_;
};

} // namespace testsupport
