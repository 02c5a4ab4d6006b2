/*
 * Opens and holds connections to the display servers the GUI toolkit is about to use.
 * connectToDisplay reads QT_QPA_PLATFORM, or DISPLAY and WAYLAND_DISPLAY when that variable is
 * unset, to decide which servers to try. It then opens an Xlib display and/or a Unix socket to the
 * Wayland compositor. Each open connection is wrapped in an owner whose destructor closes it, and
 * all of them are gathered in one Connections object that the caller keeps alive.
 */
#include "platform/display_connection.h"

#include <X11/Xlib.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both come back empty, so callers only test empty().
    return value ? std::string_view(value) : std::string_view();
}

class XConnection final : public DisplayConnection {
public:
    explicit XConnection(Display* display) : display_(display) {}
    ~XConnection() override { XCloseDisplay(display_); }

private:
    Display* display_;
};

class WaylandConnection final : public DisplayConnection {
public:
    explicit WaylandConnection(int socket) : socket_(socket) {}
    ~WaylandConnection() override { ::close(socket_); }

private:
    int socket_;
};

// Needs nothing reached: an offscreen or other display-less platform.
class NoConnection final : public DisplayConnection {};

// Both kinds may be open at once (a toolkit that tries Wayland first and
// falls back to X).
class Connections final : public DisplayConnection {
public:
    void add(std::unique_ptr<DisplayConnection> connection) { held_.push_back(std::move(connection)); }
    bool empty() const { return held_.empty(); }

private:
    std::vector<std::unique_ptr<DisplayConnection>> held_;
};

std::unique_ptr<DisplayConnection> connectToX()
{
    // An unset or empty DISPLAY counts as no X server; otherwise XOpenDisplay(nullptr) opens the
    // display that DISPLAY names.
    if (environment("DISPLAY").empty())
        return nullptr;
    if (Display* display = XOpenDisplay(nullptr))
        return std::make_unique<XConnection>(display);
    return nullptr;
}

// The compositor's socket as libwayland-client finds it: an absolute
// WAYLAND_DISPLAY, else that name (default "wayland-0") in XDG_RUNTIME_DIR.
std::unique_ptr<DisplayConnection> connectToWayland()
{
    std::string_view name = environment("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    std::string path;
    if (name.front() == '/') {
        path = name;
    } else {
        const std::string_view runtimeDir = environment("XDG_RUNTIME_DIR");
        if (runtimeDir.empty())
            return nullptr;
        path = std::string(runtimeDir) + "/" + std::string(name);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep room for the terminating zero that the zero-initialised address provides,
    // so a path that would fill the whole array is refused.
    if (path.size() >= sizeof address.sun_path)
        return nullptr;
    std::memcpy(address.sun_path, path.data(), path.size());
    // SOCK_CLOEXEC keeps the descriptor from passing into programs that this process executes.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // A missing or refusing socket means no compositor answers; the descriptor is closed before
    // returning null.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<WaylandConnection>(fd);
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

} // namespace

std::unique_ptr<DisplayConnection> connectToDisplay()
{
    // QT_QPA_PLATFORM may name one platform or a list to try in order
    // ("wayland;xcb"), each perhaps with ":options".
    const std::string_view chosen = environment("QT_QPA_PLATFORM");
    // When QT_QPA_PLATFORM is unset, each server whose variable is set gets tried.
    bool wantX = chosen.empty() && !environment("DISPLAY").empty();
    bool wantWayland = chosen.empty() && !environment("WAYLAND_DISPLAY").empty();
    bool needsNothing = false;
    for (std::string_view rest = chosen; !rest.empty();) {
        const size_t end = rest.find(';');
        const std::string_view platformName = rest.substr(0, end);
        // For example, "wayland;xcb:opts" sets wantWayland and then wantX, while "offscreen" sets
        // only needsNothing; empty pieces such as those in "xcb;;" are ignored.
        if (startsWith(platformName, "xcb"))
            wantX = true;
        else if (startsWith(platformName, "wayland"))
            wantWayland = true;
        else if (!platformName.empty())
            needsNothing = true;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    auto held = std::make_unique<Connections>();
    if (wantX)
        if (auto x = connectToX())
            held->add(std::move(x));
    if (wantWayland)
        if (auto wayland = connectToWayland())
            held->add(std::move(wayland));
    // A display-less platform counts only when nothing connected: with "wayland;offscreen" and no
    // compositor the result is NoConnection, but a Wayland connection that succeeds is returned
    // instead.
    if (held->empty() && needsNothing)
        return std::make_unique<NoConnection>();
    // Null means that no platform the toolkit could use is reachable, so the caller treats the
    // display as unavailable.
    if (held->empty())
        return nullptr;
    return held;
}

} // namespace platform
