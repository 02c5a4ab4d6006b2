#pragma once
#include <sys/types.h>

#include <string>

namespace testsupport {

// A private weston for one test: its own 0700 XDG_RUNTIME_DIR and socket
// name, so that tests never meet the user's compositor or each other. By
// default the headless backend (no display at all, no input devices); on an
// X display given as `x11Display` it runs in an X window instead, where keys
// and clicks sent to that window reach the focused Wayland client. The
// shell has no panel: a window as wide as the output sits at its top left.
// Its debug protocols are on, so that a test can take a picture of the output.
// Stopped (SIGTERM, then SIGKILL after five seconds) and reaped when the
// object goes; its runtime directory (with weston.log) goes with the test's
// other temporary directories.
class WestonServer {
public:
    WestonServer(int width, int height, const std::string& x11Display = {});
    ~WestonServer();
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    // True once the compositor's socket exists (waited for with a deadline).
    bool running() const { return running_; }
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client.
    const std::string& socketName() const { return socket_; }
    const std::string& runtimeDir() const { return runtimeDir_; }
    // The compositor's own messages so far (its log file).
    std::string log() const;
    // A picture of the whole output as the compositor shows it now, taken by
    // weston-screenshooter into `dir`: the PNG's path, or empty on failure.
    std::string takeScreenshot(const std::string& dir) const;

private:
    pid_t pid_ = -1;
    bool running_ = false;
    std::string runtimeDir_;
    std::string socket_;
};

} // namespace testsupport
