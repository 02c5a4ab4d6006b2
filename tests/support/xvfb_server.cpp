#include "tests/support/xvfb_server.h"

#include <vector>

namespace testsupport {

namespace {
std::string screenOf(int width, int height) { return std::to_string(width) + "x" + std::to_string(height) + "x24"; }

std::vector<std::string> argumentsFor(int width, int height, XvfbServer::Reset reset)
{
    std::vector<std::string> arguments{"-screen", "0", screenOf(width, height), "-nolisten", "tcp"};
    if (reset == XvfbServer::Reset::Never)
        arguments.push_back("-noreset");
    for (const char* extension : {"GLX", "RANDR"}) {
        arguments.push_back("+extension");
        arguments.push_back(extension);
    }
    return arguments;
}
} // namespace

// -noreset unless asked otherwise: without it the server resets when its last
// client leaves, and a client connecting during that reset is dropped, which
// a test that does not look for it would read as a flaky failure.
XvfbServer::XvfbServer(int width, int height, Reset reset) : process_("Xvfb", argumentsFor(width, height, reset)) {}

} // namespace testsupport
