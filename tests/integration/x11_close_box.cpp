/*
 * Sends the event a window manager sends for a close box: a WM_PROTOCOLS ClientMessage carrying
 * WM_DELETE_WINDOW. The connection is flushed before it closes, so the request reaches the server.
 */
#include "tests/integration/x11_close_box.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace testsupport {

bool pressCloseBox(const std::string& display, const std::string& window)
{
    ::Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = ::Window(std::strtoul(window.c_str(), nullptr, 10));
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window, whatever events
    // it selected.
    XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
    XFlush(connection);
    XCloseDisplay(connection);
    return true;
}

} // namespace testsupport
