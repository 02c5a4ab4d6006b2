#pragma once
#include <memory>

namespace platform {

// A connection of our own to the display the GUI toolkit is about to open,
// held until the toolkit has its own. An X server started without -noreset
// (Xvfb, xvfb-run) resets whenever its last client leaves; a probe that
// connected and left just before the toolkit connects can make the toolkit's
// connection land in that reset and fail. Holding the probe's connection
// until then keeps the server from resetting under the toolkit.
class DisplayConnection {
public:
    virtual ~DisplayConnection() = default;
};

// Connects to what the toolkit will use: the X display named by DISPLAY, the
// Wayland compositor named by WAYLAND_DISPLAY, or nothing to reach when
// QT_QPA_PLATFORM names a platform without a display (offscreen, minimal).
// None when no display the toolkit could use answers: DISPLAY naming no X
// server, WAYLAND_DISPLAY naming no compositor, or neither set.
std::unique_ptr<DisplayConnection> connectToDisplay();

} // namespace platform
