#include "tests/integration/x11_window_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace testsupport {

namespace {

bool isTopLevel(::Display* connection, ::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(connection, window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return parent == root;
}

// The program may close its window at any moment, so a window that has just
// gone is no error here (Xlib's own handler would end the test process).
int ignoreError(::Display*, XErrorEvent*) { return 0; }

} // namespace

int setIconic(const std::string& display, const std::vector<std::string>& windows, bool iconic)
{
    ::Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return 0;
    const XErrorHandler previous = XSetErrorHandler(&ignoreError);
    const Atom wmState = XInternAtom(connection, "WM_STATE", False);
    int touched = 0;
    for (const std::string& id : windows) {
        const ::Window window = ::Window(std::strtoul(id.c_str(), nullptr, 10));
        if (window == 0 || !isTopLevel(connection, window))
            continue;
        // WM_STATE: the state, then the icon window (none).
        const long state[2] = {iconic ? IconicState : NormalState, None};
        XChangeProperty(connection, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state), 2);
        ++touched;
    }
    XSync(connection, False);
    XCloseDisplay(connection);
    XSetErrorHandler(previous);
    return touched;
}

} // namespace testsupport
