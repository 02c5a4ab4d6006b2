/*
 * Runs Xephyr nested in the member Xvfb host and exposes its display.
 */
#include "tests/support/xephyr_server.h"

namespace testsupport {

XephyrServer::XephyrServer(int width, int height)
{
    // Without a host, process_ stays null: running() is false and display() gives an empty string.
    if (!host_.running())
        return;
    // -noreset: see XvfbServer; -resizeable lets RandR change the screen.
    process_ = std::make_unique<DisplayServerProcess>(
        "Xephyr",
        std::vector<std::string>{"-screen", std::to_string(width) + "x" + std::to_string(height), "-resizeable",
                                 "-nolisten", "tcp", "-noreset"},
        host_.display());
}

const std::string& XephyrServer::display() const
{
    static const std::string none;
    return process_ ? process_->display() : none;
}

} // namespace testsupport
