#pragma once
#include "tests/support/child_process.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A private sway for one test: wlroots' headless backend (no display, no
// input devices, software rendering), its own 0700 XDG_RUNTIME_DIR and a
// config of its own, in which every window floats at the size it asks for
// and has no border. Unlike weston it can be told from outside to do what a
// user does to a window: `message({"[pid=N]", "kill"})` sends that client's
// toplevel the close request a user's compositor sends.
//
// sway refuses to run as root, so a test run as root starts it as "nobody"
// (its runtime directory is handed to that user) and its clients, which
// reach its sockets all the same, get a runtime directory of their own, as
// a user's clients have one owned by them. Stopped (SIGTERM, then SIGKILL after five seconds)
// and reaped when the object goes; the runtime directory (with sway.log) goes
// with the test's other temporary directories.
class SwayServer {
public:
    SwayServer(int width, int height);
    ~SwayServer();
    SwayServer(const SwayServer&) = delete;
    SwayServer& operator=(const SwayServer&) = delete;

    // True once the compositor answers on its IPC socket (waited for with a
    // deadline) and its Wayland socket is there.
    bool running() const { return running_; }
    // WAYLAND_DISPLAY for a client: the compositor's socket by its full
    // path, since it is not in the client's runtime directory.
    const std::string& socketName() const { return socket_; }
    // XDG_RUNTIME_DIR for a client: its own, owned by the test's user.
    const std::string& runtimeDir() const { return clientRuntimeDir_; }
    // swaymsg with these arguments, on this compositor's IPC socket.
    ChildResult message(const std::vector<std::string>& arguments) const;
    // The compositor's own messages so far.
    std::string log() const;

private:
    pid_t pid_ = -1;
    bool running_ = false;
    std::string runtimeDir_;
    std::string clientRuntimeDir_;
    std::string socket_;
    std::string ipcSocket_;
};

} // namespace testsupport
