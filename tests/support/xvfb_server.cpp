#include "tests/support/xvfb_server.h"

namespace testsupport {

namespace {
std::string screenOf(int width, int height) { return std::to_string(width) + "x" + std::to_string(height) + "x24"; }
} // namespace

// -noreset: by default the server resets when its last client leaves, and a
// client connecting during that reset is refused. The program's own display
// probe is such a last client.
XvfbServer::XvfbServer(int width, int height)
    : process_("Xvfb", {"-screen", "0", screenOf(width, height), "-nolisten", "tcp", "-noreset", "+extension", "GLX",
                        "+extension", "RANDR"})
{
}

} // namespace testsupport
