/*
 * Drives platform::connectToDisplay through a table of QT_QPA_PLATFORM, DISPLAY and
 * WAYLAND_DISPLAY settings and checks whether a connection comes back. An Xvfb server plays X. A
 * bare listening Unix socket in a temporary XDG_RUNTIME_DIR plays a Wayland compositor. Both
 * success and failure can then be reached on one machine. The variables are changed in the process
 * itself, so each case sets all three.
 */
#include "platform/display_connection.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

// A compositor as far as connecting goes: a listening Unix socket, whose
// backlog takes the connection without anyone accepting it.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte is kept for the terminator, so sun_path always ends in a zero.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // False when socket, bind or listen fails; the test asserts on it before relying on the
        // socket.
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 4) == 0;
    }
    ~ListeningSocket()
    {
        // Closing leaves the socket file behind; the test removes the whole runtime directory at
        // the end.
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

void setOrUnset(const char* name, const std::string& value)
{
    // An empty value unsets the variable rather than setting it empty, which is how the table says
    // "not named".
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

// Which platform the toolkit is told to use, and whether what it needs answers.
TEST(DisplayConnection, ReachesWhatTheChosenPlatformNeedsOrNothing)
{
    const std::string runtimeDir = testsupport::makeTempDir("xdg-runtime");
    ListeningSocket compositor(runtimeDir + "/wayland-test");
    ASSERT_TRUE(compositor.listening());
    testsupport::XvfbServer xvfb(320, 240);
    ASSERT_TRUE(xvfb.running());
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    // Cleared so that only the three variables set per case differ between runs.
    unsetenv("XDG_SESSION_TYPE");

    const std::string x = xvfb.display();
    const struct {
        const char* name;
        // Empty strings here leave the variable unset through setOrUnset.
        std::string platform, display, wayland;
        bool reached;
    } cases[] = {
        {"x_answers", "", x, "", true},
        {"x_named_nobody_there", "", ":4999", "", false},
        {"nothing_named", "", "", "", false},
        {"xcb_without_display", "xcb", "", "wayland-test", false},
        {"wayland_answers", "wayland", "", "wayland-test", true},
        {"wayland_by_absolute_path", "wayland", "", runtimeDir + "/wayland-test", true},
        {"wayland_named_no_compositor", "wayland", "", "wayland-nobody", false},
        {"wayland_no_compositor_though_x_answers", "wayland", x, "wayland-nobody", false},
        {"wayland_default_name_absent", "wayland", "", "", false},
        {"wayland_display_alone_no_compositor", "", "", "wayland-nobody", false},
        {"wayland_display_alone_answers", "", "", "wayland-test", true},
        {"list_falls_back_to_x", "wayland;xcb", x, "wayland-nobody", true},
        {"offscreen_needs_nothing", "offscreen", "", "", true},
        {"offscreen_with_options", "offscreen:configfile=/none", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setOrUnset("QT_QPA_PLATFORM", c.platform);
        setOrUnset("DISPLAY", c.display);
        setOrUnset("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(platform::connectToDisplay() != nullptr, c.reached);
    }
    // Removes the socket file together with its directory.
    std::filesystem::remove_all(runtimeDir);
}

} // namespace
